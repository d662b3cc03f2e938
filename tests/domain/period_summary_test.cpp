/*
 * Checks how pay summaries are computed from stored rows, then how the providers keep them up to
 * date. The fixture's build runs buildPeriodSummary on a fresh temporary database that the test
 * has filled through PayrollDb. The provider tests load asynchronously instead: they write or
 * announce a table and wait until the new value or signal appears. Expected amounts come from
 * half-day units, with an evening worth 0.75.
 */
#include "domain/payroll/period_summary.h"
#include "ui/payroll_providers.h"

#include "base/errors.h"
#include "payroll_fixture.h"

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::payroll;

namespace {

const QString kNoteOnly = QStringLiteral("Mưa, nghỉ");

class PeriodSummaryTest : public ::testing::Test {
protected:
    PeriodSummary build(const QString& start, const QString& end) {
        const PeriodKey key{start, data.site(), end};
        // key is copied into the callback. A failure inside it comes out of await, which is what
        // the tests with expectFailure rely on.
        return test::await(data.database().run([key](db::Connection& c) { return buildPeriodSummary(c, key); }));
    }
    // The pointer leads into s.workers, so s must outlive it. It is null when nobody has that
    // name.
    static const WorkerPaySummary* find(const PeriodSummary& s, const QString& name) {
        for (const auto& w : s.workers)
            if (w.worker.fullName == name)
                return &w;
        return nullptr;
    }
    // GoogleTest makes a new fixture object for each test, so rows from one test do not reach
    // another.
    test::PayrollDb data;
};

} // namespace

TEST_F(PeriodSummaryTest, CountsUnitsPayAndMoneyPerWorker) {
    const qint64 an = data.addWorker("An", 300000);
    const qint64 binh = data.addWorker("Bình", 333333);
    data.addWorker("Cường", 400000, false);                    // inactive, nothing in the period
    const qint64 dung = data.addWorker("Dũng", 500000, false); // inactive with one money item
    data.mark(an, "2024-05-01", "MAE");
    data.mark(an, "2024-05-02", "MA");
    data.mark(binh, "2024-05-02", "M");
    data.mark(binh, "2024-05-03", "A");
    data.mark(an, "2024-04-30", "MAE");   // before the period
    data.mark(binh, "2024-06-01", "MAE"); // after it
    data.money(an, "2024-05-02", "ADVANCE", 200000.4);
    data.money(an, "2024-05-03", "ADVANCE", 100000.2);
    data.money(an, "2024-05-03", "BONUS", 50000.5);
    data.money(dung, "2024-05-31", "BONUS", 20000);
    data.money(an, "2024-06-01", "BONUS", 999999); // after the period

    const auto s = build("2024-05-01", "2024-05-31");
    EXPECT_EQ(s.start, "2024-05-01");
    EXPECT_EQ(s.end, "2024-05-31");
    EXPECT_EQ(s.site.id, data.siteId);
    // A date counts as marked once at least one worker has a row on it: 3 May comes from Bình
    // alone. Rows outside the period add no date.
    EXPECT_EQ(s.markedDates, QStringList({"2024-05-01", "2024-05-02", "2024-05-03"}));
    ASSERT_EQ(s.workers.size(), 3u);
    EXPECT_EQ(s.workers[0].worker.fullName, "An");
    EXPECT_EQ(s.workers[1].worker.fullName, QStringLiteral("Bình"));
    EXPECT_EQ(s.workers[2].worker.fullName, QStringLiteral("Dũng")); // inactive last

    const auto& a = s.workers[0];
    EXPECT_EQ(a.marks.size(), 2);
    EXPECT_TRUE(a.marks.value("2024-05-01").evening);
    // The absence is 3 May, which is marked but has no row for An.
    EXPECT_EQ(std::tie(a.morningCount, a.afternoonCount, a.eveningCount, a.absentDays),
              std::make_tuple(qint64(2), qint64(2), qint64(1), qint64(1)));
    // 1.75 for the full day and 1 for morning and afternoon; 2.75 x 300000 = 825000.
    EXPECT_EQ(a.units, 2.75);
    EXPECT_EQ(a.pay, 825000);
    // The sum is 300000.6. Rounding each item first would give 200000 + 100000 = 300000.
    EXPECT_EQ(a.advances, 300001); // summed, then rounded once
    EXPECT_EQ(a.bonuses, 50001);
    EXPECT_EQ(netPay(a), 825000 + 50001 - 300001);

    const auto& b = s.workers[1];
    EXPECT_EQ(b.absentDays, 1);
    EXPECT_EQ(b.units, 1.0);
    // Two halves on different days make one unit. Rounding each half of 166666.5 up would give
    // 333334.
    EXPECT_EQ(b.pay, 333333);

    const auto& d = s.workers[2];
    EXPECT_TRUE(d.marks.isEmpty());
    // Absent on the three dates that others marked, although no row is his own.
    EXPECT_EQ(d.absentDays, 3);
    EXPECT_EQ(d.pay, 0);
    EXPECT_EQ(d.bonuses, 20000);

    const auto totals = periodTotals(s);
    EXPECT_EQ(totals.pay, 825000 + 333333);
    EXPECT_EQ(totals.units, 3.75);
    EXPECT_EQ(totals.advances, 300001);
    EXPECT_EQ(totals.bonuses, 70001);
    // The nets are 575000, 333333 and 20000, together 928333.
    EXPECT_EQ(totals.netPay, netPay(a) + netPay(b) + netPay(d));
}

