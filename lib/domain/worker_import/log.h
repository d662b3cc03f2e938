#pragma once
// The logging category of the worker import: "dorvanex.import". Failures are recorded through
// base::logFailure or base::errorText with it (see base/log.h).
#include "base/log.h"

namespace dx::worker_import {

Q_DECLARE_LOGGING_CATEGORY(lcImport)

} // namespace dx::worker_import
