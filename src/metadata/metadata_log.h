#pragma once

#include <QLoggingCategory>

// Where each book's metadata came from, and what was cached; turn on with
// QT_LOGGING_RULES="pagelark.metadata.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcMetadata)
