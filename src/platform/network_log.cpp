/*
 * Defines the network logging category; only warnings and worse print by default.
 */
#include "platform/network_log.h"

Q_LOGGING_CATEGORY(lcNetwork, "pagelark.network", QtWarningMsg)
