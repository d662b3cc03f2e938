#include "base/amount_parser.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace dx::base {

bool isWholeAmount(double value) {
    return std::isfinite(value) && value >= 0 && std::trunc(value) == value && value <= double(kMaxWholeAmount);
}

std::optional<qint64> parseAmount(const QString& text) {
    // Unicode properties so that a no-break space before the currency counts
    // as white space.
    static const QRegularExpression currencySuffix(u"\\s*(?:đ|₫|vnd)\\z"_s,
                                                   QRegularExpression::CaseInsensitiveOption |
                                                       QRegularExpression::UseUnicodePropertiesOption);
    // [0-9] rather than \d: only ASCII digits are accepted. The back-reference
    // keeps "1.500,000" from being read as either convention.
    static const QRegularExpression grouped(
        QRegularExpression::anchoredPattern(u"[0-9]+|[0-9]{1,3}([., ])[0-9]{3}(?:\\1[0-9]{3})*"_s));
    static const QRegularExpression nonDigit(u"[^0-9]"_s);

    QString rest = text.trimmed();
    rest.remove(currencySuffix);
    if (!grouped.match(rest).hasMatch())
        return std::nullopt;
    rest.remove(nonDigit);

    bool ok = false;
    const qint64 value = rest.toLongLong(&ok);
    if (!ok || value < 0 || value > kMaxWholeAmount)
        return std::nullopt;
    return value;
}

} // namespace dx::base
