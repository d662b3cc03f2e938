/*
 * Creates the sync tables and the triggers that note local changes in them. dx_keys ties each
 * local row (kind and id) to a uid, dx_scope lists the uids of the shared sites, and dx_queue
 * holds at most one pending change per uid. A new database goes through createSyncSchema and an
 * older one through migrateSyncFromVersion2; both end in installChangeCapture, which needs the
 * tables to exist first. The triggers queue a change only when its site is in dx_scope and dx_link
 * has a row with applying=0.
 */
#include "db/sync_schema.h"

#include "base/errors.h"
#include "db/sqlite.h"

namespace dx::db {

namespace {

QString kindText(const Kind& k) { return QString(QChar::fromLatin1(k.letter)); }
QString tableText(const Kind& k) { return QString::fromLatin1(k.table); }

int positionOf(const Kind& k) {
    for (int i = 0; i < int(kKinds.size()); ++i)
        if (kKinds[i].letter == k.letter)
            return i;
    return -1;
}

// The uid of the row that alias X names, made fresh (or, for a mark, from its worker and date).
QString uidExpression(const Kind& k, const QString& x) {
    // A mark's uid is derived, not random: worker uid "wab12" gives "dab12_" followed by
    // work_date, so the same worker uid and date yield the same uid on every machine. Without a
    // key for the worker the whole expression is NULL, and the NOT NULL uid column refuses the
    // insert.
    if (k.letter == 'd')
        return QStringLiteral("'d' || substr((SELECT uid FROM dx_keys WHERE kind='w' AND local_id=") + x +
               QStringLiteral(".worker_id),2) || '_' || ") + x + QStringLiteral(".work_date");
    // The kind letter plus 16 random bytes as 32 hex digits. The migration reads the kind back
    // from that first letter.
    return QStringLiteral("'") + kindText(k) + QStringLiteral("' || lower(hex(randomblob(16)))");
}

QString uidSubquery(const Kind& k, const QString& x) {
    return QStringLiteral("(SELECT uid FROM dx_keys WHERE kind='") + kindText(k) + QStringLiteral("' AND local_id=") +
           x + QStringLiteral(".id)");
}

} // namespace

void createSyncSchema(db::Connection& c) {
    c.execute(QStringLiteral("CREATE TABLE dx_keys ( kind TEXT NOT NULL, local_id INTEGER NOT NULL, uid TEXT NOT NULL "
                             "UNIQUE, PRIMARY KEY(kind,local_id) )"));
    // The CHECK allows a single row. While there is none, new rows still get their keys, but
    // nothing is queued.
    c.execute(QStringLiteral("CREATE TABLE dx_link ( singleton INTEGER PRIMARY KEY CHECK(singleton=1), pair TEXT NOT "
                             "NULL, revision INTEGER NOT NULL DEFAULT 0, include_new INTEGER NOT NULL, enabled INTEGER "
                             "NOT NULL DEFAULT 1, awaiting_ack INTEGER NOT NULL DEFAULT 0, last_ok INTEGER, applying "
                             "INTEGER NOT NULL DEFAULT 0 )"));
    c.execute(QStringLiteral("CREATE TABLE dx_scope (uid TEXT PRIMARY KEY NOT NULL)"));
    c.execute(QStringLiteral("CREATE TABLE dx_buffer (name TEXT PRIMARY KEY NOT NULL, content TEXT NOT NULL)"));
    createExchangeTables(c);
    installChangeCapture(c, true);
}

void createExchangeTables(db::Connection& c) {
    // The dx_ tables and the first two indexes are created without IF NOT EXISTS, so a leftover of
    // the same name makes this fail; the migration has to move the old queue away first. The core
    // tables must already exist for the last two indexes.
    static const char* const statements[] = {
        "CREATE TABLE dx_base ( uid TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, site_uid TEXT NOT NULL, payload "
        "TEXT NOT NULL )",
        "CREATE INDEX dx_base_site ON dx_base(site_uid)",
        "CREATE TABLE dx_queue ( uid TEXT PRIMARY KEY NOT NULL, site_uid TEXT NOT NULL, phase INTEGER NOT NULL )",
        "CREATE INDEX dx_order ON dx_queue(site_uid,phase,uid)",
        "CREATE TABLE dx_receipt_chunks ( part INTEGER PRIMARY KEY, content TEXT NOT NULL )",
        "CREATE TABLE dx_incoming ( part INTEGER PRIMARY KEY, transfer TEXT NOT NULL, content TEXT NOT NULL )",
        "CREATE INDEX IF NOT EXISTS dx_day_worker ON attendance_logs(worker_id)",
        "CREATE INDEX IF NOT EXISTS dx_money_worker ON adjustments(worker_id)",
    };
    for (const char* sql : statements)
        c.execute(QString::fromLatin1(sql));
}

// Builds the trigger step that queues one row. The alias also picks the phase: "OLD" means a
// delete, anything else an insert or update. For a worker (position 1) that is phase 1 or 7 - 1 =
// 6. In ascending phase, sites therefore come before their workers when written, and after them
// when deleted.
QString queueStatement(const Kind& k, const QString& alias) {
    const int position = positionOf(k);
    const bool deleted = alias == QLatin1String("OLD");
    const QString site = alias + (k.letter == 'p' ? QStringLiteral(".id") : QStringLiteral(".project_id"));
    // A later change to the same uid replaces the queued phase, so a worker edited and then
    // deleted is left once, with phase 6. SQLite also needs the WHERE here to parse ON CONFLICT
    // after a SELECT.
    return QStringLiteral("INSERT INTO dx_queue(uid,site_uid,phase) SELECT ") + uidSubquery(k, alias) +
           QStringLiteral(", (SELECT uid FROM dx_keys WHERE kind='p' AND local_id=") + site + QStringLiteral("),") +
           QString::number(phaseOf(position, deleted)) +
           QStringLiteral(
               " WHERE EXISTS (SELECT 1 FROM dx_keys JOIN dx_scope USING(uid) WHERE kind='p' AND local_id=") +
           site +
           QStringLiteral(") AND EXISTS (SELECT 1 FROM dx_link WHERE applying=0) ON CONFLICT(uid) DO UPDATE SET "
                          "site_uid=excluded.site_uid,phase=excluded.phase;");
}

void installChangeCapture(db::Connection& c, bool backfill) {
    // The order of kKinds matters for the backfill: workers must have their keys before the uids
    // of attendance rows are built from them.
    for (const Kind& k : kKinds) {
        const QString kind = kindText(k);
        const QString table = tableText(k);
        if (backfill)
            c.execute(QStringLiteral("INSERT INTO dx_keys(kind,local_id,uid) SELECT '") + kind +
                      QStringLiteral("',s.id,") + uidExpression(k, QStringLiteral("s")) + QStringLiteral(" FROM ") +
                      table + QStringLiteral(" s"));

        // With include_new=1 a new site joins dx_scope by itself. This must run before the queue
        // step, which skips sites outside dx_scope.
        const QString scope = k.letter == 'p'
                                  ? QStringLiteral("INSERT INTO dx_scope(uid) SELECT ") +
                                        uidSubquery(k, QStringLiteral("NEW")) +
                                        QStringLiteral(" WHERE EXISTS (SELECT 1 FROM dx_link WHERE include_new=1);")
                                  : QString();
        // While applying=1 the trigger stays silent and makes no key. Otherwise the key is
        // inserted first, because the steps after it look the uid up in dx_keys.
        c.execute(QStringLiteral("CREATE TRIGGER dx_") + kind + QStringLiteral("_new AFTER INSERT ON ") + table +
                  QStringLiteral(" WHEN NOT EXISTS (SELECT 1 FROM dx_link WHERE applying=1) BEGIN INSERT INTO dx_keys "
                                 "VALUES ('") +
                  kind + QStringLiteral("',NEW.id,") + uidExpression(k, QStringLiteral("NEW")) + QStringLiteral("); ") +
                  scope + QStringLiteral(" ") + queueStatement(k, QStringLiteral("NEW")) + QStringLiteral(" END"));

        // The column list is read from the table itself, so the trigger follows the table's real columns.
        QStringList tests;
        for (const auto& row : c.query(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"))) {
            const QString column = row.value(QStringLiteral("name")).toString();
            // IS NOT compares NULLs as values, where <> would give NULL and miss a note being set
            // or cleared. An upsert that rewrites a day with the same marks makes every test false
            // and queues nothing. The list is fixed when the trigger is created, so a column added
            // later is compared only once the trigger is created anew.
            if (column != QLatin1String("id"))
                tests << QStringLiteral("OLD.") + column + QStringLiteral(" IS NOT NEW.") + column;
        }
        c.execute(QStringLiteral("CREATE TRIGGER dx_") + kind + QStringLiteral("_edit AFTER UPDATE ON ") + table +
                  QStringLiteral(" WHEN ") + tests.join(QStringLiteral(" OR ")) + QStringLiteral(" BEGIN ") +
                  queueStatement(k, QStringLiteral("NEW")) + QStringLiteral(" END"));

        // The queue step reads the uid from dx_keys, so the key may be deleted only after it. The
        // key goes even while applying=1, when nothing is queued.
        c.execute(QStringLiteral("CREATE TRIGGER dx_") + kind + QStringLiteral("_remove AFTER DELETE ON ") + table +
                  QStringLiteral(" BEGIN ") + queueStatement(k, QStringLiteral("OLD")) +
                  QStringLiteral(" DELETE FROM dx_keys WHERE kind='") + kind +
                  QStringLiteral("' AND local_id=OLD.id; END"));
    }
}

QString queueSeedingStatement(int position, bool withExtraCondition) {
    const Kind& k = kKinds.at(position);
    // Walks from each shared site to its rows and their keys; a row without a key drops out. The
    // phase is the plain position, since these rows exist and count as writes. OR IGNORE leaves an
    // entry that is already queued as it is.
    QString sql = QStringLiteral("INSERT OR IGNORE INTO dx_queue(uid,site_uid,phase)\nSELECT i.uid,p.uid,") +
                  QString::number(position) +
                  QStringLiteral(" FROM dx_scope s\nJOIN dx_keys p ON p.uid=s.uid AND "
                                 "p.kind='p'\nJOIN ") +
                  tableText(k) + QStringLiteral(" t ON t.") +
                  (k.letter == 'p' ? QStringLiteral("id") : QStringLiteral("project_id")) +
                  QStringLiteral("=p.local_id\nJOIN dx_keys i ON i.kind='") + kindText(k) +
                  QStringLiteral("' AND i.local_id=t.id");
    // dx_old_queue exists only in the middle of the migration, so the condition cannot be used at
    // any other time.
    if (withExtraCondition)
        sql += QStringLiteral("\nWHERE NOT EXISTS(SELECT 1 FROM dx_base b WHERE b.uid=i.uid)\nOR EXISTS(SELECT 1 FROM "
                              "dx_old_queue q WHERE q.uid=i.uid)");
    return sql;
}

void seedQueue(db::Connection& c, bool withExtraCondition) {
    for (int position = 0; position < int(kKinds.size()); ++position)
        c.execute(queueSeedingStatement(position, withExtraCondition));
}

void migrateSyncFromVersion2(db::Connection& c) {
    // installChangeCapture creates triggers with these same names at the end and would fail if the
    // old ones remained.
    for (const Kind& k : kKinds)
        for (const char* word : {"new", "edit", "remove"})
            c.execute(QStringLiteral("DROP TRIGGER IF EXISTS dx_") + kindText(k) + QStringLiteral("_") +
                      QString::fromLatin1(word));
    c.execute(QStringLiteral("ALTER TABLE dx_queue RENAME TO dx_old_queue"));
    // An index of the old queue keeps its name through the rename and would
    // block the new queue's index of the same name.
    c.execute(QStringLiteral("DROP INDEX IF EXISTS dx_order"));
    createExchangeTables(c);
    // json_each would also walk an array, with positions in place of uids as keys, so anything but
    // an object is refused. Having no 'base' row at all is fine and copies nothing.
    if (!c.query(QStringLiteral("SELECT 1 FROM dx_buffer WHERE name='base' AND json_type(content)<>'object'")).empty())
        throw base::FormatError(QStringLiteral("Mốc đồng bộ không hợp lệ."));
    // Each member of the object becomes one row, its key being the uid. A site is its own
    // site_uid; other kinds take it from project_id in their payload, and one without it fails on
    // NOT NULL.
    c.execute(QStringLiteral(
        "INSERT INTO dx_base(uid,kind,site_uid,payload) SELECT j.key,substr(j.key,1,1), CASE WHEN "
        "substr(j.key,1,1)='p' THEN j.key ELSE json_extract(j.value,'$.project_id') END, j.value FROM dx_buffer b, "
        "json_each(b.content) j WHERE b.name='base'"));
    seedQueue(c, true);
    // Seeding finds only rows that still exist. A base record whose uid has no key was deleted
    // locally, so it is queued as a delete; the numbers must agree with phaseOf, for example 'a'
    // at position 3 gives 7 - 3 = 4.
    c.execute(QStringLiteral("INSERT OR IGNORE INTO dx_queue SELECT uid,site_uid,CASE kind WHEN 'a' THEN 4 WHEN 'd' "
                             "THEN 5 WHEN 'w' THEN 6 ELSE 7 END FROM dx_base b WHERE NOT EXISTS (SELECT 1 FROM dx_keys "
                             "k WHERE k.uid=b.uid)"));
    // Only now, because the seeding above still reads the old queue.
    c.execute(QStringLiteral("DROP TABLE dx_old_queue"));
    c.execute(QStringLiteral("INSERT INTO dx_receipt_chunks SELECT 0,content FROM dx_buffer WHERE name='receipt'"));
    c.execute(QStringLiteral("DELETE FROM dx_buffer WHERE name IN ('base','receipt')"));
    // No backfill: dx_keys already holds the keys, and inserting them again would break its
    // primary key.
    installChangeCapture(c, false);
}

} // namespace dx::db
