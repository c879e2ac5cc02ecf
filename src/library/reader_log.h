#pragma once

#include <QLoggingCategory>

// Which databases a load read, how, and what it found; quiet unless QT_LOGGING_RULES="pagelark.reader=true".
Q_DECLARE_LOGGING_CATEGORY(lcReader)
