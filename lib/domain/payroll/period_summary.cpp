/*
 * Turns a site's attendance rows and money items of a period into one pay summary per worker, plus
 * totals. buildPeriodSummary checks the period, reads in one transaction, groups rows and items by
 * worker id and hands each group to workerPaySummary, which counts shifts and derives the amounts.
 * The net figures are computed on demand from those stored amounts. watchPeriodSummary wraps the
 * same build in a query that reruns itself.
 */
#include "domain/payroll/period_summary.h"

#include "base/errors.h"
#include "db/stores.h"
#include "domain/payroll/wage.h"

#include <unordered_map>

namespace dx::payroll {

namespace {

// The order by date is relied on: the build compares a row's date with the last one kept to find
// the distinct dates.
constexpr const char* kAttendanceOfPeriodSql =
    "SELECT * FROM attendance_logs WHERE project_id = ? AND work_date BETWEEN ? AND ? ORDER BY work_date ASC";
constexpr const char* kMoneyItemsOfPeriodSql =
    "SELECT * FROM adjustments WHERE project_id = ? AND date BETWEEN ? AND ? ORDER BY date ASC";

const QSet<QString>& coreTables() {
    static const QSet<QString> tables{QStringLiteral("projects"), QStringLiteral("workers"),
                                      QStringLiteral("attendance_logs"), QStringLiteral("adjustments")};
    return tables;
}

} // namespace

// The bonuses are added before the advances are taken off, so an overflow in that first sum throws
// even if the final result would fit. Pay 5,000,000 with bonuses 200,000 and advances 1,000,000
// gives 4,200,000.
qint64 netPay(const WorkerPaySummary& s) { return subtractAmounts(addAmounts(s.pay, s.bonuses), s.advances); }

PeriodTotals periodTotals(const PeriodSummary& summary) {
    PeriodTotals t;
    for (const auto& w : summary.workers) {
        t.pay = addAmounts(t.pay, w.pay);
        t.units += w.units;
        t.advances = addAmounts(t.advances, w.advances);
        t.bonuses = addAmounts(t.bonuses, w.bonuses);
        t.netPay = addAmounts(t.netPay, netPay(w));
    }
    return t;
}

WorkerPaySummary workerPaySummary(const db::SiteRecord& site, const db::WorkerRecord& worker, qint64 markedDateCount,
                                  DateMarks marks, const std::vector<db::MoneyItem>& moneyItems) {
    WorkerPaySummary s;
    s.worker = worker;
    qint64 worked = 0;
    for (const auto& mark : std::as_const(marks)) {
        s.morningCount += mark.morning;
        s.afternoonCount += mark.afternoon;
        s.eveningCount += mark.evening;
        // A day counts once however many shifts are set; a row with no shift set adds nothing and
        // so remains an absence.
        worked += (mark.morning || mark.afternoon || mark.evening);
    }
    s.marks = std::move(marks);
    // With 10 marked dates and shifts on 7 of them this gives 3. The marks must lie within the
    // counted dates, or the result could turn negative.
    s.absentDays = markedDateCount - worked;
    s.units = attendance::dayUnits(site, s.morningCount, s.afternoonCount, s.eveningCount);
    s.pay = wageAmount(s.units, worker.dailyRate);
    // Each sum is rounded once at the end: two items of 0.4 give 0.8 and so 1, where rounding each
    // item first would give 0. A type other than ADVANCE counts as a bonus.
    double advances = 0, bonuses = 0;
    for (const auto& item : moneyItems)
        (item.type == QLatin1String("ADVANCE") ? advances : bonuses) += item.amount;
    s.advances = wholeAmount(advances);
    s.bonuses = wholeAmount(bonuses);
    return s;
}

PeriodSummary buildPeriodSummary(db::Connection& c, const PeriodKey& key) {
    return c.transaction([&] {
        if (key.start > key.end)
            throw base::FormatError(QString::fromUtf8(kStartAfterEndMessage));
        const qint64 siteId = key.site.id;
        const auto workers = db::WorkersStore::ofSite(c, siteId);
        const auto rows = db::recordsFrom<db::AttendanceRecord>(
            c.query(QString::fromLatin1(kAttendanceOfPeriodSql), {siteId, key.start, key.end}));
        const auto items = db::recordsFrom<db::MoneyItem>(
            c.query(QString::fromLatin1(kMoneyItemsOfPeriodSql), {siteId, key.start, key.end}));

        PeriodSummary summary{key.site, key.start, key.end, {}, {}};
        std::unordered_map<qint64, DateMarks> marksByWorker;
        for (const auto& row : rows) {
            // Rows arrive by date, so a new date is always the last one seen.
            if (summary.markedDates.isEmpty() || summary.markedDates.constLast() != row.workDate)
                summary.markedDates.append(row.workDate);
            marksByWorker[row.workerId].insert(row.workDate, attendance::markFrom(row));
        }
        std::unordered_map<qint64, std::vector<db::MoneyItem>> itemsByWorker;
        for (const auto& item : items)
            itemsByWorker[item.workerId].push_back(item);

        // Taken after all rows are read, since absences are measured against the site's dates: an
        // active worker without rows is absent on each of them.
        const qint64 markedCount = summary.markedDates.size();
        // A named empty list lets the choice below bind by reference instead of copying a worker's
        // items.
        static const std::vector<db::MoneyItem> noItems;
        summary.workers.reserve(workers.size());
        for (const auto& worker : workers) {
            auto marks = marksByWorker.find(worker.id);
            auto money = itemsByWorker.find(worker.id);
            const bool hasMarks = marks != marksByWorker.end();
            const bool hasMoney = money != itemsByWorker.end();
            if (!worker.isActive && !hasMarks && !hasMoney)
                continue;
            summary.workers.push_back(workerPaySummary(key.site, worker, markedCount,
                                                       hasMarks ? std::move(marks->second) : DateMarks{},
                                                       hasMoney ? money->second : noItems));
        }
        return summary;
    });
}

PeriodSummaryProvider* watchPeriodSummary(db::Database& database, const PeriodKey& key, QObject* parent) {
    return database.watch<PeriodSummary>(
        coreTables(), [key](db::Connection& c) { return buildPeriodSummary(c, key); }, parent);
}

} // namespace dx::payroll
