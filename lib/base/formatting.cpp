/*
 * Turns dates, amounts and numbers into Vietnamese text, folds text for searching and picks the
 * message for a failure. Doubles pass through decimalText, which does the rounding, while the
 * qint64 overload of moneyText skips floating point; both share groupDigits. The folding table and
 * the status list are built on first use and not changed afterwards. Failures that are not meant
 * for the user are logged here before the generic text replaces them.
 */
#include "base/formatting.h"

#include "base/errors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace dx::base {

namespace {

// Digits of a non-negative integer with "." between groups of three.
QString groupDigits(std::string_view digits) {
    QString out;
    out.reserve(int(digits.size() + digits.size() / 3));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three: for "1500000" that
        // is before i = 1 and i = 4, giving "1.500.000".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.append(u'.');
        out.append(QChar(char16_t(digits[i])));
    }
    return out;
}

// The decimal pattern "#,##0.###…" with vi_VN symbols and at most
// `maxFraction` decimals. The shortest round-trip decimal text of the double
// is rounded half-even, so values such as 0.1 + 0.2 are treated as the
// decimal the user typed rather than as their binary approximation.
QString decimalText(double value, int maxFraction) {
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-∞"_s : u"∞"_s;

    // Fixed notation of any finite double fits well within this.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    const std::string_view text(buffer, std::size_t(result.ptr - buffer));

    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);

    std::string digits(whole);
    // Whole and kept decimal digits form one string so that a rounding carry can run across the
    // decimal point; kept records how many belong to the fraction.
    std::size_t kept = std::min(fraction.size(), std::size_t(maxFraction));
    digits.append(fraction.substr(0, kept));

    if (fraction.size() > kept) {
        const char first = fraction[kept];
        const bool restNonZero = fraction.substr(kept + 1).find_first_not_of('0') != std::string_view::npos;
        const bool lastOdd = (digits.back() - '0') % 2 == 1;
        // A tie goes to the even digit: with six decimals 2.0000005 becomes 2, but 2.0000015
        // becomes 2.000002. Any nonzero digit after the 5 makes it more than a tie and rounds up.
        if (first > '5' || (first == '5' && (restNonZero || lastOdd))) {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            // Only nines were found, so the number grows by a digit: 999.9999996 at six decimals
            // turns into 1000 followed by six zeros.
            if (i == 0)
                digits.insert(digits.begin(), '1');
            else
                ++digits[i - 1];
        }
    }

    // Measured after rounding, because a carry may have added a whole digit. The loop below stops
    // at kept == 0, so zeros of the whole part stay.
    const std::size_t wholeLength = digits.size() - kept;
    while (kept > 0 && digits.back() == '0') {
        digits.pop_back();
        --kept;
    }

    QString out;
    // A value that rounds to zero is shown as "0", never "-0".
    if (std::signbit(value) && digits.find_first_not_of('0') != std::string::npos)
        out.append(u'-');
    out.append(groupDigits(std::string_view(digits).substr(0, wholeLength)));
    if (kept > 0) {
        out.append(u',');
        for (std::size_t i = wholeLength; i < digits.size(); ++i)
            out.append(QChar(char16_t(digits[i])));
    }
    return out;
}

bool isMultipleOf(double whole, double step) {
    // fmod takes the sign of the dividend, so -1500 by 1000 leaves -500, moved here to 500. An
    // exact negative multiple leaves -0, which still equals 0.
    double remainder = std::fmod(whole, step);
    if (remainder < 0)
        remainder += step;
    return remainder == 0;
}

// Folding table for the range that holds the accented Latin letters and the
// combining marks. An entry of 0 means the character is dropped.
constexpr char16_t kFoldFirst = 0x00C0;
constexpr char16_t kFoldLast = 0x1EFF;
using FoldTable = std::array<char16_t, kFoldLast - kFoldFirst + 1>;

// Each entry starts as its own character, then accented letters are pointed at their base letter.
// Only lower-case letters are mapped, so text must be lowered before the lookup. A letter added to
// a map call must lie between kFoldFirst and kFoldLast, as the index is not checked.
const FoldTable& foldTable() {
    static const FoldTable table = [] {
        FoldTable t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = char16_t(kFoldFirst + i);
        const auto map = [&t](std::u16string_view letters, char16_t base) {
            for (char16_t c : letters)
                t[c - kFoldFirst] = base;
        };
        map(u"àáạảãâầấậẩẫăằắặẳẵ", u'a');
        map(u"èéẹẻẽêềếệểễ", u'e');
        map(u"ìíịỉĩ", u'i');
        map(u"òóọỏõôồốộổỗơờớợởỡ", u'o');
        map(u"ùúụủũưừứựửữ", u'u');
        map(u"ỳýỵỷỹ", u'y');
        map(u"đ", u'd');
        for (char16_t c = 0x0300; c <= 0x036F; ++c)
            t[c - kFoldFirst] = 0;
        return t;
    }();
    return table;
}

} // namespace

