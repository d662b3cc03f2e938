/*
 * Defines the one logging category object that the header declares.
 */
#include "domain/payroll/log.h"

namespace dx::payroll {

Q_LOGGING_CATEGORY(lcPayroll, "dorvanex.payroll")

} // namespace dx::payroll
