/*
 * Keeps the CREATE texts of the core tables and indexes in one ordered array and runs them against
 * a Connection. createCoreSchema hands the whole array to createSchemaItems, which executes it
 * front to back, so tables must stand before the indexes that name them. ensureLookupIndexes is a
 * separate step that reads sqlite_schema and adds the lookup indexes a file lacks; attendance_logs
 * and dx_keys must exist by then, since CREATE INDEX fails on a missing table.
 */
#include "db/schema.h"

#include "base/errors.h"
#include "db/sqlite.h"

namespace dx::db {

namespace {

// The name check counts characters after trimming spaces, so a name of three spaces has length 0
// and is refused. strftime gives text, which the cast turns into whole seconds since 1970.
constexpr const char* kProjects =
    "CREATE TABLE IF NOT EXISTS \"projects\" ("
    "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"name\" TEXT NOT NULL, "
    "\"location\" TEXT NULL, "
    "\"morning_weight\" REAL NOT NULL DEFAULT 0.5, "
    "\"afternoon_weight\" REAL NOT NULL DEFAULT 0.5, "
    "\"evening_weight\" REAL NOT NULL DEFAULT 0.5, "
    "\"evening_multiplier\" REAL NOT NULL DEFAULT 1.5, "
    "\"status\" TEXT NOT NULL DEFAULT 'ACTIVE', "
    "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
    "CHECK (status IN ('ACTIVE', 'PREPARING', 'COMPLETED')), "
    "CHECK (length(trim(name)) BETWEEN 1 AND 100), "
    "CHECK (morning_weight >= 0 AND afternoon_weight >= 0 AND evening_weight >= 0 AND evening_multiplier >= 0));";

// UNIQUE (id, project_id) adds no limit of its own, as id is already unique. SQLite needs it as
// the parent key of the composite foreign keys in attendance_logs and adjustments.
constexpr const char* kWorkers = "CREATE TABLE IF NOT EXISTS \"workers\" ("
                                 "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                 "\"project_id\" INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE, "
                                 "\"full_name\" TEXT NOT NULL, "
                                 "\"role\" TEXT NOT NULL DEFAULT 'Công nhân', "
                                 "\"phone\" TEXT NULL, "
                                 "\"daily_rate\" REAL NOT NULL, "
                                 "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
                                 "UNIQUE (\"id\", \"project_id\"), "
                                 "CHECK (length(trim(full_name)) BETWEEN 1 AND 100), "
                                 "CHECK (daily_rate >= 0));";

// If worker 7 belongs to project 1, a row with project 2 and worker 7 finds no parent (7, 2) and
// is refused while foreign keys are enforced, though both single-column references hold. In the
// date check '+0 days' makes SQLite normalise the value, so '2023-02-30' becomes '2023-03-02' and
// fails. IS is used because date() gives NULL on unreadable text, and a CHECK passes on NULL.
constexpr const char* kAttendanceLogs =
    "CREATE TABLE IF NOT EXISTS \"attendance_logs\" ("
    "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"project_id\" INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE, "
    "\"worker_id\" INTEGER NOT NULL REFERENCES workers (id) ON DELETE CASCADE, "
    "\"work_date\" TEXT NOT NULL, "
    "\"morning\" INTEGER NOT NULL DEFAULT 0 CHECK (\"morning\" IN (0, 1)), "
    "\"afternoon\" INTEGER NOT NULL DEFAULT 0 CHECK (\"afternoon\" IN (0, 1)), "
    "\"evening\" INTEGER NOT NULL DEFAULT 0 CHECK (\"evening\" IN (0, 1)), "
    "\"note\" TEXT NULL, "
    "UNIQUE (\"project_id\", \"worker_id\", \"work_date\"), "
    "FOREIGN KEY (worker_id, project_id) REFERENCES workers(id, project_id) ON DELETE CASCADE, "
    "CHECK (date(work_date, '+0 days') IS work_date AND length(work_date) = 10));";

// There is no UNIQUE key over worker and date, so one worker may have several items on a day. As
// amount must be above 0, only type tells an ADVANCE from a BONUS.
constexpr const char* kAdjustments =
    "CREATE TABLE IF NOT EXISTS \"adjustments\" ("
    "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"project_id\" INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE, "
    "\"worker_id\" INTEGER NOT NULL REFERENCES workers (id) ON DELETE CASCADE, "
    "\"date\" TEXT NOT NULL, "
    "\"type\" TEXT NOT NULL, "
    "\"amount\" REAL NOT NULL, "
    "\"note\" TEXT NULL, "
    "FOREIGN KEY (worker_id, project_id) REFERENCES workers(id, project_id) ON DELETE CASCADE, "
    "CHECK (type IN ('ADVANCE', 'BONUS')), "
    "CHECK (date(date, '+0 days') IS date AND length(date) = 10), "
    "CHECK (amount > 0));";

const std::array<SchemaItem, 7> kCoreSchema{{
    {SchemaItem::Kind::Table, "projects", kProjects},
    {SchemaItem::Kind::Table, "workers", kWorkers},
    {SchemaItem::Kind::Table, "attendance_logs", kAttendanceLogs},
    {SchemaItem::Kind::Table, "adjustments", kAdjustments},
    {SchemaItem::Kind::Index, "workers_project", "CREATE INDEX workers_project ON workers (project_id, is_active)"},
    {SchemaItem::Kind::Index, "attendance_period",
     "CREATE INDEX attendance_period ON attendance_logs (project_id, work_date)"},
    {SchemaItem::Kind::Index, "adjustments_period",
     "CREATE INDEX adjustments_period ON adjustments (project_id, date)"},
}};

} // namespace

const std::array<SchemaItem, 7>& coreSchema() { return kCoreSchema; }

// Kept by hand beside kCoreSchema: a table added, renamed or moved there must be changed here too.
const QStringList& coreTables() {
    static const QStringList tables{QStringLiteral("projects"), QStringLiteral("workers"),
                                    QStringLiteral("attendance_logs"), QStringLiteral("adjustments")};
    return tables;
}

// Works on the half-open range [begin, end). The table texts say IF NOT EXISTS but the index texts
// do not, so a second run over the same file throws at the first index. Items made before a throw
// stay unless the caller holds a transaction.
void createSchemaItems(Connection& c, const SchemaItem* begin, const SchemaItem* end) {
    for (auto* item = begin; item != end; ++item) {
        if (item->kind == SchemaItem::Kind::Other)
            throw base::ArgumentError(QStringLiteral("Unknown entity type: ") + QString::fromUtf8(item->name));
        c.execute(QString::fromUtf8(item->sql));
    }
}

namespace {

// The lookup indexes by name, each with what follows "ON" in its definition.
const std::array<std::pair<const char*, const char*>, 2> kLookupIndexes{{
    {"dx_month", "attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening)"},
    {"dx_keys_uid", "dx_keys (uid, kind, local_id)"},
}};

} // namespace

void ensureLookupIndexes(Connection& c) {
    const auto missing = [&] {
        QSet<QString> present;
        for (const auto& row : c.query(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index'")))
            present.insert(row.at(0).toString());
        std::vector<std::pair<const char*, const char*>> out;
        // Only names are compared, so an index whose definition changes under its old name is not
        // rebuilt. A file that has just dx_month gets back dx_keys_uid alone.
        for (const auto& index : kLookupIndexes)
            if (!present.contains(QString::fromLatin1(index.first)))
                out.push_back(index);
        return out;
    };
    // A file that has them needs no write lock; the check is made again inside
    // the transaction, since another Database object may open the file too.
    if (missing().empty())
        return;
    c.transaction([&] {
        for (const auto& [name, on] : missing())
            c.execute(QStringLiteral("CREATE INDEX ") + QString::fromLatin1(name) + QStringLiteral(" ON ") +
                      QString::fromLatin1(on));
    });
}

void createCoreSchema(Connection& c) {
    createSchemaItems(c, kCoreSchema.data(), kCoreSchema.data() + kCoreSchema.size());
}

} // namespace dx::db