TEST_F(PeriodSummaryTest, ARowWithOnlyANoteMarksTheDateAndCountsAsAbsent) {
    const qint64 an = data.addWorker("An", 300000);
    const qint64 binh = data.addWorker("Bình", 300000);
    data.mark(an, "2024-05-01", "M");
    data.mark(binh, "2024-05-01", "M");
    data.mark(an, "2024-05-02", "", kNoteOnly);

    const auto s = build("2024-05-01", "2024-05-31");
    EXPECT_EQ(s.markedDates, QStringList({"2024-05-01", "2024-05-02"}));
    ASSERT_EQ(s.workers.size(), 2u);
    EXPECT_EQ(s.workers[0].absentDays, 1); // the owner of the row too
    EXPECT_EQ(s.workers[0].marks.value("2024-05-02").note, kNoteOnly);
    EXPECT_EQ(s.workers[1].absentDays, 1);
}

TEST_F(PeriodSummaryTest, InactiveWorkersStayOnlyWithRowsOrMoneyInThePeriod) {
    const struct {
        const char* label;
        bool active, marked, money;
        bool kept;
    } cases[] = {
        {"active, nothing", true, false, false, true},
        {"inactive, nothing", false, false, false, false},
        {"inactive, a row", false, true, false, true},
        {"inactive, a money item", false, false, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // The label doubles as the worker's name, so find can look each case up after the one
        // build below.
        const QString name = QString::fromUtf8(k.label);
        const qint64 id = data.addWorker(name, 300000, k.active);
        if (k.marked)
            data.mark(id, "2024-05-04", "", kNoteOnly);
        if (k.money)
            data.money(id, "2024-05-04", "BONUS", 1000);
        data.mark(id, "2024-04-04", "MAE"); // outside the period: never keeps anyone
    }
    const auto s = build("2024-05-01", "2024-05-31");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // Compares presence with the expected value, so a worker wrongly kept fails just like one
        // wrongly dropped.
        EXPECT_EQ(find(s, QString::fromUtf8(k.label)) != nullptr, k.kept);
    }
}

TEST_F(PeriodSummaryTest, APeriodWithoutMarkedDatesStillCountsMoney) {
    const qint64 an = data.addWorker("An", 300000);
    data.money(an, "2024-05-10", "ADVANCE", 150000);
    const auto s = build("2024-05-01", "2024-05-31");
    EXPECT_TRUE(s.markedDates.isEmpty());
    ASSERT_EQ(s.workers.size(), 1u);
    // Absences are counted over marked dates, not calendar days, so a period without any has none.
    EXPECT_EQ(s.workers[0].absentDays, 0);
    EXPECT_EQ(s.workers[0].pay, 0);
    EXPECT_EQ(netPay(s.workers[0]), -150000);
}

TEST_F(PeriodSummaryTest, StartEqualToEndIsOneDayAndStartAfterEndFails) {
    const qint64 an = data.addWorker("An", 300000);
    data.mark(an, "2024-05-01", "MA");
    data.mark(an, "2024-05-02", "MA");
    const auto day = build("2024-05-02", "2024-05-02");
    // Both ends belong to the period, and the row of 1 May stays out.
    EXPECT_EQ(day.markedDates, QStringList({"2024-05-02"}));
    EXPECT_EQ(day.workers.at(0).pay, 300000);
    test::expectFailure([&] { build("2024-05-03", "2024-05-02"); },
                        "Ngày bắt đầu phải trước hoặc trùng ngày kết thúc.");
}

TEST_F(PeriodSummaryTest, AWageOverflowFailsTheWholeSummary) {
    data.addWorker("An", 300000);
    // Morning and afternoon make one unit, so the pay would be 1e19, beyond the largest signed
    // 64-bit integer, about 9.22e18. The other worker's ordinary rate does not save the summary.
    const qint64 rich = data.addWorker("Bình", 1e19);
    data.mark(rich, "2024-05-01", "MA");
    test::expectFailure([&] { build("2024-05-01", "2024-05-31"); }, "Số tiền vượt giới hạn. Hãy rút ngắn kỳ lương.");
}

TEST(WorkerPaySummary, MoneyItemsOfAnyOtherTypeCountAsBonuses) {
    db::SiteRecord site;
    db::WorkerRecord worker;
    worker.dailyRate = 300000;
    auto item = [](const char* type, double amount) {
        db::MoneyItem m;
        m.type = QString::fromLatin1(type);
        m.amount = amount;
        return m;
    };
    const auto s = workerPaySummary(
        site, worker, 0, {}, {item("ADVANCE", 100), item("BONUS", 10), item("ALLOWANCE", 20), item("advance", 5)});
    EXPECT_EQ(s.advances, 100);
    // 10 + 20 + 5: the type is compared with its case, so the lowercase advance is added as a
    // bonus.
    EXPECT_EQ(s.bonuses, 35);
}

