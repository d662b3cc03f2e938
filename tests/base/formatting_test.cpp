/*
 * Tables of input and expected text for the formatting helpers: dates, money, plain numbers,
 * search folding and error messages. Each loop names its row with SCOPED_TRACE, so a failure tells
 * which case broke and the remaining rows still run. The expected texts use a dot between groups
 * of three digits and a comma before decimals.
 */
#include "base/formatting.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// Found by argument lookup, so failed comparisons print the text itself.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

std::string show(const QString& s) { return s.toStdString(); }

struct DateCase {
    QDate date;
    QString expected;
};

TEST(FormattingTest, DateKeyPadsYearMonthAndDay) {
    // The year is padded to four digits here, so 900 becomes 0900 and keys of different years
    // still sort by date as text. shortDate() leaves the same year as 900.
    const std::vector<DateCase> cases = {
        {QDate(2025, 3, 5), u"2025-03-05"_s},
        {QDate(2025, 12, 31), u"2025-12-31"_s},
        {QDate(900, 1, 2), u"0900-01-02"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.expected));
        EXPECT_EQ(dx::base::dateKey(c.date), c.expected);
    }
}

TEST(FormattingTest, ShortDatePadsDayAndMonthOnly) {
    const std::vector<DateCase> cases = {
        {QDate(2025, 3, 5), u"05/03/2025"_s},
        {QDate(2024, 11, 28), u"28/11/2024"_s},
        {QDate(900, 1, 2), u"02/01/900"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.expected));
        EXPECT_EQ(dx::base::shortDate(c.date), c.expected);
    }
}

TEST(FormattingTest, TwoDigits) {
    // Two is a minimum width, not a limit: 123 keeps its three digits.
    const std::vector<std::pair<int, QString>> cases = {{0, u"00"_s}, {5, u"05"_s}, {12, u"12"_s}, {123, u"123"_s}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(dx::base::twoDigits(value), expected);
    }
}

TEST(FormattingTest, WeekdayNamesOfAWeek) {
    // 3 March 2025 is a Monday.
    const std::vector<QString> names = {u"Thứ Hai"_s, u"Thứ Ba"_s,  u"Thứ Tư"_s,  u"Thứ Năm"_s,
                                        u"Thứ Sáu"_s, u"Thứ Bảy"_s, u"Chủ nhật"_s};
    const QDate monday(2025, 3, 3);
    for (int i = 0; i < int(names.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dx::base::weekdayName(monday.addDays(i)), names[std::size_t(i)]);
    }
    // A default QDate is invalid and has no weekday; the answer is empty text, not a name from the
    // table.
    EXPECT_TRUE(dx::base::weekdayName(QDate()).isEmpty());
}

struct DoubleCase {
    double value;
    QString expected;
};

TEST(FormattingTest, MoneyTextRoundsHalfAwayFromZeroAndGroups) {
    // Ties move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. The sign is decided
    // after rounding, so -0.4 becomes 0đ without a minus.
    const std::vector<DoubleCase> cases = {
        {1500000, u"1.500.000đ"_s},
        {0, u"0đ"_s},
        {-250000, u"-250.000đ"_s},
        {999, u"999đ"_s},
        {1000, u"1.000đ"_s},
        {1234.5, u"1.235đ"_s},
        {2.5, u"3đ"_s},
        {-2.5, u"-3đ"_s},
        {1234.4, u"1.234đ"_s},
        {-0.4, u"0đ"_s},
        {999999999999, u"999.999.999.999đ"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dx::base::moneyText(c.value), c.expected);
    }
}

TEST(FormattingTest, MoneyTextOfWholeAmounts) {
    // The smallest qint64 has no positive counterpart in the type, so negating it to print the
    // digits would overflow. The row with 15 digits shows that this overload isn't bound to the 12
    // digits of a typed amount.
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, u"0đ"_s},
        {1500000, u"1.500.000đ"_s},
        {-250000, u"-250.000đ"_s},
        {123456789012345, u"123.456.789.012.345đ"_s},
        {std::numeric_limits<qint64>::min(), u"-9.223.372.036.854.775.808đ"_s},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(dx::base::moneyText(value), expected);
    }
}

TEST(FormattingTest, NumberText) {
    // At most six decimals are kept and trailing zeros go: 0.1 + 0.2 is slightly above 0.3 in
    // binary and still prints 0,3. 0.0078125 is exactly 1/128, so it is a true tie: 7812.5
    // millionths go to the even 7812. In moneyText() a tie moves away from zero instead.
    const std::vector<DoubleCase> cases = {
        {1.5, u"1,5"_s},
        {1234.5, u"1.234,5"_s},
        {2.0, u"2"_s},
        {0, u"0"_s},
        {0.333333, u"0,333333"_s},
        {0.443889, u"0,443889"_s},
        {24.75, u"24,75"_s},
        {0.1 + 0.2, u"0,3"_s},
        {-1234.5, u"-1.234,5"_s},
        {1.0 / 3.0, u"0,333333"_s},
        {2.0 / 3.0, u"0,666667"_s},
        // Half-even at the seventh decimal.
        {0.0000025, u"0,000002"_s},
        {0.0000035, u"0,000004"_s},
        {0.0078125, u"0,007812"_s},
        // Rounding carries into the whole part and its grouping.
        {999.9999996, u"1.000"_s},
        {1e15, u"1.000.000.000.000.000"_s},
        {-0.0000001, u"0"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dx::base::numberText(c.value), c.expected);
    }
}

