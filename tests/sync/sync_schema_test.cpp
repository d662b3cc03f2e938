// Change capture: what the triggers key and queue for local writes, and the
// upgrade of the sync tables from the earlier layout.
#include "../db/fixtures.h"
#include "db/database.h"
#include "db/sync_schema.h"
#include "test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace dx;
using test::await;

namespace {

// Runs plain SQL writes against a fresh database file and checks what the triggers leave in
// dx_keys, dx_scope and dx_queue. The rows have to exist before share() is called, because it
// copies the site's uid out of dx_keys; the queue is then read by uid and phase. Phases put
// written rows in the order site, worker, mark, money item (0 to 3) and deleted rows in the
// reverse order (4 to 7). The last tests pin the text of the queue seeding statement and open a
// version 2 file through db::Database, then read the upgraded tables back.
class ChangeCapture : public ::testing::Test {
protected:
    void SetUp() override {
        c = db::Connection::open(file.path());
        db::createCoreSchema(*c);
        db::createSyncSchema(*c);
        // Foreign key enforcement belongs to the SQLite connection and is not stored in the file,
        // so it is set here for this connection.
        c->execute("PRAGMA foreign_keys = ON");
    }
    // Pairing alone shares nothing: dx_scope stays as it is until share() is called or, with
    // include_new set, a new site is inserted.
    void pair(bool includeNew) {
        c->execute("INSERT INTO dx_link(singleton,pair,include_new) VALUES(1,'pair-1',?)", {includeNew ? 1 : 0});
    }
    // An INSERT from a SELECT: a site without a key adds no row and raises no error, so the site
    // must have been inserted before this call.
    void share(qint64 siteId) {
        c->execute("INSERT INTO dx_scope SELECT uid FROM dx_keys WHERE kind='p' AND local_id=?", {siteId});
    }
    // Gives an empty string when the row has no key. The tests compare with QString() to show that
    // a key is absent.
    QString uid(char kind, qint64 id) {
        return c->scalar("SELECT uid FROM dx_keys WHERE kind=? AND local_id=?", {QString(QChar::fromLatin1(kind)), id})
            .toString();
    }
    int queued() { return c->scalar("SELECT count(*) FROM dx_queue").toInt(); }
    // Without a queue row this is an invalid QVariant, which does not equal phase 0. A missing
    // entry is therefore never taken for a queued site.
    QVariant phaseOf(const QString& u) { return c->scalar("SELECT phase FROM dx_queue WHERE uid=?", {u}); }

    test::TempDatabase file;
    std::unique_ptr<db::Connection> c;
};

// A kind letter and 32 hex digits, 33 characters in all. The letter d is left out because the key
// of an attendance mark is built from its worker's key and the date.
const QRegularExpression kFreshUid(QStringLiteral("^[pwa][0-9a-f]{32}$"));

} // namespace

// Keys are given even without a link, so rows written before pairing already have a uid when their
// site is shared later.
TEST_F(ChangeCapture, UnpairedWritesGetKeysAndNoQueueRows) {
    c->execute("INSERT INTO projects (name) VALUES ('A')");
    c->execute("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (1, 'An', 1)");
    const QString w = uid('w', 1);
    EXPECT_TRUE(kFreshUid.match(w).hasMatch()) << w.toStdString();
    EXPECT_EQ(w.size(), 33);
    EXPECT_EQ(queued(), 0);
}

TEST_F(ChangeCapture, NewSiteJoinsTheScopeOnlyWhenIncludeNewIsSet) {
    // Both rounds use one file. The link and the queue are emptied in between, but the site of the
    // first round stays, hence lastInsertRowId() and not a fixed id.
    for (const bool includeNew : {true, false}) {
        SCOPED_TRACE(includeNew);
        c->execute("DELETE FROM dx_link");
        c->execute("DELETE FROM dx_queue");
        pair(includeNew);
        c->execute("INSERT INTO projects (name) VALUES ('A')");
        const qint64 id = c->lastInsertRowId();
        const QString p = uid('p', id);
        EXPECT_TRUE(kFreshUid.match(p).hasMatch());
        EXPECT_EQ(c->scalar("SELECT count(*) FROM dx_scope WHERE uid=?", {p}).toInt(), includeNew ? 1 : 0);
        EXPECT_EQ(phaseOf(p), includeNew ? QVariant(qint64(0)) : QVariant());
    }
}

