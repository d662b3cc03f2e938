#pragma once
// Saving and deleting a site: the checks on what the site form hands over,
// and the writes through the Database object.
#include "db/database.h"
#include "db/records.h"

#include <QFuture>
#include <QString>

#include <array>
#include <optional>

namespace dx::sites {

// "0", "0,5", "1.25", "100" pass; more than three decimals, above 100, a sign
// or grouping do not. Yields the number or none.
std::optional<double> weightFromText(const QString& text);

struct SiteFormInput {
    QString name;
    QString location;
    QString status;
    // Morning, afternoon and evening weight, evening multiplier.
    std::array<double, 4> weights{0.5, 0.5, 0.5, 1.5};
};

// The values of one projects row, or base::FormatError "Tên dự án, trạng thái hoặc hệ số không hợp lệ.".
db::SiteValues siteRowRule(const SiteFormInput& input);

// Inserts (no id) or updates the site; answers its id. An update that finds
// no row fails with "Bản ghi không còn tồn tại trong dự án này.".
QFuture<qint64> saveSite(db::Database& db, SiteFormInput input, std::optional<qint64> siteId);
qint64 saveSite(db::Connection& c, const SiteFormInput& input, std::optional<qint64> siteId);

// Deletes the site and, through the cascades, its workers, marks and money items.
QFuture<void> deleteSite(db::Database& db, qint64 siteId);

} // namespace dx::sites
