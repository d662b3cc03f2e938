/*
 * Pins the rules that turn site and worker forms into row values, and what saving and deleting
 * then do to the database. The text, phone and row rules are called directly, without a database.
 * The SaveAndDelete tests each open a temporary one filled with sample rows, and the literal ids
 * in them refer to those rows. Refusals arrive as UserFacingError, and failure() turns them into
 * the message to compare.
 */
#include "../db/fixtures.h"
#include "base/errors.h"
#include "db/stores.h"
#include "domain/sites/site_rules.h"
#include "domain/workers/worker_rules.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dx;
using test::await;

namespace {
// Gives the message of the UserFacingError that f throws, or an empty text when f returns
// normally, so a refusal that did not happen fails the comparison as well. Other exceptions pass
// through and fail the test.
QString failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const base::UserFacingError& e) {
        return e.message();
    }
    return {};
}
} // namespace

TEST(WeightText, AcceptedAndRefused) {
    // The comma is a decimal sign like the dot, not a thousands separator: "100,000" is 100, while
    // "100,001" lies just above the top of the range. Three decimals pass and four do not, a digit
    // must stand before the sign, and a leading plus or an exponent is refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0", 0.0},     {"0,5", 0.5},    {"0.5", 0.5},  {"1.25", 1.25},  {"100", 100.0}, {"100,000", 100.0},
        {" 2,5 ", 2.5}, {"100,001", {}}, {"100,5", {}}, {"1000", {}},    {"0,3333", {}}, {"-1", {}},
        {"", {}},       {",5", {}},      {"1e2", {}},   {"1.000,5", {}}, {"+1", {}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(sites::weightFromText(QString::fromUtf8(text)), expected);
    }
}

TEST(SiteRowRule, TrimsAndRefuses) {
    const auto values = sites::siteRowRule({"  Nhà kho  ", "   ", "ACTIVE", {0.5, 0.5, 0.5, 1.5}});
    EXPECT_EQ(values.value("name").toString(), "Nhà kho");
    // A blank location is present with a null value, which differs from being left out as
    // createdAt is. Leaving createdAt out goes with the edit test below, where the stored time
    // survives.
    EXPECT_TRUE(values.isGiven("location"));
    EXPECT_TRUE(values.value("location").isNull());
    EXPECT_FALSE(values.isGiven("createdAt"));

    const QString message = "Tên dự án, trạng thái hoặc hệ số không hợp lệ.";
    // One fault in each: blank name, unknown status, a factor below 0, one above 100, and NaN. NaN
    // compares false with both bounds, so a test written as "below 0 or above 100" would let it
    // through.
    const sites::SiteFormInput bad[] = {
        {"   ", "", "ACTIVE", {0.5, 0.5, 0.5, 1.5}},        {"A", "", "DONE", {0.5, 0.5, 0.5, 1.5}},
        {"A", "", "ACTIVE", {0.5, -0.1, 0.5, 1.5}},         {"A", "", "ACTIVE", {0.5, 0.5, 0.5, 100.5}},
        {"A", "", "ACTIVE", {0.5, 0.5, std::nan(""), 1.5}},
    };
    for (const auto& input : bad)
        EXPECT_EQ(failure([&] { sites::siteRowRule(input); }), message);
}

TEST(PhoneRule, AcceptedAndRefused) {
    // Blank passes because the phone is optional. Otherwise the digits are what is counted: the
    // seven of "0901 234" are too few, eight pass and sixteen are too many. A plus may stand once,
    // in front.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"   ", true},
        {"(090) 123-4567", true},
        {"0901.234.567", true},
        {"+84901234567", true},
        {"0901 234", false},
        {"12345678", true},
        {"1234567890123456", false},
        {"09a1234567", false},
        {"++84901234567", false},
        {"84+901234567", false},
    };
    for (const auto& [text, accepted] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(workers::phoneAccepted(QString::fromUtf8(text)), accepted);
    }
}

TEST(WorkerRowRule, ValuesAndRefusals) {
    // The second argument is the site, which ends up in projectId. A blank role is replaced by a
    // default, while the phone keeps its typed punctuation and loses just the outer spaces.
    const auto v = workers::workerRowRule({" Dũng ", "  ", " (090) 123-4567 ", 450000, true}, 3);
    EXPECT_EQ(v.value("fullName").toString(), "Dũng");
    EXPECT_EQ(v.value("role").toString(), "Công nhân");
    EXPECT_EQ(v.value("phone").toString(), "(090) 123-4567");
    EXPECT_EQ(v.value("projectId").toLongLong(), 3);
    EXPECT_TRUE(workers::workerRowRule({"An", "", "", 0, false}, 3).value("phone").isNull());

    const QString message = "Thông tin nhân công không hợp lệ.";
    const workers::WorkerFormInput bad[] = {
        {"  ", "", "", 1, true},
        {QString(101, 'a'), "", "", 1, true},
        {"An", "", "", 1.5, true},
        {"An", "", "", -1, true},
        {"An", "", "", 1e12, true},
        {"An", QString(81, 'r'), "", 1, true},
        {"An", "", "0901 234", 1, true},
        // 25 units as typed, though the digits alone would pass.
        {"An", "", QStringLiteral("0901234567") + QString(14, ' ') + "1", 1, true},
    };
    for (const auto& input : bad) {
        // The name is cut to ten characters so that the case of 101 letters keeps the trace short.
        SCOPED_TRACE(input.name.left(10).toStdString() + " / " + input.phone.toStdString());
        EXPECT_EQ(failure([&] { workers::workerRowRule(input, 1); }), message);
    }
}