TEST_F(ChangeCapture, AnUpdateToTheSameValuesQueuesNothing) {
    test::addSampleRows(*c);
    pair(false);
    share(1);
    // Phone is NULL before and after, and the trigger compares with IS NOT, which takes two NULLs
    // as equal. With <> the change from NULL to '0901' below would go unnoticed, as that
    // comparison gives NULL.
    c->execute("UPDATE workers SET phone = NULL, full_name = full_name WHERE id = 1");
    EXPECT_EQ(queued(), 0);
    c->execute("UPDATE workers SET phone = '0901' WHERE id = 1");
    EXPECT_EQ(phaseOf(uid('w', 1)), qint64(1));
}

TEST_F(ChangeCapture, MoneyItemAddedThenDeletedLeavesOneDeleteRow) {
    test::addSampleRows(*c);
    pair(false);
    share(1);
    c->execute(
        "INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES (1, 2, '2025-03-06', 'BONUS', 1)");
    const qint64 id = c->lastInsertRowId();
    const QString a = uid('a', id);
    EXPECT_EQ(phaseOf(a), qint64(3));
    c->execute("DELETE FROM adjustments WHERE id = ?", {id});
    // The delete takes over the queue entry of the insert: one row for the uid, its phase moved
    // from 3 to 4.
    EXPECT_EQ(queued(), 1);
    EXPECT_EQ(phaseOf(a), qint64(4));
    // The site has to be read from the queue row itself, since the key and the adjustments row are
    // both gone by now.
    EXPECT_EQ(c->scalar("SELECT site_uid FROM dx_queue WHERE uid=?", {a}).toString(), uid('p', 1));
    EXPECT_EQ(uid('a', id), QString()); // the key went with the row
}

TEST_F(ChangeCapture, AMarkDeletedAndMadeAgainGetsItsOldUid) {
    test::addSampleRows(*c);
    const QString before = uid('d', 1);
    // The w of the worker's key becomes d and the date is appended: 1 + 32 + 1 + 10 = 44
    // characters. The local id plays no part, so a mark made again under another row id still gets
    // the same uid.
    EXPECT_EQ(before, "d" + uid('w', 1).mid(1) + "_2025-03-05");
    EXPECT_EQ(before.size(), 44);
    c->execute("DELETE FROM attendance_logs WHERE id = 1");
    c->execute("INSERT INTO attendance_logs (project_id, worker_id, work_date) VALUES (1, 1, '2025-03-05')");
    EXPECT_EQ(uid('d', c->lastInsertRowId()), before);
}

TEST_F(ChangeCapture, WhileApplyingNothingIsKeyedOrQueuedButDeletesDropKeys) {
    test::addSampleRows(*c);
    pair(true);
    share(1);
    // With applying set, the triggers neither key an inserted row nor queue a change, although
    // this link has include_new and site 1 is shared. Only the removal of keys on delete goes on,
    // so that dx_keys holds no entry for a row that is gone.
    c->execute("UPDATE dx_link SET applying=1");
    c->execute("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (1, 'Dũng', 1)");
    EXPECT_EQ(uid('w', c->lastInsertRowId()), QString());
    c->execute("UPDATE workers SET daily_rate = 5 WHERE id = 1");
    c->execute("DELETE FROM adjustments WHERE id = 1");
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(uid('a', 1), QString());
}

