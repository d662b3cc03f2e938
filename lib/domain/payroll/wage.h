#pragma once
// Pay in whole đồng for a number of work units at a daily rate. Pure and
// exact; used by the pay summaries, the day screen and the dashboard.
#include <QtGlobal>

namespace dx::payroll {

// The message of every pay computation whose amount leaves the 64-bit range.
inline constexpr const char* kAmountTooLargeMessage = "Số tiền vượt giới hạn. Hãy rút ngắn kỳ lương.";

// Units are taken in millionths and the rate in whole đồng (both rounded half
// away from zero); the product is rounded to whole đồng with halves up:
// 1.5 units at 333,333 give 500,000. Throws base::FormatError with
// kAmountTooLargeMessage when the amount does not fit a signed 64-bit integer.
qint64 wageAmount(double units, double dailyRate);

// a + b and a − b, failing with kAmountTooLargeMessage instead of wrapping.
qint64 addAmounts(qint64 a, qint64 b);
qint64 subtractAmounts(qint64 a, qint64 b);
// A real sum of đồng made whole (halves away from zero), failing the same way
// when it lies outside the 64-bit range.
qint64 wholeAmount(double amount);

} // namespace dx::payroll
