/*
 * Defines lcMetadata, which logs warnings and above by default.
 */
#include "metadata/metadata_log.h"

Q_LOGGING_CATEGORY(lcMetadata, "pagelark.metadata", QtWarningMsg)
