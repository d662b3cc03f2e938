#pragma once
// Paired database files for the tests of the sync data steps: the core and
// sync schema, a link row, and helpers to write and read rows by local id.
#include "db/schema.h"
#include "db/sqlite.h"
#include "db/sync_schema.h"
#include "sync/sync_store.h"
#include "test_support.h"

#include <functional>
#include <memory>

namespace dx::test {

class PairedFile {
public:
    explicit PairedFile(const QString& path, bool includeNew = true) : c(db::Connection::open(path)) {
        c->execute("PRAGMA foreign_keys = ON");
        db::createCoreSchema(*c);
        db::createSyncSchema(*c);
        db::ensureLookupIndexes(*c);
        c->execute("INSERT INTO dx_link(singleton,pair,include_new) VALUES(1,'pair-1',?)", {includeNew ? 1 : 0});
    }
    QString uid(char kind, qint64 id) const {
        return c->scalar("SELECT uid FROM dx_keys WHERE kind=? AND local_id=?", {QString(QChar::fromLatin1(kind)), id})
            .toString();
    }
    qint64 localId(const QString& uid) const {
        return c->scalar("SELECT local_id FROM dx_keys WHERE uid=?", {uid}).toLongLong();
    }
    qint64 site(const QString& name) {
        c->execute("INSERT INTO projects (name, created_at) VALUES (?, 1700000000)", {name});
        return c->lastInsertRowId();
    }
    qint64 worker(qint64 site, const QString& name, qint64 rate = 300000) {
        c->execute("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (?, ?, ?)", {site, name, rate});
        return c->lastInsertRowId();
    }
    qint64 mark(qint64 site, qint64 worker, const QString& day, int morning = 1, int afternoon = 0) {
        c->execute(
            "INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon) VALUES (?,?,?,?,?)",
            {site, worker, day, morning, afternoon});
        return c->lastInsertRowId();
    }
    // Marks a worker on count days in a row from 2024-01-01, in one transaction.
    void markDays(qint64 site, qint64 worker, int count) {
        const QDate start(2024, 1, 1);
        c->transaction([&] {
            for (int i = 0; i < count; ++i)
                mark(site, worker, start.addDays(i).toString(Qt::ISODate));
        });
    }
    qint64 money(qint64 site, qint64 worker, const QString& day, const QString& type, qint64 amount) {
        c->execute("INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES (?,?,?,?,?)",
                   {site, worker, day, type, amount});
        return c->lastInsertRowId();
    }
    qint64 count(const QString& sql, const QVariantList& args = {}) const { return c->scalar(sql, args).toLongLong(); }
    // Marks every current record of the shared sites as agreed and empties the queue.
    void agreeAll() {
        c->transaction([&] {
            for (const auto& site : c->query("SELECT uid FROM dx_scope"))
                for (const auto& k : db::kKinds)
                    sync::siteRows(*c, k.letter, site.at(0).toString())
                        .forEach([&](const std::string& uid, const sync::Json& row) {
                            c->execute("INSERT OR REPLACE INTO dx_base VALUES (?,?,?,?)",
                                       {QString::fromStdString(uid), QString(QChar::fromLatin1(uid[0])),
                                        QString::fromStdString(*sync::siteOfRow(uid, row)),
                                        QString::fromStdString(sync::serialise(row))});
                        });
            c->execute("DELETE FROM dx_queue");
        });
    }

    std::unique_ptr<db::Connection> c;
};

// A file with the schemas and a link of that pair at the current schema
// version, made through a PairedFile so its helpers can fill it first.
inline void preparePairedFile(const QString& path, const QString& pair,
                              const std::function<void(PairedFile&)>& fill = {}) {
    PairedFile f(path);
    f.c->execute("UPDATE dx_link SET pair=?", {pair});
    if (fill)
        fill(f);
    f.c->execute(QStringLiteral("PRAGMA user_version=%1").arg(db::Database::kSchemaVersion));
}

} // namespace dx::test
