#pragma once

#include <QLoggingCategory>

// Merges into the backup, saves and files set aside; turn on with QT_LOGGING_RULES="pagelark.backup.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
