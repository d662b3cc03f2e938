/*
 * Checks the site form's input and writes it as a projects row. Both saves pass through
 * siteRowRule before anything is written, the asynchronous one by running the other inside a
 * transaction; weightFromText separately parses a typed weight.
 */
#include "domain/sites/site_rules.h"

#include "base/errors.h"
#include "db/write_rules.h"

#include <QRegularExpression>

#include <cmath>

namespace dx::sites {

std::optional<double> weightFromText(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,3}(?:\\.[0-9]{1,3})?$"));
    // A decimal comma becomes a point first, so "0,5" yields 0.5, while "1,2,3" becomes "1.2.3"
    // and fails the pattern.
    const QString t = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // The pattern lets through values up to 999.999, so the upper limit needs its own test.
    if (!ok || v > 100)
        return std::nullopt;
    return v;
}

db::SiteValues siteRowRule(const SiteFormInput& input) {
    static const QStringList statuses{QStringLiteral("ACTIVE"), QStringLiteral("PREPARING"),
                                      QStringLiteral("COMPLETED")};
    const QString name = input.name.trimmed();
    bool ok = !name.isEmpty() && statuses.contains(input.status);
    // The evening multiplier is held to the same 0 to 100 range as the three weights.
    for (double w : input.weights)
        ok = ok && std::isfinite(w) && w >= 0 && w <= 100;
    if (!ok)
        throw base::FormatError(QStringLiteral("Tên dự án, trạng thái hoặc hệ số không hợp lệ."));
    const QString location = input.location.trimmed();
    db::SiteValues v;
    // A location that is blank after trimming is stored as NULL, not as an empty text.
    v.name(name)
        .location(location.isEmpty() ? QVariant() : QVariant(location))
        .morningWeight(input.weights[0])
        .afternoonWeight(input.weights[1])
        .eveningWeight(input.weights[2])
        .eveningMultiplier(input.weights[3])
        .status(input.status);
    return v;
}

qint64 saveSite(db::Connection& c, const SiteFormInput& input, std::optional<qint64> siteId) {
    const auto values = siteRowRule(input);
    if (!siteId)
        return db::insertValues(c, values);
    // A stale id matches no row, and this check turns that into an error instead of a silent
    // success.
    db::requireExactlyOneRow(db::updateValues(c, values, QStringLiteral("id = ?"), {*siteId}));
    return *siteId;
}

QFuture<qint64> saveSite(db::Database& db, SiteFormInput input, std::optional<qint64> siteId) {
    return db.transaction([input = std::move(input), siteId](db::Connection& c) { return saveSite(c, input, siteId); });
}

QFuture<void> deleteSite(db::Database& db, qint64 siteId) {
    return db.run([siteId](db::Connection& c) {
        db::requireExactlyOneRow(db::deleteRows(c, QStringLiteral("projects"), QStringLiteral("id = ?"), {siteId}));
    });
}

} // namespace dx::sites
