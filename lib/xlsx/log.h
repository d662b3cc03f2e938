#pragma once
// The logging category of the .xlsx reader: "dorvanex.xlsx". Failures are
// recorded through base::logFailure with it (see base/log.h).
#include "base/log.h"

namespace dx::xlsx {

Q_DECLARE_LOGGING_CATEGORY(lcXlsx)

} // namespace dx::xlsx
