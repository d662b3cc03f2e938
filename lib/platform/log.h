#pragma once
// The logging category of what the operating system provides: "dorvanex.platform". Failures are recorded through
// base::logFailure or base::errorText with it (see base/log.h).
#include "base/log.h"

namespace dx::platform {

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

} // namespace dx::platform
