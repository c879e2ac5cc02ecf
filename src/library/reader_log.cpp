/*
 * Defines lcReader so that, by default, only warnings and above are enabled.
 */
#include "library/reader_log.h"

Q_LOGGING_CATEGORY(lcReader, "pagelark.reader", QtWarningMsg)
