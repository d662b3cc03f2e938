#pragma once
// The logging category of the start-up and the shell: "dorvanex.app". Failures are recorded through
// base::logFailure or base::errorText with it (see base/log.h).
#include "base/log.h"

namespace dx::app {

Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace dx::app
