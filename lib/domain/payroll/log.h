#pragma once
// The logging category of pay and payslips: "dorvanex.payroll". Failures are recorded through
// base::logFailure or base::errorText with it (see base/log.h).
#include "base/log.h"

namespace dx::payroll {

Q_DECLARE_LOGGING_CATEGORY(lcPayroll)

} // namespace dx::payroll
