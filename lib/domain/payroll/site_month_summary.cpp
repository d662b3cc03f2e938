/*
 * Reads one row per worker from the grouped query, folds the rows into a map by site, and keeps
 * that map live for the current day. The provider forwards the query's change signal as its own
 * and replaces the query when the date moves, because the day is fixed inside each query.
 */
#include "domain/payroll/site_month_summary.h"

#include "base/formatting.h"

namespace dx::payroll {

SiteMonthSummaries readSiteMonthSummaries(db::Connection& c, const QDate& today) {
    const QDate first(today.year(), today.month(), 1);
    // Stepping back from the first of the next month handles every month length: February 2024
    // gives 1 March less a day, the 29th.
    const QDate last = first.addMonths(1).addDays(-1);
    const auto rows =
        c.query(QString::fromLatin1(kSiteMonthSql), {base::dateKey(today), base::dateKey(first), base::dateKey(last)});
    SiteMonthSummaries out;
    for (const auto& row : rows) {
        // Columns by position, in the order of the select list.
        SiteMonthSummary& site = out[row.at(0).toLongLong()];
        site.names.append(base::foldForSearch(row.at(1).toString()));
        // Inactive workers are left out of both counts but still add their name, mark and month
        // totals.
        if (row.at(2).toLongLong() != 0) {
            ++site.active;
            if (row.at(8).toLongLong() == 1)
                ++site.present;
        }
        if (row.at(7).toLongLong() == 1)
            site.marked = true;
        site.monthTotals.push_back(
            {row.at(4).toLongLong(), row.at(5).toLongLong(), row.at(6).toLongLong(), row.at(3).toDouble()});
    }
    return out;
}

SiteMonthSummaryProvider::SiteMonthSummaryProvider(db::Database& database, attendance::TodayProvider& today,
                                                   QObject* parent)
    : QObject(parent), database_(database), today_(today) {
    rebuild();
    connect(&today_, &attendance::TodayProvider::dateChanged, this, [this] {
        // The new query must be in place before the signal, so that listeners read its state and
        // not the old day's.
        rebuild();
        emit changed();
    });
}

SiteMonthSummaryProvider::~SiteMonthSummaryProvider() = default;

void SiteMonthSummaryProvider::rebuild() {
    const QDate day = today_.date();
    query_.reset(
        database_.watch<SiteMonthSummaries>({QStringLiteral("workers"), QStringLiteral("attendance_logs")},
                                            [day](db::Connection& c) { return readSiteMonthSummaries(c, day); }));
    connect(query_.get(), &db::WatchedQuery::changed, this, &SiteMonthSummaryProvider::changed);
}

} // namespace dx::payroll
