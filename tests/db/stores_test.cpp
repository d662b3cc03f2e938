/*
 * Exercises the stores through a Database whose calls give results that the tests wait for with
 * await. Writes go in through a store or plain SQL and are then seen either by a direct query or
 * by a watched list that refreshes itself when its table changes. All store tests start from the
 * same sample rows, and several of the expected ids follow from them. The last test covers the row
 * count rule and needs no database.
 */
#include "base/errors.h"
#include "db/stores.h"
#include "db/write_rules.h"
#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::db;
using test::await;

namespace {

class StoresTest : public ::testing::Test {
protected:
    // Waits for the transaction to finish, so a test body never starts on half-filled tables.
    void SetUp() override {
        await(database.transaction([](Connection& c) { test::addSampleRows(c); }));
    }
    // Sorted by worker, so index 0 is worker 1 and index 1 is worker 2 whatever order they were
    // saved in. The date keeps the sample mark of 2025-03-05 out of the result.
    Rows marks() {
        return await(database.query("SELECT id, worker_id, morning, afternoon, evening, note FROM attendance_logs "
                                    "WHERE work_date = '2025-03-06' ORDER BY worker_id"));
    }
    test::TempDatabase file;
    // Comes after the file, whose path it needs when it is built and which must outlive it.
    Database database{file.path()};
};

} // namespace

TEST_F(StoresTest, SavingADayTwiceKeepsOneRowPerWorkerWithItsFirstId) {
    AttendanceStore store(database);
    const QDate day(2025, 3, 6);
    await(store.upsertDay(1, day, {{1, {true, false, false, std::nullopt}}, {2, {true, true, false, std::nullopt}}}));
    const auto first = marks();
    ASSERT_EQ(first.size(), 2u);

    // The second save lists the workers in reverse order with other marks. Equal ids afterwards
    // prove that the existing rows were updated; deleting and inserting again would have given new
    // ids.
    await(store.upsertDay(
        1, day, {{2, {false, false, true, QStringLiteral(" về sớm ")}}, {1, {false, false, false, std::nullopt}}}));
    const auto second = marks();
    ASSERT_EQ(second.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(second[i].value("id"), first[i].value("id"));
    // A day saved as absent is still written.
    EXPECT_EQ(second[0].value("morning").toInt() + second[0].value("afternoon").toInt() +
                  second[0].value("evening").toInt(),
              0);
    EXPECT_EQ(second[1].value("evening").toInt(), 1);
    EXPECT_EQ(second[1].value("note").toString(), "về sớm");
}

TEST_F(StoresTest, NotesAreTrimmedOrStoredAsNull) {
    AttendanceStore store(database);
    await(store.upsertDay(1, QDate(2025, 3, 6),
                          {{1, {true, false, false, QStringLiteral("  ")}}, {2, {true, false, false, QString()}}}));
    // One note holds only spaces, the other is present but a null string; both must end up as NULL
    // in the table.
    const auto rows = marks();
    EXPECT_TRUE(rows[0].value("note").isNull());
    EXPECT_TRUE(rows[1].value("note").isNull());
}

TEST_F(StoresTest, ADayWithABadMarkWritesNothing) {
    AttendanceStore store(database);
    // Worker 3 belongs to site 2: the composite key refuses it, and worker 1's row goes with it.
    EXPECT_THROW(
        await(store.upsertDay(1, QDate(2025, 3, 6), {{1, {true, false, false, {}}}, {3, {true, false, false, {}}}})),
        SqlError);
    EXPECT_TRUE(marks().empty());
}

TEST_F(StoresTest, WatchedListsFollowWritesInTheirOrder) {
    SitesStore sites(database);
    WorkersStore workers(database);
    std::unique_ptr<Watched<std::vector<SiteRecord>>> siteList(sites.watchAll());
    std::unique_ptr<Watched<std::vector<WorkerRecord>>> crew(workers.watchOfSite(1));
    // value() is null until the first result has arrived, so both lists are awaited before being
    // dereferenced.
    ASSERT_TRUE(test::waitUntil([&] { return siteList->value() && crew->value(); }));
    EXPECT_EQ(siteList->value()->front().name, "Cầu cảng");

    await(database.execute(
        "INSERT INTO workers (project_id, full_name, daily_rate, is_active) VALUES (1, 'Anh', 1, 0), (1, 'Ba', 1, 1)"));
    // Two sample workers plus two new ones. The list still holds the old two right after the
    // insert, so the size tells when the refresh has come.
    ASSERT_TRUE(test::waitUntil([&] { return crew->value()->size() == 4; }));
    QStringList names;
    for (const auto& w : *crew->value())
        names << w.fullName;
    // Active first, then byte-wise by name: "B" sorts before "Bình".
    EXPECT_EQ(names, (QStringList{"An", "Ba", "Bình", "Anh"}));
}

TEST_F(StoresTest, MoneyItemsOfASiteNewestFirst) {
    // The sample item has id 1 and date 2025-03-05, so the new rows get ids 2, 3 and 4. Item 2 is
    // the newest, items 3 and 1 share a date and the higher id comes first, and item 4 belongs to
    // site 2: the result is 2, 3, 1.
    await(database.execute("INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES "
                           "(1, 2, '2025-03-07', 'BONUS', 100000), (1, 1, '2025-03-05', 'BONUS', 200000), "
                           "(2, 3, '2025-03-09', 'ADVANCE', 50000)"));
    const auto items = await(database.run([](Connection& c) { return MoneyItemsStore::ofSite(c, 1); }));
    std::vector<qint64> ids;
    for (const auto& i : items)
        ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<qint64>{2, 3, 1}));
}

TEST_F(StoresTest, DeleteRoutineAnnouncesOnlyWhenItRemovedRows) {
    std::unique_ptr<Watched<Rows>> items(database.watchQuery("SELECT id FROM adjustments", {}, {"adjustments"}));
    int updates = 0;
    QObject::connect(items.get(), &WatchedQuery::changed, [&] { ++updates; });
    // The first result counts as one update, so the later comparisons start from 1.
    ASSERT_TRUE(test::waitUntil([&] { return updates == 1; }));

    // The pair {1, 2} matches no item, whereas {1, 1} below matches the sample one.
    EXPECT_EQ(await(deleteRows(database, "adjustments", MoneyItemsStore::kOneItemFilter, {1, 2})), 0);
    // Gives a wrongly sent update time to arrive; otherwise the next check could pass merely by
    // being early.
    test::settle();
    EXPECT_EQ(updates, 1);

    EXPECT_EQ(await(deleteRows(database, "adjustments", MoneyItemsStore::kOneItemFilter, {1, 1})), 1);
    EXPECT_TRUE(test::waitUntil([&] { return updates == 2; }));
    EXPECT_TRUE(items->value()->empty());
}

TEST(WriteRules, ExactlyOneRow) {
    EXPECT_NO_THROW(requireExactlyOneRow(1));
    // Both too few and too many rows give the same error. ADD_FAILURE doesn't leave the test, so 2
    // is still tried when 0 wasn't refused.
    for (const qint64 n : {0, 2}) {
        try {
            requireExactlyOneRow(n);
            ADD_FAILURE() << n;
        } catch (const base::StateError& e) {
            EXPECT_EQ(e.message(), "Bản ghi không còn tồn tại trong dự án này.");
        }
    }
}