TEST_F(ChangeCapture, ChangesOutsideTheScopeAreNotQueued) {
    test::addSampleRows(*c);
    pair(false);
    share(1);
    c->execute("UPDATE workers SET daily_rate = 5 WHERE id = 3"); // site 2
    EXPECT_EQ(queued(), 0);
    c->execute("UPDATE workers SET daily_rate = 5 WHERE id = 2"); // site 1
    EXPECT_EQ(queued(), 1);
}

TEST_F(ChangeCapture, DeletingASiteQueuesChildrenBeforeParents) {
    test::addSampleRows(*c);
    pair(false);
    share(1);
    // The statement names only the site, yet each of its workers, marks and money items must get a
    // delete entry of its own.
    c->execute("DELETE FROM projects WHERE id = 1");
    const auto rows = c->query("SELECT substr(uid,1,1) AS kind, phase FROM dx_queue ORDER BY phase, uid");
    QStringList order;
    for (const auto& r : rows)
        order << r.value("kind").toString() + QString::number(r.value("phase").toInt());
    // The delete phase is 7 minus the write phase: a 3 to 4, d 2 to 5, w 1 to 6, p 0 to 7. Going
    // through the queue by phase thus removes a row before the row it refers to.
    EXPECT_EQ(order, (QStringList{"a4", "d5", "d5", "w6", "w6", "p7"}));
    EXPECT_EQ(c->scalar("SELECT count(*) FROM dx_keys").toInt(), 2); // site 2 and its worker
}

TEST_F(ChangeCapture, UpdateTriggerTestsEveryColumnButId) {
    // The stored SQL is compared as text because a column left out of the condition would raise no
    // error: changes to it would just never be queued. Only the beginning is pinned, up to WHERE
    // EXISTS.
    const QString sql = c->scalar("SELECT sql FROM sqlite_schema WHERE name='dx_w_edit'").toString();
    EXPECT_TRUE(sql.startsWith("CREATE TRIGGER dx_w_edit AFTER UPDATE ON workers WHEN OLD.project_id IS NOT "
                               "NEW.project_id OR OLD.full_name IS NOT NEW.full_name OR OLD.role IS NOT NEW.role OR "
                               "OLD.phone IS NOT NEW.phone OR OLD.daily_rate IS NOT NEW.daily_rate OR OLD.is_active "
                               "IS NOT NEW.is_active BEGIN INSERT INTO dx_queue(uid,site_uid,phase) SELECT (SELECT "
                               "uid FROM dx_keys WHERE kind='w' AND local_id=NEW.id), (SELECT uid FROM dx_keys WHERE "
                               "kind='p' AND local_id=NEW.project_id),1 WHERE EXISTS"))
        << sql.toStdString();
    // A trigger added or dropped under a name of this pattern changes the count, so it has to be
    // adjusted along with the schema.
    EXPECT_EQ(c->scalar("SELECT count(*) FROM sqlite_schema WHERE type='trigger' AND name LIKE 'dx_%'").toInt(), 12);
}

TEST(QueueSeeding, StatementTextJoinsItsPiecesWithLineBreaks) {
    // The first argument is the phase and also picks the table: 1 reads workers, 0 reads projects.
    // OR IGNORE leaves an entry that is already queued as it is.
    EXPECT_EQ(db::queueSeedingStatement(1, false),
              "INSERT OR IGNORE INTO dx_queue(uid,site_uid,phase)\nSELECT i.uid,p.uid,1 FROM dx_scope s\nJOIN dx_keys "
              "p ON p.uid=s.uid AND p.kind='p'\nJOIN workers t ON t.project_id=p.local_id\nJOIN dx_keys i ON "
              "i.kind='w' AND i.local_id=t.id");
    // The second argument limits the seeding to rows without a dx_base entry or with one in
    // dx_old_queue. An agreed row with nothing pending is therefore not sent again.
    EXPECT_EQ(db::queueSeedingStatement(0, true),
              "INSERT OR IGNORE INTO dx_queue(uid,site_uid,phase)\nSELECT i.uid,p.uid,0 FROM dx_scope s\nJOIN dx_keys "
              "p ON p.uid=s.uid AND p.kind='p'\nJOIN projects t ON t.id=p.local_id\nJOIN dx_keys i ON i.kind='p' AND "
              "i.local_id=t.id\nWHERE NOT EXISTS(SELECT 1 FROM dx_base b WHERE b.uid=i.uid)\nOR EXISTS(SELECT 1 FROM "
              "dx_old_queue q WHERE q.uid=i.uid)");
}

