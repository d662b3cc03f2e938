#pragma once
// The logging category of the screens (the shared elements and every feature): "dorvanex.ui". Failures are recorded
// through base::logFailure or base::errorText with it (see base/log.h).
#include "base/log.h"

namespace dx::ui {

Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace dx::ui
