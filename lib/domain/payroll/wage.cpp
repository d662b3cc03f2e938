#include "domain/payroll/wage.h"

#include "base/errors.h"

#include <cmath>
#include <limits>

namespace dx::payroll {

namespace {

using Int128 = __int128;

constexpr qint64 kMicro = 1'000'000;
constexpr qint64 kHalf = 500'000;

[[noreturn]] void tooLarge() { throw base::FormatError(QString::fromUtf8(kAmountTooLargeMessage)); }

// x rounded half away from zero. Beyond 2^126 in magnitude the product with
// any non-zero whole factor is far outside the 64-bit range anyway, so that
// is reported at once (as is a value that is not a number).
Int128 roundedWide(double x) {
    constexpr double kLimit = 85070591730234615865843651857942052864.0; // 2^126
    if (!std::isfinite(x) || std::fabs(x) >= kLimit)
        tooLarge();
    return Int128(std::round(x));
}

bool fitsInt64(Int128 v) {
    return v >= Int128(std::numeric_limits<qint64>::min()) && v <= Int128(std::numeric_limits<qint64>::max());
}

} // namespace

qint64 wageAmount(double units, double dailyRate) {
    const Int128 r = roundedWide(dailyRate);
    if (r == 0)
        return 0;
    const Int128 u = roundedWide(units * double(kMicro));
    if (u == 0)
        return 0;

    // The ordinary case stays in 64-bit arithmetic.
    if (r > 0 && u > 0 && u <= (std::numeric_limits<qint64>::max() - kHalf) / r) {
        const qint64 u64 = qint64(u), r64 = qint64(r);
        return (u64 * r64 + kHalf) / kMicro;
    }
    // Wider: |u|, |r| < 2^126; a product beyond 2^127 would give a quotient
    // far outside the 64-bit range.
    Int128 product;
    if (__builtin_mul_overflow(u, r, &product) || __builtin_add_overflow(product, Int128(kHalf), &product))
        tooLarge();
    const Int128 quotient = product / kMicro; // truncates toward zero
    if (!fitsInt64(quotient))
        tooLarge();
    return qint64(quotient);
}

qint64 addAmounts(qint64 a, qint64 b) {
    qint64 sum;
    if (__builtin_add_overflow(a, b, &sum))
        tooLarge();
    return sum;
}

qint64 subtractAmounts(qint64 a, qint64 b) {
    qint64 difference;
    if (__builtin_sub_overflow(a, b, &difference))
        tooLarge();
    return difference;
}

qint64 wholeAmount(double amount) {
    const Int128 whole = roundedWide(amount);
    if (!fitsInt64(whole))
        tooLarge();
    return qint64(whole);
}

} // namespace dx::payroll