TEST(SyncMigration, Version2MovesBaseAndReceiptOutAndQueuesWhatIsNotAgreed) {
    test::TempDatabase file;
    // Keys are random: read them from a first pass, then build the base from them.
    QString siteUid, workerUid;
    {
        // The inner block works on a plain Connection, so the file is still in the old layout when
        // the base is written. The block's end closes that connection before db::Database opens
        // the file.
        test::makeVersion2(file.path(), "{}");
        auto c = db::Connection::open(file.path());
        siteUid = c->scalar("SELECT uid FROM dx_keys WHERE kind='p' AND local_id=1").toString();
        workerUid = c->scalar("SELECT uid FROM dx_keys WHERE kind='w' AND local_id=1").toString();
        // The site and worker 1 are agreed; a worker deleted here since is in the base too.
        const QString base = QStringLiteral(R"({"%1":{"name":"Nhà kho"},"%2":{"project_id":"%1","full_name":"An"},)"
                                            R"("wdeadbeefdeadbeefdeadbeefdeadbeef":{"project_id":"%1"}})")
                                 .arg(siteUid, workerUid);
        c->execute("UPDATE dx_buffer SET content=? WHERE name='base'", {base});
        // Worker 1 is in the base as well, so only this pending entry can bring it into the queue
        // after the upgrade.
        c->execute("INSERT INTO dx_queue VALUES (?, ?, 1)", {workerUid, siteUid});
    }
    db::Database database(file.path());
    const auto scalar = [&](const QString& sql, const QVariantList& args = {}) {
        return await(database.query(sql, args)).at(0).at(0);
    };
    EXPECT_EQ(scalar("PRAGMA user_version").toInt(), 3);
    EXPECT_EQ(scalar("SELECT count(*) FROM dx_buffer WHERE name IN ('base','receipt')").toInt(), 0);
    EXPECT_EQ(scalar("SELECT content FROM dx_receipt_chunks WHERE part=0").toString(), R"({"revision":4})");
    EXPECT_EQ(scalar("SELECT count(*) FROM dx_base").toInt(), 3);
    // The site of a base row agrees with the project_id inside its old JSON entry.
    EXPECT_EQ(scalar("SELECT site_uid FROM dx_base WHERE uid=?", {workerUid}).toString(), siteUid);
    EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_schema WHERE name='dx_old_queue'").toInt(), 0);

    // Queued: worker 1 (pending before), worker 2, both marks and the money item
    // (no base yet), and the deleted worker as a delete. The agreed site is not.
    const auto rows = await(database.query("SELECT uid, phase FROM dx_queue ORDER BY phase, uid"));
    QStringList queued;
    for (const auto& r : rows)
        queued << r.value("uid").toString().left(1) + QString::number(r.value("phase").toInt());
    EXPECT_EQ(queued, (QStringList{"w1", "w1", "d2", "d2", "a3", "w6"}));
    EXPECT_EQ(scalar("SELECT phase FROM dx_queue WHERE uid='wdeadbeefdeadbeefdeadbeefdeadbeef'").toInt(), 6);

    // The triggers are back: a new change of the shared site is queued.
    await(database.execute("UPDATE projects SET name='Kho mới' WHERE id=1"));
    // An edited site is queued with phase 0, the same as a newly inserted one.
    EXPECT_EQ(scalar("SELECT phase FROM dx_queue WHERE uid=?", {siteUid}).toInt(), 0);
}
