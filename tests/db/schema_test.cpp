// The stored schema is compared when a backup copy is checked, so its text
// must be exactly this on every run.
#include "base/errors.h"
#include "db/database.h"
#include "db/schema.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dx;

namespace {

// Pairs of item name and the exact statement SQLite has to hold for it; a changed space or quote
// already counts as a difference. UNIQUE (id, project_id) on workers looks redundant beside the
// primary key, but the composite foreign keys of attendance_logs and adjustments point at that
// pair, and SQLite demands a unique index on the referenced columns. Those keys keep a row from
// naming a worker of another site.
const char* const kExpected[][2] = {
    {"projects",
     "CREATE TABLE \"projects\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"name\" TEXT NOT NULL, "
     "\"location\" TEXT NULL, \"morning_weight\" REAL NOT NULL DEFAULT 0.5, \"afternoon_weight\" REAL NOT NULL "
     "DEFAULT 0.5, \"evening_weight\" REAL NOT NULL DEFAULT 0.5, \"evening_multiplier\" REAL NOT NULL DEFAULT 1.5, "
     "\"status\" TEXT NOT NULL DEFAULT 'ACTIVE', \"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
     "CURRENT_TIMESTAMP) AS INTEGER)), CHECK (status IN ('ACTIVE', 'PREPARING', 'COMPLETED')), CHECK "
     "(length(trim(name)) BETWEEN 1 AND 100), CHECK (morning_weight >= 0 AND afternoon_weight >= 0 AND "
     "evening_weight >= 0 AND evening_multiplier >= 0))"},
    {"workers",
     "CREATE TABLE \"workers\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"project_id\" INTEGER NOT NULL "
     "REFERENCES projects (id) ON DELETE CASCADE, \"full_name\" TEXT NOT NULL, \"role\" TEXT NOT NULL DEFAULT 'Công "
     "nhân', \"phone\" TEXT NULL, \"daily_rate\" REAL NOT NULL, \"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK "
     "(\"is_active\" IN (0, 1)), UNIQUE (\"id\", \"project_id\"), CHECK (length(trim(full_name)) BETWEEN 1 AND 100), "
     "CHECK (daily_rate >= 0))"},
    {"attendance_logs",
     "CREATE TABLE \"attendance_logs\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"project_id\" INTEGER NOT "
     "NULL REFERENCES projects (id) ON DELETE CASCADE, \"worker_id\" INTEGER NOT NULL REFERENCES workers (id) ON "
     "DELETE CASCADE, \"work_date\" TEXT NOT NULL, \"morning\" INTEGER NOT NULL DEFAULT 0 CHECK (\"morning\" IN (0, "
     "1)), \"afternoon\" INTEGER NOT NULL DEFAULT 0 CHECK (\"afternoon\" IN (0, 1)), \"evening\" INTEGER NOT NULL "
     "DEFAULT 0 CHECK (\"evening\" IN (0, 1)), \"note\" TEXT NULL, UNIQUE (\"project_id\", \"worker_id\", "
     "\"work_date\"), FOREIGN KEY (worker_id, project_id) REFERENCES workers(id, project_id) ON DELETE CASCADE, CHECK "
     "(date(work_date, '+0 days') IS work_date AND length(work_date) = 10))"},
    {"adjustments",
     "CREATE TABLE \"adjustments\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"project_id\" INTEGER NOT NULL "
     "REFERENCES projects (id) ON DELETE CASCADE, \"worker_id\" INTEGER NOT NULL REFERENCES workers (id) ON DELETE "
     "CASCADE, \"date\" TEXT NOT NULL, \"type\" TEXT NOT NULL, \"amount\" REAL NOT NULL, \"note\" TEXT NULL, FOREIGN "
     "KEY (worker_id, project_id) REFERENCES workers(id, project_id) ON DELETE CASCADE, CHECK (type IN ('ADVANCE', "
     "'BONUS')), CHECK (date(date, '+0 days') IS date AND length(date) = 10), CHECK (amount > 0))"},
    {"workers_project", "CREATE INDEX workers_project ON workers (project_id, is_active)"},
    {"attendance_period", "CREATE INDEX attendance_period ON attendance_logs (project_id, work_date)"},
    {"adjustments_period", "CREATE INDEX adjustments_period ON adjustments (project_id, date)"},
};

} // namespace

// Opens a new file, so the stored texts come from the creation code of this run, then looks up
// each item by name. The trace names the item whose text differs.
TEST(Schema, StoredDefinitionTextsAreExact) {
    test::TempDatabase file;
    db::Database database(file.path());
    for (const auto& [name, sql] : kExpected) {
        SCOPED_TRACE(name);
        const QVariant stored =
            test::await(database.query(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = ?"),
                                       {QString::fromUtf8(name)}))
                .at(0)
                .at(0);
        // Both sides are compared as UTF-8, which matters for the default role with its Vietnamese
        // letters.
        EXPECT_EQ(stored.toString().toStdString(), std::string(sql));
    }
}

// In a newly made database the rowid order of sqlite_schema is the order of creation. Tables have
// to precede their indexes, as an index can't be created on a table that isn't there yet. The
// filter drops the 'dx' items and SQLite's own entries, such as sqlite_sequence, which
// AUTOINCREMENT brings in, and the automatic indexes behind UNIQUE.
TEST(Schema, CoreItemsAreCreatedInSchemaListOrder) {
    test::TempDatabase file;
    db::Database database(file.path());
    const auto rows = test::await(database.query(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE name NOT LIKE 'dx_%' AND name NOT LIKE 'sqlite_%' ORDER BY rowid")));
    QStringList names;
    for (const auto& r : rows)
        names << r.at(0).toString();
    EXPECT_EQ(names, (QStringList{"projects", "workers", "attendance_logs", "adjustments", "workers_project",
                                  "attendance_period", "adjustments_period"}));
}

TEST(Schema, AnItemOfUnknownKindIsRefused) {
    test::TempDatabase file;
    auto c = db::Connection::open(file.path());
    // The statement itself is valid SQL, so the refusal must come from the kind. The item's name
    // differs from the view's name v, which shows which of the two the message uses.
    const db::SchemaItem items[] = {{db::SchemaItem::Kind::Other, "view_of_sites", "CREATE VIEW v AS SELECT 1"}};
    try {
        // FAIL ends the test if nothing is thrown. An exception of another type isn't caught here
        // and fails the test as well.
        db::createSchemaItems(*c, std::begin(items), std::end(items));
        FAIL() << "expected a base::ArgumentError";
    } catch (const base::ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown entity type: view_of_sites"));
    }
}
