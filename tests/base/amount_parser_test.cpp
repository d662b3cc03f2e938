/*
 * Tables for the two amount checks: a whole amount runs from 0 to 999,999,999,999, and
 * parseAmount() turns typed text into such an amount or into nothing.
 */
#include "base/amount_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(AmountParserTest, IsWholeAmount) {
    const std::vector<std::pair<double, bool>> cases = {
        {0, true},   {1500000, true}, {999999999999, true},  {1e12, false},
        {-1, false}, {1.5, false},    {std::nan(""), false}, {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(dx::base::isWholeAmount(value), expected);
    }
}

TEST(AmountParserTest, ParseAmount) {
    // Separators must be of one kind and cut groups of three: 1.500.000 passes, 1.500,000 mixes
    // two kinds and 1000.000 starts with four digits. One currency mark may follow, in either
    // case, even after a no-break space. Arabic-Indic digits are refused although Unicode counts
    // them as digits, and the last row has 30 digits, more than a qint64 can hold.
    const std::vector<std::pair<QString, std::optional<qint64>>> cases = {
        {u"1.500.000đ"_s, 1500000},
        {u"1,500,000"_s, 1500000},
        {u"1 500 000 VND"_s, 1500000},
        {u"1500000 ₫"_s, 1500000},
        {u"450000"_s, 450000},
        {u"0"_s, 0},
        {u"999.999.999.999"_s, 999999999999},
        {u"  12.000 Đ  "_s, 12000},
        {u"12.000vnd"_s, 12000},
        {u"12.000\u00A0đ"_s, 12000},
        {u"1.500,000"_s, std::nullopt},
        {u"1.5"_s, std::nullopt},
        {u"15.00"_s, std::nullopt},
        {u"1000.000"_s, std::nullopt},
        {u"1..000"_s, std::nullopt},
        {u"-500"_s, std::nullopt},
        {u"đ"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"500đđ"_s, std::nullopt},
        {u"500 usd"_s, std::nullopt},
        {u"١٢٣"_s, std::nullopt},
        {u"1.000.000.000.000"_s, std::nullopt},
        {u"123456789012345678901234567890"_s, std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(dx::base::parseAmount(input), expected);
    }
}

} // namespace
