#pragma once
// The four stores of the Database object, one per core table. Each holds the
// Database object; the statements that a screen needs arrive with it. Methods
// that take a Connection run inside the caller's transaction on the worker.
#include "db/database.h"
#include "db/records.h"

#include <QDate>

#include <utility>
#include <vector>

namespace dx::db {

// One worker's marks of one day: the three shifts and an optional note.
struct AttendanceMark {
    bool morning = false;
    bool afternoon = false;
    bool evening = false;
    std::optional<QString> note;
    bool operator==(const AttendanceMark&) const = default;
};
// Worker id → marks, in the order they are written.
using DayMarks = std::vector<std::pair<qint64, AttendanceMark>>;

class SitesStore {
public:
    explicit SitesStore(Database& db) : db_(db) {}
    // Every site, "ACTIVE" first, then "COMPLETED", then "PREPARING"; newest first within a status.
    static constexpr const char* kListSql = "SELECT * FROM projects ORDER BY status ASC, id DESC";
    Watched<std::vector<SiteRecord>>* watchAll(QObject* parent = nullptr);
    static std::vector<SiteRecord> all(Connection& c);

private:
    Database& db_;
};

class WorkersStore {
public:
    explicit WorkersStore(Database& db) : db_(db) {}
    // Active workers first, then by name (byte-wise), then by id.
    static constexpr const char* kOfSiteSql =
        "SELECT * FROM workers WHERE project_id = ? ORDER BY is_active DESC, full_name ASC, id ASC";
    Watched<std::vector<WorkerRecord>>* watchOfSite(qint64 siteId, QObject* parent = nullptr);
    static std::vector<WorkerRecord> ofSite(Connection& c, qint64 siteId);

private:
    Database& db_;
};

class AttendanceStore {
public:
    explicit AttendanceStore(Database& db) : db_(db) {}
    static constexpr const char* kUpsertSql =
        "INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening, note) "
        "VALUES (?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(project_id, worker_id, work_date) DO UPDATE SET "
        "project_id = excluded.project_id, worker_id = excluded.worker_id, work_date = excluded.work_date, "
        "morning = excluded.morning, afternoon = excluded.afternoon, evening = excluded.evening, note = excluded.note";
    // Writes the day's marks of the given workers in one transaction; an
    // existing row of a worker and day keeps its id.
    QFuture<void> upsertDay(qint64 siteId, QDate day, DayMarks marks);
    static void upsertDay(Connection& c, qint64 siteId, QDate day, const DayMarks& marks);
    // Deletes every row of the site on that day; answers how many went.
    QFuture<qint64> deleteDay(qint64 siteId, QDate day);

private:
    Database& db_;
};

// What the money item form saves: an advance ("ADVANCE") or a bonus
// ("BONUS") of a worker on a day.
struct MoneyItemInput {
    qint64 workerId = 0;
    QDate date;
    QString type;
    double amount = 0;
    QString note;
};

class MoneyItemsStore {
public:
    explicit MoneyItemsStore(Database& db) : db_(db) {}
    static constexpr const char* kOfSiteSql =
        "SELECT * FROM adjustments WHERE project_id = ? ORDER BY date DESC, id DESC";
    // The filter for one item of one site: an item of another site is never touched.
    static constexpr const char* kOneItemFilter = "id = ? AND project_id = ?";
    Watched<std::vector<MoneyItem>>* watchOfSite(qint64 siteId, QObject* parent = nullptr);
    static std::vector<MoneyItem> ofSite(Connection& c, qint64 siteId);

    // Inserts a new item (no item id) or rewrites the item of this site in
    // place; answers its id. An amount that is not a whole amount above 0, or
    // a type other than "ADVANCE" and "BONUS", fails with base::FormatError "Loại
    // khoản hoặc số tiền không hợp lệ."; an update that finds no row of this
    // site fails with base::StateError "Bản ghi không còn tồn tại trong dự án này.".
    // The note is stored trimmed, or NULL when nothing is left.
    QFuture<qint64> save(qint64 siteId, MoneyItemInput input, std::optional<qint64> itemId);
    static qint64 save(Connection& c, qint64 siteId, const MoneyItemInput& input, std::optional<qint64> itemId);
    // Deletes the item of this site; a missing row fails with "Bản ghi không
    // còn tồn tại trong dự án này." and announces nothing.
    QFuture<void> remove(qint64 siteId, qint64 itemId);

private:
    Database& db_;
};

} // namespace dx::db
