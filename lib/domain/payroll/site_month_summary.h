#pragma once
// For every site with workers: today's counts and the attendance totals of
// the current calendar month, from one grouped query over all sites (the
// home dashboard reads it).
#include "db/database.h"
#include "domain/attendance/today.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

namespace dx::payroll {

// One worker's shifts of the month and his daily rate.
struct WorkerMonthTotals {
    qint64 morning = 0;
    qint64 afternoon = 0;
    qint64 evening = 0;
    double dailyRate = 0;
    bool operator==(const WorkerMonthTotals&) const = default;
};

struct SiteMonthSummary {
    // Active workers, and those of them with a shift set today.
    qint64 active = 0;
    qint64 present = 0;
    // Some worker of the site, active or not, has a row of today.
    bool marked = false;
    // Every worker's full name folded for searching.
    QStringList names;
    // One entry per worker of the site, active or not.
    std::vector<WorkerMonthTotals> monthTotals;
};

// By site id; a site without workers has no entry.
using SiteMonthSummaries = std::unordered_map<qint64, SiteMonthSummary>;

// ?1 today, ?2 the first and ?3 the last day of today's month.
inline constexpr const char* kSiteMonthSql =
    "SELECT w.project_id, w.full_name, w.is_active, w.daily_rate, "
    "COALESCE(SUM(a.morning), 0) AS morning, COALESCE(SUM(a.afternoon), 0) AS afternoon, "
    "COALESCE(SUM(a.evening), 0) AS evening, "
    "MAX(CASE WHEN a.work_date = ?1 THEN 1 ELSE 0 END) AS marked, "
    "MAX(CASE WHEN a.work_date = ?1 AND (a.morning OR a.afternoon OR a.evening) THEN 1 ELSE 0 END) AS present "
    "FROM workers w LEFT JOIN attendance_logs a ON a.worker_id = w.id AND a.project_id = w.project_id "
    "AND a.work_date BETWEEN ?2 AND ?3 GROUP BY w.id";

// Runs the grouped query for the month of today and folds its rows by site.
SiteMonthSummaries readSiteMonthSummaries(db::Connection& c, const QDate& today);

// The live map: the query re-runs after every committed write to workers or
// attendance_logs, and is made anew for the new month bounds when Today moves
// to another day. Lives on the UI thread; the database and the Today
// provider must outlive it.
class SiteMonthSummaryProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(dx::db::Load::Status status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    SiteMonthSummaryProvider(db::Database& database, attendance::TodayProvider& today, QObject* parent = nullptr);
    ~SiteMonthSummaryProvider() override;

    db::LoadStatus status() const { return query_->status(); }
    QString errorText() const { return query_->errorText(); }
    std::exception_ptr error() const { return query_->error(); }
    // The latest map; null until the first query has finished.
    const SiteMonthSummaries* value() const { return query_->value(); }
    // Runs the query again now.
    Q_INVOKABLE void invalidate() { query_->invalidate(); }
    // Discards the map: loading again until the query has run anew (a retry).
    Q_INVOKABLE void reload() { query_->reload(); }

signals:
    // Every time a map is delivered, a query fails or the day moves.
    void changed();

private:
    void rebuild();

    db::Database& database_;
    attendance::TodayProvider& today_;
    std::unique_ptr<db::Watched<SiteMonthSummaries>> query_;
};

} // namespace dx::payroll
