#include "db/stores.h"

#include "db/write_rules.h"

#include "app/formatting.h"

namespace dx::db {

namespace {
QString trimmedOrNull(const std::optional<QString>& note) {
    if (!note)
        return {};
    const QString t = note->trimmed();
    return t.isEmpty() ? QString() : t;
}
} // namespace

std::vector<SiteRecord> SitesStore::all(Connection& c) { return recordsFrom<SiteRecord>(c.query(QString::fromLatin1(kListSql))); }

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
    const QString key = format::dateKey(day);
    const QString sql = QString::fromLatin1(kUpsertSql);
    c.transaction([&] {
        for (const auto& [workerId, mark] : marks) {
            const QString note = trimmedOrNull(mark.note);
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
                      {siteId, format::dateKey(day)});
}

std::vector<MoneyItem> MoneyItemsStore::ofSite(Connection& c, qint64 siteId) {
    return recordsFrom<MoneyItem>(c.query(QString::fromLatin1(kOfSiteSql), {siteId}));
}

Watched<std::vector<MoneyItem>>* MoneyItemsStore::watchOfSite(qint64 siteId, QObject* parent) {
    return db_.watch<std::vector<MoneyItem>>(
        {QStringLiteral("adjustments")}, [siteId](Connection& c) { return ofSite(c, siteId); }, parent);
}

} // namespace dx::db
