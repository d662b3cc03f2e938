/*
 * Defines the logging category that the sync sources write their messages to.
 */
#include "sync/log.h"

namespace dx::sync {

Q_LOGGING_CATEGORY(lcSync, "dorvanex.sync")

} // namespace dx::sync
