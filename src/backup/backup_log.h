#pragma once

#include <QLoggingCategory>

// Merges into the backup, saves and files set aside; quiet unless QT_LOGGING_RULES="pagelark.backup=true".
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
