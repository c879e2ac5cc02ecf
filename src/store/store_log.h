#pragma once

#include <QLoggingCategory>

// Loads of the in-memory library: started, superseded, finished; turn on with
// QT_LOGGING_RULES="pagelark.store.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStore)
