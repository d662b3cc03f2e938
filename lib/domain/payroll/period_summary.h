#pragma once
// The pay of one site's workers over one pay period: shift counts, absent
// days, units, pay, bonuses and advances per worker, read from one state of
// the database. The payslips tab and the payslip document are built from it.
#include "db/database.h"
#include "db/records.h"
#include "domain/attendance/attendance.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace dx::payroll {

// Which summary: a site and a period, both ends included, as date keys.
struct PeriodKey {
    QString start;
    db::SiteRecord site;
    QString end;
    bool operator==(const PeriodKey&) const = default;
};

inline constexpr const char* kStartAfterEndMessage = "Ngày bắt đầu phải trước hoặc trùng ngày kết thúc.";

// A worker's rows of a period by work date.
using DateMarks = QHash<QString, attendance::AttendanceMark>;

// One worker's pay over the period; filled once, read-only afterwards.
struct WorkerPaySummary {
    db::WorkerRecord worker;
    DateMarks marks;
    qint64 morningCount = 0;
    qint64 afternoonCount = 0;
    qint64 eveningCount = 0;
    // Marked dates of the period on which the worker has no shift set.
    qint64 absentDays = 0;
    double units = 0;
    qint64 pay = 0;
    qint64 bonuses = 0;
    qint64 advances = 0;
};

struct PeriodSummary {
    db::SiteRecord site;
    QString start;
    QString end;
    // Every date of the period on which the site has a row, whatever its marks; ascending.
    QStringList markedDates;
    // Active first, then by full name, then by id; inactive workers without
    // rows or money items in the period are left out.
    std::vector<WorkerPaySummary> workers;
};

// pay + bonuses − advances; may be negative.
qint64 netPay(const WorkerPaySummary& summary);

// Sums over every worker of a summary.
struct PeriodTotals {
    qint64 pay = 0;
    double units = 0;
    qint64 advances = 0;
    qint64 bonuses = 0;
    qint64 netPay = 0;
};
PeriodTotals periodTotals(const PeriodSummary& summary);

// Fills one worker's summary from his rows and money items of the period.
WorkerPaySummary workerPaySummary(const db::SiteRecord& site, const db::WorkerRecord& worker, qint64 markedDateCount,
                                  DateMarks marks, const std::vector<db::MoneyItem>& moneyItems);

// Reads the site's workers, attendance rows and money items of the period in
// one transaction and builds the summary. Runs on the database's worker.
// Throws base::FormatError for a start after the end or an amount out of range.
PeriodSummary buildPeriodSummary(db::Connection& c, const PeriodKey& key);

// The live value of one key: recomputed after every committed write to
// projects, workers, attendance_logs or adjustments; invalidate() forces it.
using PeriodSummaryProvider = db::Watched<PeriodSummary>;
PeriodSummaryProvider* watchPeriodSummary(db::Database& database, const PeriodKey& key, QObject* parent = nullptr);

} // namespace dx::payroll

template <>
struct std::hash<dx::payroll::PeriodKey> {
    std::size_t operator()(const dx::payroll::PeriodKey& k) const noexcept {
        return qHashMulti(0, k.start, k.end, k.site.id);
    }
};