class SaveAndDelete : public ::testing::Test {
protected:
    void SetUp() override {
        await(database.transaction([](db::Connection& c) { test::addSampleRows(c); }));
    }
    // The query must give at least one row with a number in its first column, as count(*) does
    // even over an empty table.
    qint64 count(const QString& sql) { return await(database.query(sql)).at(0).at(0).toLongLong(); }
    test::TempDatabase file;
    // Declared after file, because it is built from the file's path and, members being destroyed
    // in reverse order, is closed before the file goes.
    db::Database database{file.path()};
};

TEST_F(SaveAndDelete, SiteCreatedWithTheDefaultsAndEdited) {
    // Without an id the save inserts and returns the new id. With one, as further down, it edits
    // that record and returns the same id.
    const qint64 id = await(sites::saveSite(database, {"Biệt thự", " ", "ACTIVE", {0.5, 0.5, 0.5, 1.5}}, std::nullopt));
    const auto site = db::SiteRecord::fromRow(await(database.query("SELECT * FROM projects WHERE id = ?", {id})).at(0));
    EXPECT_EQ(site.status, "ACTIVE");
    EXPECT_FALSE(site.location.has_value());
    EXPECT_EQ(site.eveningMultiplier, 1.5);

    EXPECT_EQ(await(sites::saveSite(database, {"Biệt thự", "Quận 2", "COMPLETED", {1, 1, 1, 2}}, id)), id);
    const auto edited =
        db::SiteRecord::fromRow(await(database.query("SELECT * FROM projects WHERE id = ?", {id})).at(0));
    EXPECT_EQ(edited.location, QStringLiteral("Quận 2"));
    EXPECT_EQ(edited.createdAt, site.createdAt);
}

TEST_F(SaveAndDelete, EditingARecordDeletedMeanwhileSaysItIsGone) {
    const QString gone = "Bản ghi không còn tồn tại trong dự án này.";
    EXPECT_EQ(failure([&] { await(sites::saveSite(database, {"X", "", "ACTIVE", {0, 0, 0, 0}}, 99)); }), gone);
    EXPECT_EQ(failure([&] { await(workers::saveWorker(database, 1, {"X", "", "", 1, true}, 99)); }), gone);
    // A worker of another site is not this site's record.
    EXPECT_EQ(failure([&] { await(workers::saveWorker(database, 1, {"X", "", "", 1, true}, 3)); }), gone);
    EXPECT_EQ(failure([&] { await(workers::deleteWorker(database, 3, 1)); }), gone);
    EXPECT_EQ(failure([&] { await(sites::deleteSite(database, 99)); }), gone);
}

TEST_F(SaveAndDelete, RetiringAWorkerKeepsTheHistoryAndMovesThemDown) {
    await(workers::saveWorker(database, 1, {"An", "Thợ hồ", "", 300000, false}, 1));
    const auto list = await(database.run([](db::Connection& c) { return db::WorkersStore::ofSite(c, 1); }));
    EXPECT_EQ(list.back().fullName, "An");
    EXPECT_FALSE(list.back().isActive);
    // Retiring is an edit of the worker's row, so the attendance that refers to it stays. Deleting
    // him would take it along, as the next test shows.
    EXPECT_EQ(count("SELECT count(*) FROM attendance_logs WHERE worker_id = 1"), 1);
}

TEST_F(SaveAndDelete, DeletingCascades) {
    await(workers::deleteWorker(database, 1, 1));
    EXPECT_EQ(count("SELECT count(*) FROM attendance_logs WHERE worker_id = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM adjustments WHERE worker_id = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM attendance_logs WHERE worker_id = 2"), 1);

    await(sites::deleteSite(database, 1));
    EXPECT_EQ(count("SELECT count(*) FROM workers WHERE project_id = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM attendance_logs"), 0);
    // The worker left belongs to another site, since the count for project 1 is already zero.
    EXPECT_EQ(count("SELECT count(*) FROM workers"), 1);
}

TEST_F(SaveAndDelete, NamesBeginningWithDStrokeComeAfterZ) {
    // Added out of order, so insertion order cannot pass. Chi is already among the sample rows.
    // Folding Đ to D when sorting would put Đạt between Chi and Zin.
    for (const char* name : {"Đạt", "Zin", "Anh", "Bảo"})
        await(workers::saveWorker(database, 2, {QString::fromUtf8(name), "", "", 1, true}, std::nullopt));
    QStringList names;
    for (const auto& w : await(database.run([](db::Connection& c) { return db::WorkersStore::ofSite(c, 2); })))
        names << w.fullName;
    EXPECT_EQ(names, (QStringList{"Anh", "Bảo", "Chi", "Zin", "Đạt"}));
}