TEST(FormattingTest, ShortMoney) {
    // The value is rounded to a whole amount first, then the largest unit that divides it without
    // remainder is used. 999.6 becomes 1000 and so 1k; 1500000 is no whole number of millions and
    // stays 1.500k; 350500 fits neither unit and is written in full. Zero would divide by both
    // units but keeps the plain form.
    const std::vector<DoubleCase> cases = {
        {350000, u"350k"_s},
        {1000000, u"1 tr"_s},
        {12000000, u"12 tr"_s},
        {1500000, u"1.500k"_s},
        {350500, u"350.500đ"_s},
        {0, u"0đ"_s},
        {-2000000, u"-2 tr"_s},
        {2500000000, u"2.500 tr"_s},
        {-350000, u"-350k"_s},
        {-350500, u"-350.500đ"_s},
        {999.6, u"1k"_s},
        {0.4, u"0đ"_s},
        {1234567.4, u"1.234.567đ"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dx::base::shortMoney(c.value), c.expected);
    }
}

TEST(FormattingTest, FoldForSearch) {
    // Outer spaces are cut, but the double space in "a  b" stays. The letter đ has no Unicode
    // decomposition, so removing combining marks alone would leave it unchanged; it needs its own
    // mapping to d.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"  Nhà Kho  "_s, u"nha kho"_s},
        {u"Đội Thợ Điện"_s, u"doi tho dien"_s},
        {u"NHÀ KHO"_s, u"nha kho"_s},
        {u"Nguyễn Văn Tuấn"_s, u"nguyen van tuan"_s},
        {u"ỳýỵỷỹ ÙÚỤỦŨƯỪỨỰỬỮ"_s, u"yyyyy uuuuuuuuuuu"_s},
        {u"àáạảãâầấậẩẫăằắặẳẵ èéẹẻẽêềếệểễ ìíịỉĩ"_s, u"aaaaaaaaaaaaaaaaa eeeeeeeeeee iiiii"_s},
        {u"òóọỏõôồốộổỗơờớợởỡ"_s, u"ooooooooooooooooo"_s},
        // Decomposed input: accents typed as separate combining marks.
        {u"Nha\u0300 Kho"_s, u"nha kho"_s},
        {u"tho\u031B\u0323"_s, u"tho"_s},
        {u"a  b"_s, u"a  b"_s},
        {u""_s, u""_s},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(show(input));
        EXPECT_EQ(dx::base::foldForSearch(input), expected);
    }
}

TEST(FormattingTest, SearchMatches) {
    struct Case {
        QString candidate;
        QString query;
        bool matches;
    };
    // Candidate and query are compared in folded form, so "THỢ" becomes "tho" and is found in "doi
    // tho dien". An empty query matches, which leaves a list unfiltered. For "kho lạnh" it isn't
    // enough that "kho" occurs.
    const std::vector<Case> cases = {
        {u"Đội Thợ Điện"_s, u"tho dien"_s, true},
        {u"Đội Thợ Điện"_s, u"THỢ"_s, true},
        {u"Nhà Kho"_s, u"  kho "_s, true},
        {u"Nha\u0300 Kho"_s, u"nhà"_s, true},
        {u"Nhà Kho"_s, u""_s, true},
        {u"Nhà Kho"_s, u"kho lạnh"_s, false},
        {u"Đội Thợ Điện"_s, u"nuoc"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.candidate + u" / "_s + c.query));
        EXPECT_EQ(dx::base::searchMatches(c.candidate, c.query), c.matches);
    }
}

// Stands for any subclass of FormatError: its message must come through as well, so errorText()
// can't compare exact types.
class DerivedFormatError : public dx::base::FormatError {
public:
    using dx::base::FormatError::FormatError;
};

// Expected wherever the exception's own message isn't meant for the user, such as "bad id" or
// "disk full".
const QString kGeneric = u"Không thể hoàn tất. Hãy kiểm tra dữ liệu và dung lượng trống rồi thử lại."_s;

TEST(FormattingTest, ErrorTextOfExceptionPointer) {
    // The int 42 is no std::exception, so a handler for that type alone would let it escape. The
    // last row is a null pointer, which std::rethrow_exception must not be given.
    const std::vector<std::pair<std::exception_ptr, QString>> cases = {
        {std::make_exception_ptr(dx::base::FormatError(u"Số tiền không hợp lệ."_s)), u"Số tiền không hợp lệ."_s},
        {std::make_exception_ptr(DerivedFormatError(u"Ngày không hợp lệ."_s)), u"Ngày không hợp lệ."_s},
        {std::make_exception_ptr(dx::base::StateError(u"Bảng lương đã chốt."_s)), u"Bảng lương đã chốt."_s},
        {std::make_exception_ptr(dx::base::ArgumentError(u"bad id"_s)), kGeneric},
        {std::make_exception_ptr(std::runtime_error("disk full")), kGeneric},
        {std::make_exception_ptr(42), kGeneric},
        {std::exception_ptr(), kGeneric},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dx::base::errorText(cases[i].first), cases[i].second);
    }
}

TEST(FormattingTest, ErrorTextOfException) {
    const dx::base::FormatError format(u"Số tiền không hợp lệ."_s);
    const DerivedFormatError derived(u"Ngày không hợp lệ."_s);
    const dx::base::StateError state(u"Bảng lương đã chốt."_s);
    const dx::base::ArgumentError argument(u"bad id"_s);
    const std::runtime_error runtime("disk full");
    // Pointers keep each object's real type; storing std::exception by value would slice off the
    // type that errorText() decides by. The exceptions are locals of the test and outlive the
    // table.
    const std::vector<std::pair<const std::exception*, QString>> cases = {
        {&format, u"Số tiền không hợp lệ."_s},
        {&derived, u"Ngày không hợp lệ."_s},
        {&state, u"Bảng lương đã chốt."_s},
        {&argument, kGeneric},
        {&runtime, kGeneric},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dx::base::errorText(*cases[i].first), cases[i].second);
    }
}

} // namespace
