/*
 * Checks the money arithmetic of payroll: units times rate becomes a whole amount in a qint64, and
 * a result outside that range throws instead of wrapping.
 */
#include "domain/payroll/wage.h"

#include "base/errors.h"
#include "payroll_fixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dx;
using namespace dx::payroll;

TEST(WageAmount, Table) {
    struct Case {
        const char* label;
        double units, rate;
        qint64 expected;
    };
    // 1.5 x 333333 is 499999.5 and gives 500000; 0.000001 x 400000 is 0.4 and gives 0. In the
    // first wide case 1e10 units are 1e16 millionths, and times 500000 that is 5e21, beyond 64
    // bits, though the amount of 5e15 fits.
    const Case cases[] = {
        {"no units", 0, 350000, 0},
        {"no rate", 1.5, 0, 0},
        {"a third of a million, halves up", 1.5, 333333, 500000},
        {"two and a half days", 2.5, 350000, 875000},
        {"units below a millionth round to none", 0.0000004, 350000, 0},
        {"a period's units", 24.75, 350000, 8662500},
        {"half a dong rounds up", 0.5, 1, 1},
        {"the rate is made whole first", 1, 0.5, 1},
        {"micro units", 0.000001, 400000, 0},
        {"wide product, quotient fits", 1e10, 500000, 5'000'000'000'000'000},
        {"wide product near the top of the range", 9.2e12, 1000000, 9'200'000'000'000'000'000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(wageAmount(k.units, k.rate), k.expected);
    }
}

TEST(WageAmount, OverflowFailsInsteadOfWrapping) {
    // The last pair makes 9.3e18, just past the qint64 limit of about 9.22e18, where the table's
    // 9.2e18 still fits. 1e40 is too large even when multiplied by 1.
    const std::pair<double, double> cases[] = {{1e13, 1e7}, {1e40, 1}, {1, 1e40}, {10, 1e18}, {9.3e12, 1000000}};
    for (const auto& [units, rate] : cases) {
        SCOPED_TRACE(units);
        test::expectFailure([&] { wageAmount(units, rate); }, "Số tiền vượt giới hạn. Hãy rút ngắn kỳ lương.");
    }
}

TEST(AmountArithmetic, FailsOutsideTheRange) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(addAmounts(max - 1, 1), max);
    EXPECT_EQ(subtractAmounts(5, 7), -2);
    EXPECT_THROW(addAmounts(max, 1), base::FormatError);
    // The smallest qint64 is -max - 1, so taking away 2 is the first step outside.
    EXPECT_THROW(subtractAmounts(-max, 2), base::FormatError);
    EXPECT_EQ(wholeAmount(2.5), 3);
    EXPECT_EQ(wholeAmount(-2.5), -3);
    EXPECT_THROW(wholeAmount(1e19), base::FormatError);
}
