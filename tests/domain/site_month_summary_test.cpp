/*
 * Checks the month summary of payroll sites against a fixture database. A date goes into
 * readSiteMonthSummaries, which answers with a map from site id to that day's counts and the
 * totals of the date's month. In an entry, names and monthTotals run in parallel, so a worker's
 * totals are found by the position of his name. The last test reads the same summary through
 * SiteMonthSummaryProvider, which follows writes and the change of day.
 */
#include "domain/payroll/site_month_summary.h"

#include "payroll_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace dx;
using namespace dx::payroll;

namespace {

// A worker's month totals, found by his folded name.
WorkerMonthTotals totalsOf(const SiteMonthSummary& s, const QString& folded) {
    // indexOf gives -1 for an unknown name. EXPECT_GE records that but lets the function go on, so
    // the index is tested again before at().
    const auto i = s.names.indexOf(folded);
    EXPECT_GE(i, 0) << folded.toStdString();
    return i >= 0 ? s.monthTotals.at(i) : WorkerMonthTotals{};
}

} // namespace

TEST(SiteMonthSummary, CountsTodayAndTheMonthPerSite) {
    test::PayrollDb data;
    const qint64 other = data.addSite("Cầu cảng");
    data.addSite("Không có ai");
    const qint64 an = data.addWorker("An", 300000);
    const qint64 binh = data.addWorker("Bình", 350000);
    const qint64 cuong = data.addWorker("CƯỜNG", 400000, false);
    data.addWorker("Dũng", 450000, true, other);

    // Inside May the letters M, A and E come to two each for An: M and A on the 15th and 1st, E on
    // the 1st and 31st. Losing an edge day or taking in a neighbouring one would change the 2, 2,
    // 2 expected below.
    data.mark(an, "2024-05-15", "MA");       // today, present
    data.mark(an, "2024-05-01", "MAE");      // first of the month
    data.mark(an, "2024-05-31", "E");        // last of the month
    data.mark(an, "2024-04-30", "MAE");      // outside
    data.mark(an, "2024-06-01", "MAE");      // outside
    data.mark(binh, "2024-05-15", "", "ốm"); // today, absent
    data.mark(cuong, "2024-05-15", "M");     // today, inactive

    const auto map = test::await(
        data.database().run([](db::Connection& c) { return readSiteMonthSummaries(c, QDate(2024, 5, 15)); }));
    ASSERT_EQ(map.size(), 2u); // the site without workers has no entry
    const auto& s = map.at(data.siteId);
    EXPECT_EQ(s.active, 2);
    EXPECT_EQ(s.present, 1);
    EXPECT_TRUE(s.marked);
    // Sorted in a copy: the order is not under test, and s.names has to stay in step with
    // monthTotals.
    auto names = s.names;
    names.sort();
    EXPECT_EQ(names, QStringList({"an", "binh", "cuong"}));
    EXPECT_EQ(totalsOf(s, "an"), (WorkerMonthTotals{2, 2, 2, 300000}));
    EXPECT_EQ(totalsOf(s, "binh"), (WorkerMonthTotals{0, 0, 0, 350000}));
    EXPECT_EQ(totalsOf(s, "cuong"), (WorkerMonthTotals{1, 0, 0, 400000}));

    const auto& o = map.at(other);
    EXPECT_EQ(o.active, 1);
    EXPECT_EQ(o.present, 0);
    EXPECT_FALSE(o.marked);
    EXPECT_EQ(o.monthTotals, (std::vector<WorkerMonthTotals>{{0, 0, 0, 450000}}));
}

TEST(SiteMonthSummary, AnInactiveWorkerMarksTheDayButNeverCounts) {
    test::PayrollDb data;
    const qint64 cuong = data.addWorker("Cường", 400000, false);
    // The last day of a leap-year February, so the mark reaches the totals only if the month ends
    // on the 29th.
    data.mark(cuong, "2024-02-29", "MAE");
    const auto map = test::await(
        data.database().run([](db::Connection& c) { return readSiteMonthSummaries(c, QDate(2024, 2, 29)); }));
    const auto& s = map.at(data.siteId);
    EXPECT_EQ(std::tie(s.active, s.present, s.marked), std::make_tuple(qint64(0), qint64(0), true));
    EXPECT_EQ(s.monthTotals.at(0), (WorkerMonthTotals{1, 1, 1, 400000}));
}

// The month's marks of every worker are read from one index, never from the
// table's rows: what keeps the dashboard's query fast on a full month.
TEST(SiteMonthSummary, TheMonthIsReadFromTheIndexAlone) {
    test::PayrollDb data;
    const auto plan = test::await(data.database().run([](db::Connection& c) {
        QStringList steps;
        for (const auto& row : c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(kSiteMonthSql),
                                       {"2024-05-15", "2024-05-01", "2024-05-31"}))
            steps << row.value(QStringLiteral("detail")).toString();
        return steps.join(u'\n');
    }));
    // COVERING is SQLite's word for a step answered from the index without visiting the table. The
    // text also holds the alias a and the index name, so renaming either one fails here.
    EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH a USING COVERING INDEX dx_month"))) << plan.toStdString();
}

TEST(SiteMonthSummary, TheProviderFollowsWritesAndTheDay) {
    test::PayrollDb data;
    const qint64 an = data.addWorker("An", 300000);
    data.mark(an, "2024-05-31", "M");
    QDateTime now(QDate(2024, 5, 31), QTime(12, 0));
    attendance::TodayProvider today([&] { return now; });
    SiteMonthSummaryProvider provider(data.database(), today);
    // -1 stands for no summary or no entry for the site, which keeps that state apart from the
    // true 0 awaited after midnight.
    auto presentToday = [&]() -> qint64 {
        const auto* map = provider.value();
        return map && map->count(data.siteId) ? map->at(data.siteId).present : -1;
    };
    auto morningsOfMonth = [&]() -> qint64 {
        const auto* map = provider.value();
        return map && map->count(data.siteId) ? map->at(data.siteId).monthTotals.at(0).morning : -1;
    };
    ASSERT_TRUE(test::waitUntil([&] { return presentToday() == 1; }));
    EXPECT_EQ(morningsOfMonth(), 1);

    // Not today's date, so present stays 1 and the write shows in the month's mornings, which go
    // from 1 to 2.
    data.mark(an, "2024-05-30", "M"); // attendance_logs
    EXPECT_TRUE(test::waitUntil([&] { return morningsOfMonth() == 2; }));
    data.addWorker("Bình", 1); // workers
    EXPECT_TRUE(test::waitUntil([&] { return provider.value()->at(data.siteId).active == 2; }));

    // Midnight: a new month, nothing marked in it yet.
    now = QDateTime(QDate(2024, 6, 1), QTime(0, 0, 1));
    today.invalidate();
    EXPECT_EQ(provider.status(), db::LoadStatus::Loading);
    EXPECT_TRUE(test::waitUntil([&] { return presentToday() == 0; }));
    EXPECT_EQ(morningsOfMonth(), 0);
    EXPECT_FALSE(provider.value()->at(data.siteId).marked);
}
