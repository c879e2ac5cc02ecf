#pragma once

#include <QLoggingCategory>

// Requests, answers, deadlines and cancellations; quiet unless QT_LOGGING_RULES="pagelark.network=true".
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
