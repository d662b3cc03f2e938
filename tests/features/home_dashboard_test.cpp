/*
 * Checks the home dashboard on two levels. The first tests call free functions on hand-built site
 * records and month summaries, so filtering, ranking, rounding and the company totals are pinned
 * without a database. The later ones run the dashboard model over a temporary database and a fixed
 * clock. The model gets its data through the application context that the fixture installs, so the
 * context has to be in place before a model is built. Loading is asynchronous, which is why these
 * tests wait for a status or a value before they read the cards.
 */
#include "domain/payroll/wage.h"
#include "features/home/home_dashboard.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dx;
using test::await;

namespace {

db::SiteRecord site(qint64 id, const char* name, const char* status = "ACTIVE",
                    std::optional<QString> location = std::nullopt) {
    // Fields not set here keep the record's defaults, among them the evening multiplier, which one
    // test sets by hand.
    db::SiteRecord s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.status = QString::fromLatin1(status);
    s.location = std::move(location);
    return s;
}

payroll::SiteMonthSummary summary(qint64 active, qint64 present, bool marked, QStringList names = {},
                                  std::vector<payroll::WorkerMonthTotals> totals = {}) {
    // The braces fill the summary by position, so the parameters must follow its field order. Each
    // entry of totals is a worker's morning, afternoon and evening shift counts, then the daily
    // rate.
    return {active, present, marked, std::move(names), std::move(totals)};
}

// Takes the ids of the first count sites. at() throws when count runs past the list, so a wrong
// shown figure fails the test instead of reading beyond the end.
std::vector<qint64> ids(const std::vector<db::SiteRecord>& sites, std::size_t count) {
    std::vector<qint64> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(sites.at(i).id);
    return out;
}

// Five sites in the list order of the sites query (status, then newest first).
const std::vector<db::SiteRecord> kFive = {
    site(5, "Kho Sóng Thần"), site(2, "Nhà xưởng Tân Tạo", "ACTIVE", QStringLiteral("Bình Tân")),
    site(4, "Xưởng gỗ", "COMPLETED"), site(3, "Cầu cảng Cát Lái", "PREPARING"),
    site(1, "Biệt thự An Phú", "PREPARING", QStringLiteral("Thảo Điền, Thủ Đức"))};

// Workers' folded names as the site month summary holds them.
const payroll::SiteMonthSummaries kNames = {{3, summary(1, 0, false, {QStringLiteral("nguyen van dung")})},
                                            {4, summary(0, 0, false, {QStringLiteral("bui thu hong")})}};

} // namespace

