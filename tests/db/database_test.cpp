/*
 * Exercises the database layer on real SQLite files: opening and upgrading, transactions, watched
 * queries, argument binding, log copying and closing. Apart from the first test, which lets the
 * database pick its own path, and the direct tests on a connection, a test makes a temporary file,
 * builds a Database on it and waits for the futures its calls return. Statements are queued and
 * run later, so errors surface when a future is awaited, not when a call is made. Older or foreign
 * files are prepared through a plain Connection or a fixture before the Database sees them, and
 * checked through a fresh connection afterwards.
 */
#include "base/errors.h"
#include "db/database.h"
#include "fixtures.h"
#include "log_capture.h"
#include "test_support.h"

#include <QDir>
#include <future>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace dx;
using test::await;

namespace {

// Gives an empty string when nothing is thrown, so a comparison with an expected text also fails
// if the action wrongly succeeds. The UserFacingError handler stands first so that such an error
// is read through message() and not through what().
QString errorMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const base::UserFacingError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

qint64 count(db::Database& d, const QString& sql) { return await(d.query(sql)).at(0).at(0).toLongLong(); }

} // namespace

TEST(DatabaseOpen, NewFileInDocumentsGetsVersion3AndTheWholeSchema) {
    QTemporaryDir home;
    // Both variables must be set before the Database is built, because it is given no path and
    // works out its own from the Documents folder. The expected path below is asked from Qt under
    // the same settings.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", QDir(home.path()).filePath("Documents").toUtf8());
    db::Database database;
    EXPECT_EQ(count(database, "PRAGMA user_version"), 3);
    const QString expected =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath("Dorvanex/dorvanex.db");
    EXPECT_EQ(database.filePath(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(count(database, "SELECT count(*) FROM sqlite_schema WHERE name IN ('projects','workers',"
                              "'attendance_logs','adjustments','workers_project','attendance_period',"
                              "'adjustments_period')"),
              7);
    // The type filter keeps indexes such as dx_month out of the count. The number is exact, so
    // adding or removing a table with this prefix means changing it here too.
    EXPECT_EQ(count(database, "SELECT count(*) FROM sqlite_schema WHERE type='table' AND name LIKE 'dx_%'"), 8);
    EXPECT_EQ(count(database, "SELECT count(*) FROM sqlite_schema WHERE type='trigger'"), 12);
}

TEST(DatabaseOpen, PragmasAfterOpen) {
    test::TempDatabase file;
    db::Database database(file.path());
    // Apart from the journal mode, which is kept in the file, these settings belong to one
    // connection. They have to be read through the Database itself; a second connection would show
    // its own values.
    EXPECT_EQ(count(database, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(count(database, "PRAGMA busy_timeout"), 5000);
    EXPECT_EQ(await(database.query("PRAGMA journal_mode")).at(0).at(0).toString(), "wal");
    EXPECT_EQ(count(database, "PRAGMA synchronous"), 1); // NORMAL
    EXPECT_EQ(count(database, "PRAGMA temp_store"), 2);  // MEMORY
}

TEST(DatabaseOpen, AFileWithoutTheLookupIndexesGetsThemAndKeepsItsRows) {
    test::TempDatabase file;
    {
        db::Database database(file.path());
        await(database.execute("INSERT INTO projects (name) VALUES ('Nhà kho')"));
        await(database.execute("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (1, 'An', 300000)"));
        await(database.execute("INSERT INTO attendance_logs (project_id, worker_id, work_date, morning) "
                               "VALUES (1, 1, '2024-05-15', 1)"));
        // Dropping an index leaves user_version at 3, so the next open finds a current file and no
        // upgrade step would bring the indexes back. They must be restored on an open of an
        // up-to-date file as well.
        await(database.execute("DROP INDEX dx_month"));
        await(database.execute("DROP INDEX dx_keys_uid"));
        database.close();
    }
    db::Database database(file.path());
    EXPECT_EQ(count(database, "SELECT count(*) FROM sqlite_schema WHERE type='index' AND name IN "
                              "('dx_month','dx_keys_uid')"),
              2);
    EXPECT_EQ(count(database, "SELECT count(*) FROM attendance_logs"), 1);
    // One key each for the site, the worker and the mark: reopening neither loses keys nor adds
    // second ones.
    EXPECT_EQ(count(database, "SELECT count(*) FROM dx_keys"), 3);
}

TEST(DatabaseOpen, Version1GetsASyncKeyForEveryRowAndKeepsItsRows) {
    test::TempDatabase file;
    test::makeVersion1(file.path());
    db::Database database(file.path());
    EXPECT_EQ(count(database, "PRAGMA user_version"), 3);
    EXPECT_EQ(count(database, "SELECT count(*) FROM projects"), 2);
    EXPECT_EQ(count(database, "SELECT count(*) FROM workers"), 3);
    // The fixture makes only the core tables, so every key counted here was made by the open: 2
    // sites, 3 workers, 2 marks and 1 money item, 8 in all.
    EXPECT_EQ(count(database, "SELECT count(*) FROM dx_keys"), 2 + 3 + 2 + 1);
    // Every row has its key, of its own kind, and a mark's uid is its worker's plus the date.
    EXPECT_EQ(count(database, "SELECT count(*) FROM attendance_logs t JOIN dx_keys k ON k.kind='d' AND "
                              "k.local_id=t.id JOIN dx_keys w ON w.kind='w' AND w.local_id=t.worker_id "
                              "WHERE k.uid = 'd' || substr(w.uid,2) || '_' || t.work_date"),
              2);
    // The 6 are 2 sites, 3 workers and 1 money item. A mark's uid is longer: 'd', the 32
    // characters left of its worker's uid, '_' and a date of 10 characters make 44.
    EXPECT_EQ(count(database, "SELECT count(*) FROM dx_keys WHERE kind<>'d' AND length(uid)=33"), 6);
}

TEST(DatabaseOpen, Version2WithAnArrayBaseIsRefusedAndStaysAtVersion2) {
    test::TempDatabase file;
    // The text is valid JSON but an array, so the refusal has to come from its shape and not from
    // a parse error.
    test::makeVersion2(file.path(), "[1,2,3]");
    {
        db::Database database(file.path());
        EXPECT_EQ(errorMessage([&] { await(database.query("SELECT 1")); }), "Mốc đồng bộ không hợp lệ.");
    }
    EXPECT_EQ(test::userVersion(file.path()), 2);
    auto c = db::Connection::open(file.path());
    EXPECT_EQ(c->scalar("SELECT count(*) FROM dx_buffer WHERE name='base'").toInt(), 1);
    // The fixture dropped dx_base, so finding it here would mean that the refused upgrade had left
    // part of its work in the file.
    EXPECT_TRUE(c->query("SELECT 1 FROM sqlite_schema WHERE name='dx_base'").empty());
}

TEST(DatabaseOpen, NewerOrDamagedVersionsAreRefusedAndKeepTheirVersion) {
    // 4 is the first version above the current 3, 7 lies further off, and -1 is a value below any
    // real version.
    for (const int version : {4, 7, -1}) {
        SCOPED_TRACE(version);
        test::TempDatabase file;
        {
            auto c = db::Connection::open(file.path());
            c->execute(QStringLiteral("PRAGMA user_version=%1").arg(version));
        }
        {
            db::Database database(file.path());
            EXPECT_EQ(errorMessage([&] { await(database.query("SELECT 1")); }), "Không hỗ trợ phiên bản dữ liệu này.");
            // A failed open is tried again, and refused again.
            EXPECT_EQ(errorMessage([&] { await(database.query("SELECT 1")); }), "Không hỗ trợ phiên bản dữ liệu này.");
        }
        EXPECT_EQ(test::userVersion(file.path()), version);
        auto c = db::Connection::open(file.path());
        // The file held nothing but its version number, so an empty schema shows that the refusal
        // came before any table was created.
        EXPECT_TRUE(c->query("SELECT 1 FROM sqlite_schema").empty());
    }
}

TEST(DatabaseOpen, AFileThatIsNotADatabaseFailsTheOpenUntouched) {
    test::TempDatabase file;
    QFile f(file.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A SQLite file starts with a fixed header text, which these bytes lack. The same array is
    // compared with the file at the end, so a single changed byte would show.
    const QByteArray junk(8192, 'x');
    f.write(junk);
    f.close();
    db::Database database(file.path());
    try {
        await(database.query("SELECT 1"));
        // Without this line the test would pass when nothing is thrown, since the checks sit in
        // the handler.
        ADD_FAILURE() << "the open succeeded";
    } catch (const db::DamagedDatabaseError& e) {
        // Said in the user's words, never in SQLite's.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Tệp dữ liệu trên máy này bị hỏng.")));
    }
    database.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
}

// Another connection holding a read lock keeps the file from switching to
// write-ahead logging; the open goes on in the old journal mode.
TEST(DatabaseOpen, BusyJournalSwitchIsTolerated) {
    test::TempDatabase file;
    {
        db::Database first(file.path());
        await(first.execute("INSERT INTO projects (name) VALUES ('A')"));
    }
    auto other = db::Connection::open(file.path());
    // The file was left in write-ahead mode by the first Database. SQLite leaves that mode only
    // when no other connection has the file open, which is why the first one lives in its own
    // block.
    other->execute("PRAGMA journal_mode=DELETE");
    other->execute("BEGIN");
    // A plain BEGIN takes no lock; this read does, and holds it until the COMMIT. Without it
    // nothing would stand in the way of the journal switch.
    other->query("SELECT count(*) FROM projects");

    db::Database database(file.path());
    EXPECT_EQ(count(database, "SELECT count(*) FROM projects"), 1);
    EXPECT_EQ(await(database.query("PRAGMA journal_mode")).at(0).at(0).toString(), "delete");
    other->execute("COMMIT");
}

TEST(DatabaseTransaction, AFailedActionLeavesNothingAndWakesNoWatcher) {
    test::TempDatabase file;
    db::Database database(file.path());
    auto* watched = database.watchQuery("SELECT name FROM projects", {}, {"projects"}, &database);
    int updates = 0;
    QObject::connect(watched, &db::WatchedQuery::changed, [&] { ++updates; });
    ASSERT_TRUE(test::waitUntil([&] { return watched->status() == db::LoadStatus::Ready; }));
    // The first load may already have counted as a change. Starting again from zero leaves only
    // updates caused by the transaction.
    updates = 0;

    auto future = database.transaction([](db::Connection& c) {
        c.execute("INSERT INTO projects (name) VALUES ('A')");
        c.execute("INSERT INTO projects (name) VALUES ('B')");
        // Both inserts have run by now, so the rollback has real work to undo. The exception
        // reaches the caller through the future.
        throw base::StateError("stop");
    });
    EXPECT_EQ(errorMessage([&] { await(future); }), "stop");
    // An unwanted re-run would arrive a little later, so checking the counter at once would prove
    // nothing.
    test::settle();
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(count(database, "SELECT count(*) FROM projects"), 0);
    // The keys belong to the same transaction as their rows and have to vanish with them.
    EXPECT_EQ(count(database, "SELECT count(*) FROM dx_keys"), 0);
}

TEST(DatabaseTransaction, CommitWakesWatchersOfTheWrittenTablesOnly) {
    test::TempDatabase file;
    db::Database database(file.path());
    auto* sites = database.watchQuery("SELECT name FROM projects ORDER BY id", {}, {"projects"}, &database);
    auto* items = database.watchQuery("SELECT id FROM adjustments", {}, {"adjustments"}, &database);
    int siteUpdates = 0, itemUpdates = 0;
    QObject::connect(sites, &db::WatchedQuery::changed, [&] { ++siteUpdates; });
    QObject::connect(items, &db::WatchedQuery::changed, [&] { ++itemUpdates; });
    // The first load is one change for each list. Both must be in before the write, or a late
    // first load could be taken for an update.
    ASSERT_TRUE(test::waitUntil([&] { return siteUpdates == 1 && itemUpdates == 1; }));

    await(database.transaction([](db::Connection& c) {
        c.execute("INSERT INTO projects (name) VALUES ('A')");
        c.execute("INSERT INTO projects (name) VALUES ('B')");
    }));
    ASSERT_TRUE(test::waitUntil([&] { return siteUpdates == 2; }));
    // The wait above ends at the second change; this pause gives a third one time to show. Two
    // inserts in one commit must count as one update: 1 for the load and 1 for the commit.
    test::settle();
    EXPECT_EQ(siteUpdates, 2);
    EXPECT_EQ(itemUpdates, 1);
    // Stops the test on a wrong size, because the next line reads the second row.
    ASSERT_EQ(sites->value()->size(), 2u);
    EXPECT_EQ(sites->value()->at(1).at(0).toString(), "B");

    // Announcing by hand re-runs as a write would.
    database.announce({"adjustments"});
    EXPECT_TRUE(test::waitUntil([&] { return itemUpdates == 2; }));
}

// Statements from outside a running transaction wait for it: a reader
// issued while it runs sees all of its rows or none.
TEST(DatabaseTransaction, OutsideStatementsWaitForTheRunningTransaction) {
    test::TempDatabase file;
    db::Database database(file.path());
    // Waits for the open to finish, so that the two calls below meet a database that is already
    // running.
    await(database.execute("SELECT 1"));
    auto writing = database.transaction([](db::Connection& c) {
        for (int i = 0; i < 200; ++i)
            c.execute("INSERT INTO projects (name) VALUES (?)", {QStringLiteral("S%1").arg(i)});
    });
    // Issued without waiting for the write. As it is queued behind the transaction, the only right
    // answer is 200, not some number in between.
    auto reading = database.query("SELECT count(*) FROM projects");
    await(writing);
    EXPECT_EQ(await(reading).at(0).at(0).toLongLong(), 200);
}

TEST(DatabaseTransaction, TwoObjectsOnOneFileTakeTurns) {
    test::TempDatabase file;
    db::Database a(file.path());
    db::Database b(file.path());
    std::vector<QFuture<void>> futures;
    for (int round = 0; round < 20; ++round) {
        for (auto* d : {&a, &b}) {
            // The job may run after this loop pass has ended, so round is captured by value.
            futures.push_back(d->transaction([round](db::Connection& c) {
                const qint64 site = [&] {
                    c.execute("INSERT INTO projects (name) VALUES (?)", {QStringLiteral("R%1").arg(round)});
                    // The two objects take turns in no fixed order, so the id cannot be foreseen
                    // and must be read inside the same transaction. Rows added by triggers do not
                    // disturb it, as SQLite restores the value when a trigger ends.
                    return c.lastInsertRowId();
                }();
                for (int w = 0; w < 10; ++w)
                    c.execute("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (?, 'X', 1)", {site});
            }));
        }
    }
    for (auto& f : futures)
        await(f);
    // 20 rounds on 2 objects make 40 sites, with 10 workers each 400, and one key per row 440.
    // Reading through both objects shows that each sees the other's commits.
    EXPECT_EQ(count(a, "SELECT count(*) FROM projects"), 40);
    EXPECT_EQ(count(b, "SELECT count(*) FROM workers"), 400);
    EXPECT_EQ(count(b, "SELECT count(*) FROM dx_keys"), 440);
}

// The write-ahead log is copied back into the file after the job that
// filled it, once no other job waits: never inside the commit, so the caller
// of a large write does not wait for the copy; under steady load at the
// latest when the log has grown to four times its threshold.
// A UTF-8 argument is stored as the same text as the QString it spells, also
// when the cached statement runs again with another argument.
TEST(ConnectionArguments, AUtf8TextIsStoredAsTheSameTextAsAQString) {
    test::TempDatabase file;
    auto c = db::Connection::open(file.path());
    // Columns without a declared type convert nothing, so typeof shows exactly what the binding
    // stored. Bytes bound as a blob would report "blob" and never equal the text.
    c->execute("CREATE TABLE t (a, b)");
    // The null string is the edge case: it has to be stored as empty text. As NULL it would fail
    // both the typeof check and the comparison, since NULL = NULL does not give 1.
    const QStringList texts{QStringLiteral("Nguyễn Văn Ấn · tổ 2"), QString(), QStringLiteral("d0123_2024-05-15")};
    for (const QString& text : texts)
        c->execute("INSERT INTO t VALUES (?, ?)", {text, QVariant::fromValue(db::Utf8{text.toUtf8()})});
    const auto rows = c->query("SELECT typeof(a), typeof(b), a = b, b FROM t ORDER BY rowid");
    ASSERT_EQ(rows.size(), size_t(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(rows[size_t(i)].at(0).toString(), "text");
        EXPECT_EQ(rows[size_t(i)].at(1).toString(), "text");
        EXPECT_EQ(rows[size_t(i)].at(2).toLongLong(), 1);
        EXPECT_EQ(rows[size_t(i)].at(3).toString(), texts[i].isNull() ? QString("") : texts[i]);
    }
}

TEST(DatabaseCheckpoint, AFullLogIsCopiedBackWhenNoJobWaits) {
    test::TempDatabase file;
    db::Database database(file.path());
    await(database.execute("CREATE TABLE blobs (b BLOB)"));
    // With pages of 4096 bytes, two blobs of 2000 bytes fit on one, so 2500 rows need about 1,250
    // pages.
    const auto fillLog = [&] { // about 1,250 pages of the log
        return database.transaction(
            [](db::Connection& c) { c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
                                            "INSERT INTO blobs SELECT randomblob(2000) FROM n");
            });
    };
    // The reading is itself a job in the queue, so it also counts as the waiting job behind
    // whatever was queued before it.
    const auto framesNow = [&] { return database.run([](db::Connection& c) { return c.walFrames(); }); };
    const auto gated = [&](int writes) {
        // The worker waits until every job is queued, so that a job always waits behind each write.
        std::promise<void> open;
        // The shared future can be copied together with the lambda, which a plain std::future does
        // not allow.
        auto gate = database.run([ready = open.get_future().share()](db::Connection&) { ready.wait(); });
        std::vector<QFuture<void>> filled;
        for (int i = 0; i < writes; ++i)
            filled.push_back(fillLog());
        auto frames = framesNow();
        // Has to follow the last queued job, or the worker could find its queue empty between two
        // writes and copy the log back early. It also has to precede the await, which would
        // otherwise never end.
        open.set_value();
        return await(frames);
    };

    // One large write with a job behind it: the log stays full until that job is done.
    EXPECT_GE(gated(1), db::Database::kCheckpointFrames);
    // The reading inside gated was the last job. Once it was done nothing waited, so the copy ran
    // before this new reading.
    EXPECT_EQ(await(framesNow()), 0);
    await(database.execute("INSERT INTO blobs VALUES (x'00')"));
    EXPECT_LT(await(framesNow()), 10); // the log starts again from its beginning

    // Six large writes in a row: copied back once the log passes four times the threshold.
    EXPECT_LT(gated(6), 4 * db::Database::kCheckpointFrames);
}

TEST(DatabaseClose, QueuedStatementsFinishAndLaterOnesFail) {
    test::TempDatabase file;
    db::Database database(file.path());
    auto pending = database.execute("INSERT INTO projects (name) VALUES ('A')");
    database.close();
    // close() returns only after the queued insert is done, so the future is finished without
    // being awaited.
    EXPECT_TRUE(pending.isFinished());
    EXPECT_EQ(pending.result(), 1);
    EXPECT_THROW(await(database.query("SELECT 1")), base::StateError);
}

// What a screen shows for a failed list: the user's words, never SQLite's.
TEST(DatabaseWatch, AFailedListGivesTheTextForTheUser) {
    test::TempDatabase file;
    db::Database database(file.path());
    const QString generic = QStringLiteral("Không thể hoàn tất. Hãy kiểm tra dữ liệu và dung lượng trống rồi thử lại.");
    // The tables to watch are named by the caller and not taken from the SQL, so a statement on a
    // missing table can still be registered under projects.
    auto* missing = database.watchQuery("SELECT * FROM no_such_table", {}, {"projects"}, &database);
    auto* refused = database.watch<int>(
        {"projects"}, [](db::Connection&) -> int { throw base::StateError("Không hỗ trợ phiên bản dữ liệu này."); },
        &database);
    // A working list beside the two failing ones shows that a failure stays with its own query.
    auto* fine = database.watchQuery("SELECT 1", {}, {"projects"}, &database);
    ASSERT_TRUE(test::waitUntil([&] {
        return missing->status() == db::LoadStatus::Failed && refused->status() == db::LoadStatus::Failed &&
               fine->status() == db::LoadStatus::Ready;
    }));
    // SQLite's error is replaced by the general text, while the message of a StateError, checked
    // next, is passed on word for word.
    EXPECT_EQ(missing->errorText(), generic);
    EXPECT_EQ(refused->errorText(), QStringLiteral("Không hỗ trợ phiên bản dữ liệu này."));
    EXPECT_EQ(fine->errorText(), QString());
}

// The cause that the user does not see goes to the log, once per failure,
// under the database's category; the user's own failures are not logged.
TEST(DatabaseWatch, AFailedListLogsSQLitesCauseOnce) {
    test::TempDatabase file;
    db::Database database(file.path());
    // The capture has to be in place before the queries are created, since they may fail at any
    // time after that.
    test::LogCapture log;
    auto* missing = database.watchQuery("SELECT * FROM no_such_table", {}, {"projects"}, &database);
    auto* refused = database.watch<int>(
        {"projects"}, [](db::Connection&) -> int { throw base::StateError("Không hỗ trợ phiên bản dữ liệu này."); },
        &database);
    ASSERT_TRUE(test::waitUntil(
        [&] { return missing->status() == db::LoadStatus::Failed && refused->status() == db::LoadStatus::Failed; }));
    // Reading the text repeatedly must not log again: the single line expected below belongs to
    // the failure and not to each look at it.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(missing->errorText().contains(QStringLiteral("no such table")));
    const QStringList lines =
        log.linesWith({QStringLiteral("dorvanex.db warning: db/database.cpp:"), QStringLiteral("dx::db::SqlError"),
                       QStringLiteral("no such table: no_such_table")});
    EXPECT_EQ(lines.size(), 1) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("Không hỗ trợ"))) << log.all().toStdString();
}
