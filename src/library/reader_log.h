#pragma once

#include <QLoggingCategory>

// Which databases a load read, how, and what it found; turn on with QT_LOGGING_RULES="pagelark.reader.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcReader)
