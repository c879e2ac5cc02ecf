/*
 * Defines the backup log category; by default only warnings and above get through.
 */
#include "backup/backup_log.h"

Q_LOGGING_CATEGORY(lcBackup, "pagelark.backup", QtWarningMsg)
