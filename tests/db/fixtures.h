#pragma once
// Database files of the older layouts, made the way those versions left them.
#include "db/database.h"
#include "db/schema.h"
#include "db/sqlite.h"
#include "db/sync_schema.h"
#include "test_support.h"

#include <QStringList>

#include <exception>
#include <functional>

namespace dx::test {

// The text of what the action throws; empty when it throws nothing.
inline QString failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The four core tables as text, to compare two states of the data exactly.
inline QString dump(db::Database& db) {
    QStringList out;
    for (const char* table : {"projects", "workers", "attendance_logs", "adjustments"}) {
        for (const auto& row :
             await(db.query(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table))))) {
            QStringList values;
            for (const auto& v : row.values())
                values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << QString::fromLatin1(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Two sites, three workers, two marks and one money item.
inline void addSampleRows(db::Connection& c) {
    c.execute("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng')");
    c.execute("INSERT INTO workers (id, project_id, full_name, daily_rate) VALUES (1, 1, 'An', 300000), "
              "(2, 1, 'Bình', 350000), (3, 2, 'Chi', 400000)");
    c.execute("INSERT INTO attendance_logs (project_id, worker_id, work_date, morning) VALUES (1, 1, '2025-03-05', 1), "
              "(1, 2, '2025-03-05', 1)");
    c.execute("INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES (1, 1, '2025-03-05', "
              "'ADVANCE', 500000)");
}

// A file of version 1: the core tables only.
inline void makeVersion1(const QString& path) {
    auto c = db::Connection::open(path);
    db::createCoreSchema(*c);
    addSampleRows(*c);
    c->execute("PRAGMA user_version=1");
}

// A file of version 2: sync keys, link, scope and buffer, the older queue
// (with its index) and the agreed base kept as one JSON text in dx_buffer.
inline void makeVersion2(const QString& path, const QString& baseJson, bool paired = true) {
    auto c = db::Connection::open(path);
    db::createCoreSchema(*c);
    db::createSyncSchema(*c);
    addSampleRows(*c);
    for (const char* sql :
         {"DROP TABLE dx_base", "DROP TABLE dx_receipt_chunks", "DROP TABLE dx_incoming", "DROP TABLE dx_queue",
          "CREATE TABLE dx_queue (uid TEXT PRIMARY KEY NOT NULL, site_uid TEXT NOT NULL, phase "
          "INTEGER NOT NULL)",
          "CREATE INDEX dx_order ON dx_queue(site_uid,phase,uid)"})
        c->execute(QString::fromLatin1(sql));
    if (paired) {
        c->execute("INSERT INTO dx_link(singleton,pair,include_new) VALUES(1,'pair-1',1)");
        c->execute("INSERT INTO dx_scope SELECT uid FROM dx_keys WHERE kind='p' AND local_id=1");
    }
    c->execute("INSERT INTO dx_buffer VALUES ('base', ?)", {baseJson});
    c->execute("INSERT INTO dx_buffer VALUES ('receipt', '{\"revision\":4}')");
    c->execute("PRAGMA user_version=2");
}

inline qint64 userVersion(const QString& path) {
    auto c = db::Connection::open(path);
    return c->scalar("PRAGMA user_version").toLongLong();
}

} // namespace dx::test
