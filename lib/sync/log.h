#pragma once
// The logging category of the LAN sync: "dorvanex.sync". Failures are recorded through
// base::logFailure or base::errorText with it (see base/log.h).
#include "base/log.h"

namespace dx::sync {

Q_DECLARE_LOGGING_CATEGORY(lcSync)

} // namespace dx::sync