// The expected order 5, 2, 3, 1, 4 differs from the input's 5, 2, 4, 3, 1: active sites come
// first, then preparing, then completed, and the input order is kept inside each group.
TEST(DashboardSites, WhichAreShownAndInWhatOrder) {
    // matches is the whole ordered list, while shown is how many of them get a card: at most three
    // without a search, all of them with a search or with showAll.
    struct Case {
        const char* tag;
        std::optional<qint64> current;
        const char* search;
        bool showAll;
        std::vector<qint64> matches;
        std::size_t shown;
    };
    // The search "A" drops site 4 because neither its folded name nor its worker "bui thu hong"
    // holds an a. "an phu thao" runs from the end of site 1's name into the start of its location.
    const Case cases[] = {
        {"no search shows the first three", std::nullopt, "", false, {5, 2, 3, 1, 4}, 3},
        {"show all", std::nullopt, "", true, {5, 2, 3, 1, 4}, 5},
        {"spaces only are no search", std::nullopt, "   ", false, {5, 2, 3, 1, 4}, 3},
        {"a search shows every match", std::nullopt, "A", false, {5, 2, 3, 1}, 4},
        {"by location, folded", std::nullopt, "thao dien", false, {1}, 1},
        {"name and location read as one text", std::nullopt, "an phu thao", false, {1}, 1},
        {"by an unaccented worker name", std::nullopt, "Nguyen Van Dung", false, {3}, 1},
        {"an inactive worker's name counts too", std::nullopt, "HONG", false, {4}, 1},
        {"nothing matches", std::nullopt, "xyz", false, {}, 0},
        {"the current site first, even completed", 4, "", false, {4, 5, 2, 3, 1}, 3},
        {"the current site first among matches", 1, "a", false, {1, 5, 2, 3}, 4},
        {"a stale current id changes nothing", 99, "", false, {5, 2, 3, 1, 4}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto got = home::selectSites(kFive, kNames, c.current, QString::fromUtf8(c.search), c.showAll);
        EXPECT_EQ(ids(got.matches, got.matches.size()), c.matches);
        EXPECT_EQ(got.shown, c.shown);
    }
}

TEST(DashboardSites, AStatusOutsideTheThreeRanksFirst) {
    const std::vector<db::SiteRecord> sites = {site(1, "A", "COMPLETED"), site(2, "B", "PREPARING"),
                                               site(3, "C", "ARCHIVED"), site(4, "D", "ACTIVE")};
    // A status without a rank of its own goes ahead of ACTIVE rather than dropping out, so site 3
    // leads. Taking the ids up to shown also proves that showAll covers all four sites.
    const auto got = home::selectSites(sites, {}, std::nullopt, {}, true);
    EXPECT_EQ(ids(got.matches, got.shown), (std::vector<qint64>{3, 4, 2, 1}));
    // The badge of such a status falls back to the raw text, while a known one gets its Vietnamese
    // label.
    EXPECT_EQ(home::statusBadge("ARCHIVED").label, "ARCHIVED");
    EXPECT_EQ(home::statusBadge("PREPARING").label, "Chuẩn bị");
}

TEST(DashboardSites, PresenceRoundsHalvesAwayFromZero) {
    // The columns are present, active, percent and fraction. 1 of 8 is 12.5 % and 1 of 200 is 0.5
    // %; rounding halves to even would give 12 and 0 instead of 13 and 1. A site with no active
    // workers gives 0, not a division by zero.
    const std::tuple<qint64, qint64, int, double> cases[] = {
        {3, 4, 75, 0.75},  {4, 4, 100, 1.0},    {0, 0, 0, 0.0},      {0, 3, 0, 0.0},
        {1, 8, 13, 0.125}, {1, 3, 33, 1.0 / 3}, {2, 3, 67, 2.0 / 3}, {1, 200, 1, 0.005},
    };
    for (const auto& [present, active, percent, fraction] : cases) {
        SCOPED_TRACE(testing::Message() << present << "/" << active);
        EXPECT_EQ(home::presencePercent(present, active), percent);
        EXPECT_DOUBLE_EQ(home::presenceFraction(present, active), fraction);
    }
}

TEST(DashboardFigures, CountWorkersMarkedSitesAndTheWageFund) {
    auto evening = site(2, "B");
    // A regular shift is half a unit and an evening one is half a unit times this multiplier, so
    // the two evening shifts on site 2 make 2 × 0.5 × 2 = 2 units, or 200,000.
    evening.eveningMultiplier = 2;
    const std::vector<db::SiteRecord> sites = {site(1, "A"), evening};
    const payroll::SiteMonthSummaries map = {
        // 1.5 units at 333,333 and an inactive worker's 1 unit at 300,000.
        {1, summary(2, 1, true, {}, {{2, 1, 0, 333333}, {1, 1, 0, 300000}})},
        // An inactive worker alone marked today: the site counts as marked.
        {2, summary(0, 0, true, {}, {{0, 0, 2, 100000}})},
        // A summary of a site no longer listed counts its workers but adds no pay.
        {7, summary(3, 0, false, {}, {{10, 10, 10, 500000}})},
    };
    const auto f = home::companyFigures(sites, map);
    // Adds up the active counts, 2 + 0 + 3. The inactive workers whose pay is in the fund are not
    // among them.
    EXPECT_EQ(f.workers, 5);
    EXPECT_EQ(f.sitesMarkedToday, 2);
    ASSERT_TRUE(f.wageFund);
    // 1.5 × 333,333 is 499,999.5, and the half is rounded up to give the first 500,000.
    EXPECT_EQ(*f.wageFund, 500000 + 300000 + 200000);
}

TEST(DashboardFigures, AFundBeyondTheRangeReportsTheOverflow) {
    // Each worker's pay fits; the sum of two of them does not.
    const double huge = double(std::numeric_limits<qint64>::max() / 2);
    // Two morning shifts make one unit, so each worker earns 2^62, which fits a signed 64-bit
    // integer. Together they reach 2^63, one more than its maximum.
    const payroll::SiteMonthSummaries map = {{1, summary(1, 0, false, {}, {{2, 0, 0, huge}, {2, 0, 0, huge}})}};
    const auto f = home::companyFigures({site(1, "A")}, map);
    // The fund stays empty and the error text says why, but the worker count is still delivered.
    EXPECT_FALSE(f.wageFund);
    EXPECT_EQ(f.fundError, QString::fromUtf8(payroll::kAmountTooLargeMessage));
    EXPECT_EQ(f.workers, 1);
}

namespace {

// The model over a real context: today is 10/03/2025.
class DashboardModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because the tests build their models without arguments, and the models reach
        // the database through this instance.
        ui::AppContext::setInstance(&context);
        await(context.database().execute(
            "INSERT INTO projects (id, name, status) VALUES (1, 'Nhà kho', 'ACTIVE'), (2, 'Cầu cảng', 'COMPLETED'), "
            "(3, 'Trống', 'PREPARING')"));
        await(context.database().execute(
            "INSERT INTO workers (id, project_id, full_name, daily_rate, is_active) VALUES "
            "(1, 1, 'An', 300000, 1), (2, 1, 'Bình', 300000, 1), (3, 1, 'Chi', 300000, 1), (4, 1, 'Dũng', 300000, 1), "
            "(5, 2, 'Lan', 400000, 0), (6, 2, 'Minh', 400000, 1)"));
        // These rows probe the edges: a row without any shift for Dũng, one today for the inactive
        // Lan, one on the last day of March and one on the last day of February. All of March
        // counts for the month, even days after today.
        await(context.database().execute(
            "INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening) VALUES "
            "(1, 1, '2025-03-10', 1, 1, 0), (1, 2, '2025-03-10', 1, 0, 0), (1, 3, '2025-03-10', 0, 0, 1), "
            "(1, 4, '2025-03-10', 0, 0, 0), (2, 5, '2025-03-10', 1, 1, 1), (2, 5, '2025-03-31', 1, 1, 0), "
            "(2, 6, '2025-02-28', 1, 1, 1)"));
    }
    // Runs before the context member is destroyed, so the global pointer does not outlive it.
    void TearDown() override { ui::AppContext::setInstance(nullptr); }

    static bool ready(const home::HomeDashboardModel& m) { return m.status() == db::LoadStatus::Ready; }
    // A role of the card of the site, or an invalid value when it is not shown.
    static QVariant cardValue(const home::HomeDashboardModel& m, qint64 siteId, int role) {
        for (int i = 0; i < m.rowCount(); ++i) {
            if (m.data(m.index(i), home::HomeDashboardModel::IdRole).toLongLong() == siteId)
                return m.data(m.index(i), role);
        }
        // An invalid QVariant converts to 0, so a check for 0 proves something only once the card
        // is known to be shown.
        return {};
    }

    // Declared before the context, which takes its paths from it while being built and is
    // destroyed ahead of it.
    test::TempDatabase file;
    ui::AppContext context{{std::make_shared<platform::FilePreferencesStore>(file.dir() + "/prefs.json"),
                            std::nullopt,
                            file.path(),
                            [] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); },
                            {},
                            {}}};
};

} // namespace

