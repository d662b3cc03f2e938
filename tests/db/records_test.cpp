/*
 * Runs the record types against a real SQLite file, from values to write, through the insert and
 * update checks, to rows read back and turned into text or JSON. A write passes two gates: the
 * record check, which throws RecordCheckError before the table is touched, and the table's own
 * constraints, which raise SqlError. The tests keep the two apart by exception type, since their
 * limits differ. Each test gets its own database with an empty core schema, and those that need
 * rows with known ids add the sample rows first.
 */
#include "db/database.h"
#include "db/records.h"
#include "db/stores.h"
#include "fixtures.h"
#include "test_support.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::db;

namespace {

class RecordsTest : public ::testing::Test {
protected:
    // The tables have to exist before a test writes, and foreign key enforcement is a setting of
    // the connection in SQLite, not of the file. The cascade test and the case of a worker from
    // another site both depend on it being on.
    void SetUp() override {
        c = Connection::open(file.path());
        createCoreSchema(*c);
        c->execute("PRAGMA foreign_keys = ON");
    }
    // Declared before the connection because members are destroyed in reverse order: the
    // connection closes first, then the temporary file goes.
    test::TempDatabase file;
    std::unique_ptr<Connection> c;
};

// Gives the message of a failed record check, or a null string when the call went through. Other
// exceptions, SqlError among them, are not caught and fail the test. Qt compares a null and an
// empty string as equal, so comparing with QString() asks whether a message came back at all.
QString checkFailure(const std::function<void()>& f) {
    try {
        f();
    } catch (const RecordCheckError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST_F(RecordsTest, SiteWithOnlyANameGetsTheDefaults) {
    // The creation time is filled in by the table's default in whole seconds, so it can't be
    // predicted exactly. Reading the clock on both sides of the insert brackets it, and both
    // bounds are inclusive because all of this usually happens within one second.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const qint64 id = insertValues(*c, SiteValues().name("Nhà kho"));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const auto site = SiteRecord::fromRow(c->query("SELECT * FROM projects WHERE id = ?", {id}).at(0));
    EXPECT_EQ(site.morningWeight, 0.5);
    EXPECT_EQ(site.afternoonWeight, 0.5);
    EXPECT_EQ(site.eveningWeight, 0.5);
    EXPECT_EQ(site.eveningMultiplier, 1.5);
    EXPECT_EQ(site.status, "ACTIVE");
    EXPECT_FALSE(site.location.has_value());
    EXPECT_GE(site.createdAt.toSecsSinceEpoch(), before);
    EXPECT_LE(site.createdAt.toSecsSinceEpoch(), after);
}

TEST_F(RecordsTest, WorkerWithoutRoleAndActiveFlagIsAnActiveCongNhan) {
    const qint64 site = insertValues(*c, SiteValues().name("A"));
    // Role and active flag are left absent, not set to null, so the column defaults apply. The
    // daily rate has no default and must be given.
    const qint64 id = insertValues(*c, WorkerValues().projectId(site).fullName("An").dailyRate(300000.0));
    const auto w = WorkerRecord::fromRow(c->query("SELECT * FROM workers WHERE id = ?", {id}).at(0));
    EXPECT_EQ(w.role, "Công nhân");
    EXPECT_TRUE(w.isActive);
    EXPECT_FALSE(w.phone.has_value());
}

TEST_F(RecordsTest, RecordChecksTellEveryFailingFieldInColumnOrder) {
    struct Case {
        const char* label;
        std::function<void()> write;
        QString message;
    };
    // The expected messages take the middle part from text() itself, so this test fixes only the
    // frame and the list of failures. The form of text() is fixed by the test after this one.
    const QString sorry = QStringLiteral("Sorry, ");
    const QString because = QStringLiteral(" cannot be used for that because: \n");
    SiteValues empty;
    empty.name("");
    WorkerValues missing;
    // One set of values fails in three ways: projectId and dailyRate are never set, fullName is
    // one unit over 100, and role is given as null. A null role is refused although the column has
    // a default, because only an absent slot falls back to it.
    missing.fullName(QString(101, QLatin1Char('x'))).role(QVariant());
    SiteValues longLocation;
    longLocation.name(QString(100, QLatin1Char('n'))).location(QString(201, QLatin1Char('l')));
    const std::vector<Case> cases{
        {"empty name on insert", [&] { insertValues(*c, empty); },
         sorry + empty.text() + because + "• name: Must at least be 1 characters long.\n"},
        {"worker: missing, too long and null", [&] { insertValues(*c, missing); },
         sorry + missing.text() + because + "• projectId: This value was required, but isn't present\n" +
             "• fullName: Must at most be 100 characters long.\n" +
             "• role: This column is not nullable and doesn't have a default value. Null fields thus can't be "
             "inserted.\n" +
             "• dailyRate: This value was required, but isn't present\n"},
        {"location above 200", [&] { insertValues(*c, longLocation); },
         sorry + longLocation.text() + because + "• location: Must at most be 200 characters long.\n"},
        {"update of absent slots is not an insert",
         [&] {
             // projectId and dailyRate are absent here too, yet only fullName is reported, since
             // an update may leave out required columns. No worker with id 1 exists, which shows
             // that the values are checked regardless of whether a row matches.
             WorkerValues v;
             v.fullName("");
             updateValues(*c, v, "id = ?", {1});
         },
         sorry + WorkerValues().fullName("").text() + because + "• fullName: Must at least be 1 characters long.\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(checkFailure(k.write), k.message);
    }
    // The refused inserts must not have left a row behind.
    EXPECT_EQ(c->scalar("SELECT count(*) FROM projects").toInt(), 0);
}

TEST_F(RecordsTest, PartialValuesTextForm) {
    SiteValues v;
    // Covers the three states of a slot: given, given as null, and absent. Null prints as
    // Value(null) and absent as Value.absent(), and a whole number in a REAL column keeps its
    // decimal, so 1 prints as 1.0.
    v.name("Nhà kho").location(QVariant()).morningWeight(1.0).eveningMultiplier(1.25);
    EXPECT_EQ(v.text(), "ProjectsCompanion(id: Value.absent(), name: Value(Nhà kho), location: Value(null), "
                        "morningWeight: Value(1.0), afternoonWeight: Value.absent(), eveningWeight: Value.absent(), "
                        "eveningMultiplier: Value(1.25), status: Value.absent(), createdAt: Value.absent())");
}

TEST_F(RecordsTest, NameLengthIsCountedUntrimmedInCodeUnits) {
    // 100 code units pass the check; the table refuses a name of spaces only.
    EXPECT_NO_THROW(insertValues(*c, SiteValues().name(QString(100, QChar(0x1EA0)))));
    // One unit over the limit. The 100 characters accepted above take three bytes each in UTF-8,
    // so a count in bytes would have refused them.
    EXPECT_NE(checkFailure([&] { insertValues(*c, SiteValues().name(QString(101, QLatin1Char('a')))); }), QString());
    // Length 3 satisfies the record check, but the table counts after trimming: length(trim('
    // ')) is 0, outside 1 to 100. Hence SqlError here and not RecordCheckError.
    EXPECT_THROW(insertValues(*c, SiteValues().name("   ")), SqlError);
    // A name of 100 letters with spaces around passes the check only if within 100 untrimmed.
    EXPECT_NE(checkFailure([&] { insertValues(*c, SiteValues().name(" " + QString(100, 'a'))); }), QString());
}

TEST_F(RecordsTest, TableConstraintsRefuseBadRows) {
    // The sample rows make the ids in the statements below valid, so a refusal comes from the rule
    // named in the label and not from a missing site or worker.
    test::addSampleRows(*c);
    struct Case {
        const char* label;
        const char* sql;
    };
    // The date cases rest on date(x, '+0 days') IS x. For '2024-02-30' SQLite normalizes to
    // '2024-03-01', which differs from the input; '2024-2-5' isn't parsed and gives NULL, which
    // differs too. Worker 3 exists but belongs to site 2, so the pair (3, 1) is not found in
    // workers.
    const Case cases[] = {
        {"30 February", "INSERT INTO attendance_logs (project_id, worker_id, work_date) VALUES (1, 1, '2024-02-30')"},
        {"unpadded date",
         "INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES (1, 1, '2024-2-5', 'BONUS', 1)"},
        {"worker of another site",
         "INSERT INTO attendance_logs (project_id, worker_id, work_date) VALUES (1, 3, '2024-02-29')"},
        {"unknown type",
         "INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES (1, 1, '2024-02-29', 'LOAN', 1)"},
        {"zero amount",
         "INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES (1, 1, '2024-02-29', 'BONUS', 0)"},
        {"negative rate", "INSERT INTO workers (project_id, full_name, daily_rate) VALUES (1, 'X', -1)"},
        {"status", "INSERT INTO projects (name, status) VALUES ('X', 'DONE')"},
        {"negative weight", "INSERT INTO projects (name, evening_weight) VALUES ('X', -0.5)"},
        {"active flag", "INSERT INTO workers (project_id, full_name, daily_rate, is_active) VALUES (1, 'X', 1, 2)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_THROW(c->execute(k.sql), SqlError);
    }
    // The same statement as the first case but for the day. 2024 is a leap year, so 29 February is
    // accepted, which shows that it was the date that was refused above.
    EXPECT_NO_THROW(
        c->execute("INSERT INTO attendance_logs (project_id, worker_id, work_date) VALUES (1, 1, '2024-02-29')"));
}

TEST_F(RecordsTest, DeletingASiteCascadesToItsRows) {
    test::addSampleRows(*c);
    // The result is 1 although more rows disappear: SQLite's change count leaves out rows deleted
    // by a foreign key action.
    EXPECT_EQ(c->execute("DELETE FROM projects WHERE id = 1"), 1);
    for (const char* table : {"workers", "attendance_logs", "adjustments"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE project_id = 1").arg(table)).toInt(), 0);
    }
    // The worker of site 2 must survive, so the cascade can't have emptied the whole table.
    EXPECT_EQ(c->scalar("SELECT count(*) FROM workers").toInt(), 1);
}

TEST_F(RecordsTest, RecordsReadTextAndJsonForms) {
    test::addSampleRows(*c);
    // A fixed time makes the output predictable. The column holds seconds and the JSON
    // milliseconds, so 1741170000 becomes 1741170000000.
    c->execute("UPDATE projects SET created_at = 1741170000, location = NULL WHERE id = 1");
    const auto site = SiteRecord::fromRow(c->query("SELECT * FROM projects WHERE id = 1").at(0));
    EXPECT_EQ(site.toJson().dump(), R"({"id":1,"name":"Nhà kho","location":null,"morningWeight":0.5,)"
                                    R"("afternoonWeight":0.5,"eveningWeight":0.5,"eveningMultiplier":1.5,)"
                                    R"("status":"ACTIVE","createdAt":1741170000000})");
    EXPECT_TRUE(site.toString().startsWith("Project(id: 1, name: Nhà kho, location: null, morningWeight: 0.5, "));

    const auto worker = WorkerRecord::fromRow(c->query("SELECT * FROM workers WHERE id = 2").at(0));
    EXPECT_EQ(worker.toString(), "Worker(id: 2, projectId: 1, fullName: Bình, role: Công nhân, phone: null, dailyRate: "
                                 "350000.0, isActive: true)");
    EXPECT_EQ(worker.toJson().dump(), R"({"id":2,"projectId":1,"fullName":"Bình","role":"Công nhân","phone":null,)"
                                      R"("dailyRate":350000.0,"isActive":true})");

    // The join adds a name column that the record has no field for, and reading the row has to
    // cope with it.
    const auto mark = AttendanceRecord::fromRow(
        c->query("SELECT a.*, w.full_name AS name FROM attendance_logs a JOIN workers w ON w.id = a.worker_id "
                 "WHERE a.worker_id = 1")
            .at(0));
    EXPECT_EQ(mark.toString(), "AttendanceLog(id: 1, projectId: 1, workerId: 1, workDate: 2025-03-05, morning: true, "
                               "afternoon: false, evening: false, note: null)");
    const auto item = MoneyItem::fromRow(c->query("SELECT * FROM adjustments").at(0));
    EXPECT_EQ(item.toJson().dump(), R"({"id":1,"projectId":1,"workerId":1,"date":"2025-03-05","type":"ADVANCE",)"
                                    R"("amount":500000.0,"note":null})");
}

TEST_F(RecordsTest, RecordsAreEqualFieldByFieldAndRoundTripThroughValues) {
    test::addSampleRows(*c);
    const auto a = WorkerRecord::fromRow(c->query("SELECT * FROM workers WHERE id = 1").at(0));
    auto b = a;
    EXPECT_EQ(a, b);
    b.dailyRate = 300001;
    EXPECT_NE(a, b);

    const auto site = SiteRecord::fromRow(c->query("SELECT * FROM projects WHERE id = 2").at(0));
    EXPECT_EQ(site, SiteRecord::fromRow(c->query("SELECT * FROM projects WHERE id = 2").at(0)));
    // A whole record gives every column but a none location.
    const auto values = site.toValues();
    // isGiven takes the field names, such as createdAt, not the column names. The none location
    // comes out as an absent slot, not as a given null.
    EXPECT_TRUE(values.isGiven("id"));
    EXPECT_TRUE(values.isGiven("createdAt"));
    EXPECT_FALSE(values.isGiven("location"));
}

TEST_F(RecordsTest, TablePrefixedColumnsAndNullsInRequiredColumns) {
    test::addSampleRows(*c);
    // Every column is aliased with a "w." prefix, as a join needs when both tables have an id.
    // Passing "w" makes the record look for "w.full_name" in place of "full_name".
    const auto rows = c->query("SELECT w.id AS \"w.id\", w.project_id AS \"w.project_id\", w.full_name AS "
                               "\"w.full_name\", w.role AS \"w.role\", w.phone AS \"w.phone\", w.daily_rate AS "
                               "\"w.daily_rate\", w.is_active AS \"w.is_active\" FROM workers w WHERE w.id = 3");
    EXPECT_EQ(WorkerRecord::fromRow(rows.at(0), "w").fullName, "Chi");
    // The table can't hold a null name, so the query makes one up. Reading it must throw instead
    // of yielding a worker with an empty name.
    const auto broken =
        c->query("SELECT id, project_id, NULL AS full_name, role, phone, daily_rate, is_active FROM workers");
    EXPECT_THROW(recordsFrom<WorkerRecord>(broken), std::runtime_error);
}

TEST_F(RecordsTest, SitesListPutsPreparingAfterCompletedAndNewestFirst) {
    // The five inserts normally fall within the same second, and creation times are whole seconds.
    // Newest first within a status, such as A2 before A1, therefore can't rest on the creation
    // time alone.
    for (const auto& [name, status] : std::vector<std::pair<const char*, const char*>>{
             {"P1", "PREPARING"}, {"A1", "ACTIVE"}, {"C1", "COMPLETED"}, {"A2", "ACTIVE"}, {"C2", "COMPLETED"}})
        insertValues(*c, SiteValues().name(name).status(status));
    QStringList names;
    for (const auto& s : SitesStore::all(*c))
        names << s.name;
    EXPECT_EQ(names, (QStringList{"A2", "A1", "C2", "C1", "P1"}));
}
