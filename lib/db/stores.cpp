/*
 * Reads sites, workers and money items as typed records, and writes attendance and money items
 * back. The overloads that take a Connection run the SQL at once; the others hand that work to the
 * Database object, as a watch tied to a table name or as a job whose outcome arrives in a QFuture.
 * Those jobs capture their arguments by value, because the caller's variables may be gone when
 * they run.
 */
#include "db/stores.h"

#include "base/amount_parser.h"
#include "base/errors.h"
#include "base/formatting.h"
#include "db/write_rules.h"

namespace dx::db {

namespace {
// A missing note and one of only spaces both come back as a null QString, which the callers test
// with isNull() to bind SQL NULL instead of an empty text.
QString trimmedOrNull(const std::optional<QString>& note) {
    if (!note)
        return {};
    const QString t = note->trimmed();
    return t.isEmpty() ? QString() : t;
}
} // namespace

std::vector<SiteRecord> SitesStore::all(Connection& c) {
    return recordsFrom<SiteRecord>(c.query(QString::fromLatin1(kListSql)));
}

Watched<std::vector<SiteRecord>>* SitesStore::watchAll(QObject* parent) {
    return db_.watch<std::vector<SiteRecord>>({QStringLiteral("projects")}, &SitesStore::all, parent);
}

std::vector<WorkerRecord> WorkersStore::ofSite(Connection& c, qint64 siteId) {
    return recordsFrom<WorkerRecord>(c.query(QString::fromLatin1(kOfSiteSql), {siteId}));
}

Watched<std::vector<WorkerRecord>>* WorkersStore::watchOfSite(qint64 siteId, QObject* parent) {
    return db_.watch<std::vector<WorkerRecord>>(
        {QStringLiteral("workers")}, [siteId](Connection& c) { return ofSite(c, siteId); }, parent);
}

void AttendanceStore::upsertDay(Connection& c, qint64 siteId, QDate day, const DayMarks& marks) {
    const QString key = base::dateKey(day);
    const QString sql = QString::fromLatin1(kUpsertSql);
    // Inside a transaction that is already open this becomes a savepoint, so a mark that fails
    // takes back the whole day, not just its own row.
    c.transaction([&] {
        for (const auto& [workerId, mark] : marks) {
            const QString note = trimmedOrNull(mark.note);
            // The values follow the column order of kUpsertSql. A worker missing from marks keeps
            // the row it has; one listed twice ends with the later mark.
            c.execute(sql, {siteId, workerId, key, mark.morning ? 1 : 0, mark.afternoon ? 1 : 0, mark.evening ? 1 : 0,
                            note.isNull() ? QVariant() : QVariant(note)});
        }
    });
}

QFuture<void> AttendanceStore::upsertDay(qint64 siteId, QDate day, DayMarks marks) {
    return db_.transaction(
        [siteId, day, marks = std::move(marks)](Connection& c) { upsertDay(c, siteId, day, marks); });
}

QFuture<qint64> AttendanceStore::deleteDay(qint64 siteId, QDate day) {
    return deleteRows(db_, QStringLiteral("attendance_logs"), QStringLiteral("project_id = ? AND work_date = ?"),
                      {siteId, base::dateKey(day)});
}

std::vector<MoneyItem> MoneyItemsStore::ofSite(Connection& c, qint64 siteId) {
    return recordsFrom<MoneyItem>(c.query(QString::fromLatin1(kOfSiteSql), {siteId}));
}

Watched<std::vector<MoneyItem>>* MoneyItemsStore::watchOfSite(qint64 siteId, QObject* parent) {
    return db_.watch<std::vector<MoneyItem>>(
        {QStringLiteral("adjustments")}, [siteId](Connection& c) { return ofSite(c, siteId); }, parent);
}

qint64 MoneyItemsStore::save(Connection& c, qint64 siteId, const MoneyItemInput& input, std::optional<qint64> itemId) {
    const bool knownType = input.type == QLatin1String("ADVANCE") || input.type == QLatin1String("BONUS");
    // Checked before any statement runs, so bad input writes nothing. The type must match exactly:
    // "bonus" is refused.
    if (!knownType || !base::isWholeAmount(input.amount) || input.amount == 0)
        throw base::FormatError(QStringLiteral("Loại khoản hoặc số tiền không hợp lệ."));
    const QString note = trimmedOrNull(input.note);
    MoneyItemValues values;
    values.projectId(siteId)
        .workerId(input.workerId)
        .date(base::dateKey(input.date))
        .type(input.type)
        .amount(input.amount)
        .note(note.isNull() ? QVariant() : QVariant(note));
    if (!itemId)
        return insertValues(c, values);
    // The arguments follow kOneItemFilter: item id first, then site. An id that belongs to another
    // site changes 0 rows and so throws.
    requireExactlyOneRow(updateValues(c, values, QString::fromLatin1(kOneItemFilter), {*itemId, siteId}));
    return *itemId;
}

QFuture<qint64> MoneyItemsStore::save(qint64 siteId, MoneyItemInput input, std::optional<qint64> itemId) {
    return db_.run(
        [siteId, input = std::move(input), itemId](Connection& c) { return save(c, siteId, input, itemId); });
}

QFuture<void> MoneyItemsStore::remove(qint64 siteId, qint64 itemId) {
    return db_.run([siteId, itemId](Connection& c) {
        requireExactlyOneRow(
            deleteRows(c, QStringLiteral("adjustments"), QString::fromLatin1(kOneItemFilter), {itemId, siteId}));
    });
}

} // namespace dx::db