TEST_F(DashboardModelTest, CardsAndFiguresFromTheLiveProviders) {
    using M = home::HomeDashboardModel;
    M model;
    ASSERT_TRUE(test::waitUntil([&] { return ready(model); }));
    EXPECT_EQ(model.siteCount(), 3);
    // All three sites fit, so there is nothing for the toggle to reveal. This also gives the
    // checks for 0 below their meaning, as no card is missing.
    EXPECT_EQ(model.count(), 3);
    EXPECT_FALSE(model.toggleShown());
    EXPECT_EQ(model.month(), 3);
    // Site 1: four active, three with a shift today (Dũng's row has none).
    EXPECT_EQ(cardValue(model, 1, M::ActiveRole).toLongLong(), 4);
    EXPECT_EQ(cardValue(model, 1, M::PresentRole).toLongLong(), 3);
    EXPECT_EQ(cardValue(model, 1, M::PercentRole).toInt(), 75);
    // Nothing has been selected yet, so site 1 is current by default.
    EXPECT_TRUE(cardValue(model, 1, M::CurrentRole).toBool());
    // Site 2: only the inactive Lan has a row today; site 3 has no workers.
    EXPECT_EQ(cardValue(model, 2, M::PresentRole).toLongLong(), 0);
    EXPECT_EQ(cardValue(model, 2, M::PercentRole).toInt(), 0);
    EXPECT_EQ(cardValue(model, 3, M::ActiveRole).toLongLong(), 0);
    EXPECT_EQ(cardValue(model, 3, M::StatusLabelRole).toString(), "Chuẩn bị");
    // Four active workers on site 1 and Minh on site 2; Lan is inactive and does not count.
    EXPECT_EQ(model.workerCount(), 5);
    EXPECT_EQ(model.sitesMarkedToday(), 2);
    // 1 + 0.5 + 0.75 + 0 units at 300,000 on site 1; Lan's 1.75 + 1 units at
    // 400,000 on site 2 though she has left; Minh's February does not count.
    EXPECT_EQ(model.wageFundText(), "1.775.000đ");

    // A new mark shows without any action on the dashboard.
    await(context.database().execute(
        "UPDATE attendance_logs SET morning = 1 WHERE worker_id = 4 AND work_date = '2025-03-10'"));
    // Dũng's new morning makes it 4 of 4. It also adds half a unit, 150,000, which takes the fund
    // from 1,775,000 to 1,925,000.
    ASSERT_TRUE(test::waitUntil([&] { return cardValue(model, 1, M::PercentRole).toInt() == 100; }));
    EXPECT_DOUBLE_EQ(cardValue(model, 1, M::FractionRole).toDouble(), 1.0);
    EXPECT_EQ(model.wageFundText(), "1.925.000đ");

    // Selecting the completed site puts it first.
    context.sitesState()->select(std::optional<qint64>(2));
    // Read without a wait, so the reordering must be done when select returns. As a completed
    // site, 2 would otherwise come last.
    EXPECT_EQ(model.data(model.index(0), M::IdRole).toLongLong(), 2);
    EXPECT_TRUE(model.data(model.index(0), M::CurrentRole).toBool());
}