QString dateKey(const QDate& date) {
    // Padding gives the parts fixed widths, 2024-03-05 for example, so keys with four-digit years
    // sort as text in date order.
    return QString::number(date.year()).rightJustified(4, u'0') + u'-' + twoDigits(date.month()) + u'-' +
           twoDigits(date.day());
}

QString twoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

QString shortDate(const QDate& date) {
    return twoDigits(date.day()) + u'/' + twoDigits(date.month()) + u'/' + QString::number(date.year());
}

QString weekdayName(const QDate& date) {
    // Qt counts Monday as 1 and Sunday as 7, and returns 0 for an invalid date, which falls to the
    // default.
    switch (date.dayOfWeek()) {
    case 1: return u"Thứ Hai"_s;
    case 2: return u"Thứ Ba"_s;
    case 3: return u"Thứ Tư"_s;
    case 4: return u"Thứ Năm"_s;
    case 5: return u"Thứ Sáu"_s;
    case 6: return u"Thứ Bảy"_s;
    case 7: return u"Chủ nhật"_s;
    default: return {};
    }
}

// Rounding first makes halves go away from zero, 2.5 to 3, where decimalText alone would round
// ties to even.
QString moneyText(double amount) { return decimalText(std::round(amount), 3) + u'đ'; }

QString moneyText(qint64 amount) {
    // Through the unsigned magnitude so that the most negative value works too.
    const quint64 magnitude = amount < 0 ? 0 - quint64(amount) : quint64(amount);
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    QString out;
    if (amount < 0)
        out.append(u'-');
    out.append(groupDigits(std::string_view(buffer, std::size_t(result.ptr - buffer))));
    out.append(u'đ');
    return out;
}

QString numberText(double value) { return decimalText(value, 6); }

QString shortMoney(double amount) {
    // Millions are tried before thousands, since 12000000 is a multiple of both and should read
    // "12 tr", not "12.000k". 1500000 gives "1.500k", and 1234 is written in full. Zero divides
    // evenly by everything, so it is excluded explicitly and reads "0đ".
    const double whole = std::round(amount);
    if (!std::isfinite(whole))
        return moneyText(amount);
    if (whole != 0 && isMultipleOf(whole, 1'000'000))
        return numberText(whole / 1'000'000) + u" tr"_s;
    if (whole == 0 || !isMultipleOf(whole, 1'000))
        return moneyText(amount);
    return numberText(whole / 1'000) + u'k';
}

QString foldForSearch(const QString& text) {
    const QString lowered = text.toLower().trimmed();
    const FoldTable& table = foldTable();
    // Each input unit writes one unit or none, so the lowered length is always enough room. The
    // buffer starts uninitialized, and the truncate at the end cuts off the part left unwritten
    // when combining marks were dropped.
    QString out(lowered.size(), Qt::Uninitialized);
    QChar* write = out.data();
    for (QChar ch : lowered) {
        char16_t c = ch.unicode();
        if (c >= kFoldFirst && c <= kFoldLast) {
            c = table[c - kFoldFirst];
            if (c == 0)
                continue;
        }
        *write++ = QChar(c);
    }
    out.truncate(int(write - out.constData()));
    return out;
}

bool searchMatches(const QString& candidate, const QString& query) {
    // An empty or blank query folds to empty text, which every candidate contains, so it matches
    // everything.
    return foldForSearch(candidate).contains(foldForSearch(query));
}

const QString& genericErrorText() {
    static const QString text = u"Không thể hoàn tất. Hãy kiểm tra dữ liệu và dung lượng trống rồi thử lại."_s;
    return text;
}

QString errorText(std::exception_ptr error, const QLoggingCategory& category, std::source_location at) {
    if (!error)
        return genericErrorText();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // at is passed on so that the log names the original caller instead of this function.
        return errorText(e, category, at);
    } catch (...) {
        logFailure(category, std::current_exception(), nullptr, at);
        return genericErrorText();
    }
}

QString errorText(const std::exception& error, const QLoggingCategory& category, std::source_location at) {
    // These two casts accept the same kinds as isUserFacing in log.cpp; a new user-facing kind has
    // to be added in both places. An ArgumentError matches neither, so it is logged and shown as
    // the generic text.
    if (const auto* e = dynamic_cast<const FormatError*>(&error))
        return e->message();
    if (const auto* e = dynamic_cast<const StateError*>(&error))
        return e->message();
    logFailure(category, error, nullptr, at);
    return genericErrorText();
}

const QList<SiteStatus>& siteStatuses() {
    static const QList<SiteStatus> statuses{{QStringLiteral("ACTIVE"), QStringLiteral("Đang thi công")},
                                            {QStringLiteral("PREPARING"), QStringLiteral("Chuẩn bị")},
                                            {QStringLiteral("COMPLETED"), QStringLiteral("Đã hoàn thành")}};
    return statuses;
}

QString siteStatusName(const QString& status) {
    // The comparison is exact and case-sensitive: "ACTIVE" is found, "active" gives an empty name.
    for (const auto& s : siteStatuses()) {
        if (s.value == status)
            return s.name;
    }
    return QString();
}

} // namespace dx::base
