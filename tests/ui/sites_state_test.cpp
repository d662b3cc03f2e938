/*
 * Tests the choice of the current site, first as a plain rule over a table of lists, then through
 * an AppContext on a temporary database. The database tests write a row and then wait for the live
 * value to change, because it loads and reloads on its own. No test asks for a refresh.
 */
#include "test_support.h"
#include "ui/app_context.h"
#include "ui/sites_state.h"

#include <gtest/gtest.h>

using namespace dx;

namespace {
db::SiteRecord site(qint64 id, const char* status) {
    db::SiteRecord s;
    s.id = id;
    s.name = QStringLiteral("S%1").arg(id);
    s.status = QString::fromLatin1(status);
    return s;
}
// In list order: status ascending, then id descending.
std::vector<db::SiteRecord> ordered(std::vector<db::SiteRecord> sites) {
    // Status is compared as text, so COMPLETED comes before PREPARING, and taking the first site
    // is not enough for the rule: the list 2, 6, 3 below has the completed 2 in front, yet 6 is
    // expected.
    std::sort(sites.begin(), sites.end(),
              [](const auto& a, const auto& b) { return a.status != b.status ? a.status < b.status : a.id > b.id; });
    return sites;
}
} // namespace

TEST(CurrentSiteRule, Table) {
    // Ordered, this gives 4, 1, 2, 3, so 4 is the newest active site.
    const auto mixed = ordered({site(1, "ACTIVE"), site(2, "COMPLETED"), site(3, "PREPARING"), site(4, "ACTIVE")});
    struct Case {
        const char* label;
        std::vector<db::SiteRecord> sites;
        std::optional<qint64> selected;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"no sites, something selected", {}, 3, std::nullopt},
        {"selected site exists", mixed, 2, 2},
        {"selected site deleted: newest active", mixed, 99, 4},
        {"nothing selected: newest active", mixed, std::nullopt, 4},
        {"no active: newest in preparation",
         ordered({site(2, "COMPLETED"), site(3, "PREPARING"), site(6, "PREPARING")}), std::nullopt, 6},
        {"only completed: newest completed", ordered({site(2, "COMPLETED"), site(5, "COMPLETED")}), 9, 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        const auto current = ui::currentSiteRule(k.sites, k.selected);
        // Reduced to the id, so that "no site" compares as nullopt.
        EXPECT_EQ(current ? std::optional<qint64>(current->id) : std::nullopt, k.expected);
    }
}

TEST(SitesState, SelectRemembersTheIdAndForgetsItForNone) {
    QTemporaryDir dir;
    // Shared with the context, so the test can read what select() stored.
    auto prefs = std::make_shared<platform::FilePreferencesStore>(dir.filePath("prefs.json"));
    ui::AppContext context({prefs, std::nullopt, dir.filePath("dorvanex.db"), {}});
    // No status is given, so both rows take the table's default, and the later row, id 2, is the
    // newest.
    test::await(context.database().execute("INSERT INTO projects (name) VALUES ('A'), ('B')"));
    auto* sites = context.sitesState();
    ASSERT_TRUE(test::waitUntil([&] { return sites->count() == 2; }));
    EXPECT_EQ(sites->current()->id, 2); // newest active

    sites->select(std::optional<qint64>(1));
    EXPECT_EQ(platform::readInteger(*prefs, "projectId"), 1);
    EXPECT_EQ(sites->current()->id, 1);

    sites->select(std::optional<qint64>());
    EXPECT_EQ(platform::readInteger(*prefs, "projectId"), std::nullopt);
    // readInteger also gives nullopt for a value it cannot read, so this checks that nothing is
    // stored under the key at all.
    EXPECT_FALSE(prefs->value("projectId").has_value());
    EXPECT_EQ(sites->current()->id, 2);
}

TEST(SitesState, FollowsWritesOfTheSitesTable) {
    QTemporaryDir dir;
    ui::AppContext context(
        {std::make_shared<platform::FilePreferencesStore>(dir.filePath("p.json")), 7, dir.filePath("dorvanex.db"), {}});
    auto* sites = context.sitesState();
    // The table is empty, so Ready is the sign that loading has ended; waiting for a count would
    // tell nothing.
    ASSERT_TRUE(test::waitUntil([&] { return sites->status() == db::LoadStatus::Ready; }));
    EXPECT_FALSE(sites->current().has_value());
    EXPECT_EQ(sites->selectedId(), 7); // a stale id is kept until the user selects
    test::await(context.database().execute("INSERT INTO projects (name, status) VALUES ('Xong', 'COMPLETED')"));
    ASSERT_TRUE(test::waitUntil([&] { return sites->current().has_value(); }));
    EXPECT_EQ(sites->current()->name, "Xong");
}

TEST(DayAttendance, OneLiveValuePerKeyWhileHeld) {
    QTemporaryDir dir;
    ui::AppContext context({std::make_shared<platform::FilePreferencesStore>(dir.filePath("p.json")),
                            std::nullopt,
                            dir.filePath("dorvanex.db"),
                            {}});
    test::await(context.database().execute("INSERT INTO projects (name) VALUES ('A')"));
    test::await(
        context.database().execute("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (1, 'An', 1)"));
    const attendance::DayKey key{QDate(2025, 3, 5), 1};
    auto first = context.dayAttendance(key);
    // The same object, not an equal one: holders of one key share a live value.
    EXPECT_EQ(first, context.dayAttendance(key));
    // Null means not loaded yet, while an empty list means loaded with no attendance; the worker's
    // row alone makes no entry.
    ASSERT_TRUE(test::waitUntil([&] { return first->value() != nullptr; }));
    EXPECT_TRUE(first->value()->empty());

    test::await(context.attendance().upsertDay(1, key.date, {{1, {true, false, false, {}}}}));
    ASSERT_TRUE(test::waitUntil([&] { return first->value()->size() == 1; }));
    EXPECT_TRUE(first->value()->front().morning);

    // A QPointer clears itself when its object is deleted, so it shows that the context kept no
    // owning reference of its own.
    QPointer<QObject> watched(first.get());
    first.reset();
    EXPECT_TRUE(watched.isNull()); // the last holder let go
}
