#pragma once

#include <QLoggingCategory>

// Requests, answers, deadlines and cancellations; turn on with QT_LOGGING_RULES="pagelark.network.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