TEST_F(DashboardModelTest, SearchKeepsTheToggleForTheUnsearchedList) {
    await(context.database().execute("INSERT INTO projects (name) VALUES ('Kho 4'), ('Kho 5')"));
    home::HomeDashboardModel model;
    ASSERT_TRUE(test::waitUntil([&] { return ready(model) && model.siteCount() == 5; }));
    EXPECT_EQ(model.count(), 3);
    EXPECT_TRUE(model.toggleShown());
    model.setShowAll(true);
    EXPECT_EQ(model.count(), 5);
    model.setShowAll(false);
    model.setSearchText("kho");
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.matchCount(), 3);
    // Five sites are more than the three cards shown by default, but a search already shows every
    // match, so the toggle has no use.
    EXPECT_FALSE(model.toggleShown());
    // The spaces are trimmed and the accents folded, so this finds the worker Dũng and through him
    // site 1.
    model.setSearchText("  DUNG ");
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.data(model.index(0), home::HomeDashboardModel::IdRole).toLongLong(), 1);
}

TEST_F(DashboardModelTest, AFailedSummaryShowsItsErrorUntilTheRetryReadsAgain) {
    home::HomeDashboardModel model;
    ASSERT_TRUE(test::waitUntil([&] { return ready(model); }));
    // A temporary table of the same name hides the real one from the summary's query.
    await(context.database().execute("CREATE TEMP TABLE workers (id INTEGER)"));
    // The model was Ready, so the retry is what makes it read again and meet the table that has
    // only an id column.
    model.retry();
    ASSERT_TRUE(test::waitUntil([&] { return model.status() == db::LoadStatus::Failed; }));
    EXPECT_FALSE(model.errorText().isEmpty());
    // Cards need the summary, so none is left, while the sites themselves are still counted.
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.siteCount(), 3);

    // The temp prefix names the hiding table, so the real one cannot be dropped by mistake.
    await(context.database().execute("DROP TABLE temp.workers"));
    model.retry();
    // Checked without a wait: retry has to leave the failed state at once, not when the new read
    // ends.
    EXPECT_EQ(model.status(), db::LoadStatus::Loading);
    ASSERT_TRUE(test::waitUntil([&] { return ready(model); }));
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.workerCount(), 5);
}
