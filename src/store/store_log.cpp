/*
 * Declares lcStore's category, off below warnings unless logging rules enable it.
 */
#include "store/store_log.h"

Q_LOGGING_CATEGORY(lcStore, "pagelark.store", QtWarningMsg)