TEST_F(PeriodSummaryTest, TheProviderRecomputesAfterWritesAndIsSharedByKey) {
    const qint64 an = data.addWorker("An", 300000);
    data.mark(an, "2024-05-01", "M");
    db::Database& database = data.database();
    attendance::TodayProvider today;
    ui::PayrollProviders providers(database, today);
    const PeriodKey key{"2024-05-01", data.site(), "2024-05-31"};

    auto summary = providers.periodSummary(key);
    // Equal keys give the same object while someone holds it; a different start date gives
    // another.
    EXPECT_EQ(providers.periodSummary(key), summary);
    EXPECT_NE(providers.periodSummary({"2024-05-02", key.site, "2024-05-31"}), summary);
    ASSERT_TRUE(test::waitUntil([&] { return summary->status() == db::LoadStatus::Ready; }));
    // One morning is half a unit: 0.5 x 300000.
    EXPECT_EQ(summary->value()->workers.at(0).pay, 150000);

    // Each of the four tables wakes it.
    data.mark(an, "2024-05-02", "MA");
    // The new row brings the units to 1.5, so 450000.
    EXPECT_TRUE(test::waitUntil([&] { return summary->value()->workers.at(0).pay == 450000; }));
    data.money(an, "2024-05-02", "BONUS", 7000);
    EXPECT_TRUE(test::waitUntil([&] { return summary->value()->workers.at(0).bonuses == 7000; }));
    test::await(database.execute("UPDATE workers SET daily_rate = 100000"));
    // 1.5 x 100000. This equals the first pay, but the wait for 450000 in between shows that it is
    // a new result.
    EXPECT_TRUE(test::waitUntil([&] { return summary->value()->workers.at(0).pay == 150000; }));

    // A start after the end is the provider's error.
    auto wrong = providers.periodSummary({"2024-06-01", key.site, "2024-05-31"});
    ASSERT_TRUE(test::waitUntil([&] { return wrong->status() == db::LoadStatus::Failed; }));
    EXPECT_EQ(wrong->errorText(), QStringLiteral("Ngày bắt đầu phải trước hoặc trùng ngày kết thúc."));

    // The last holder letting go drops the value.
    QPointer<QObject> watched(summary.get());
    // summary is the last owner, so the object must be deleted at once; the providers may not keep
    // it alive themselves.
    summary.reset();
    EXPECT_TRUE(watched.isNull());
}

TEST_F(PeriodSummaryTest, TheProviderSeesEveryTableChange) {
    // The four tables are the ones that invalidate; others do not.
    data.addWorker("An", 300000);
    // Declared before p, so the counter outlives the provider whose signal writes to it.
    int runs = 0;
    std::unique_ptr<PeriodSummaryProvider> p(
        watchPeriodSummary(data.database(), {"2024-05-01", data.site(), "2024-05-31"}));
    QObject::connect(p.get(), &db::WatchedQuery::changed, [&] { ++runs; });
    // The first load also emits changed, so it has to be counted before the tables are announced.
    ASSERT_TRUE(test::waitUntil([&] { return runs == 1; }));
    for (const char* table : {"projects", "workers", "attendance_logs", "adjustments"}) {
        SCOPED_TRACE(table);
        const int before = runs;
        // Announces the table without writing to it, which tests the wake-up apart from any change
        // in the data.
        data.database().announce({QString::fromLatin1(table)});
        EXPECT_TRUE(test::waitUntil([&] { return runs == before + 1; }));
    }
    const int before = runs;
    data.database().announce({QStringLiteral("dx_keys")});
    // Gives an unwanted recomputation time to show up before the count is compared.
    test::settle();
    EXPECT_EQ(runs, before);
    // Recomputes on request, with no table announced.
    p->invalidate();
    EXPECT_TRUE(test::waitUntil([&] { return runs == before + 1; }));
}

TEST(PayrollProviders, OneInstancePerContext) {
    // Declared before context, so the directory is removed after the context has been destroyed.
    QTemporaryDir dir;
    ui::AppContext context({nullptr, std::nullopt, dir.filePath("dorvanex.db"), {}});
    ui::PayrollProviders& providers = ui::PayrollProviders::of(context);
    EXPECT_EQ(&ui::PayrollProviders::of(context), &providers);
    // As a QObject child, the instance is deleted together with the context.
    EXPECT_EQ(providers.parent(), &context);
    auto month = providers.siteMonthSummary();
    EXPECT_EQ(providers.siteMonthSummary(), month);
    EXPECT_TRUE(test::waitUntil([&] { return month->status() == db::LoadStatus::Ready; }));
    // With no sites in the new database the summary still loads, to an empty value rather than a
    // failure.
    EXPECT_TRUE(month->value()->empty());
}
