/*
 * Defines the category under which the workbook reader logs its failures.
 */
#include "xlsx/log.h"

namespace dx::xlsx {

Q_LOGGING_CATEGORY(lcXlsx, "dorvanex.xlsx")

} // namespace dx::xlsx
