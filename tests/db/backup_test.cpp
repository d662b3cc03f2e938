#include "base/errors.h"
#include "db/backup.h"
#include "fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

#include <sqlite3.h>

using namespace dx;
using namespace dx::db;
using dx::test::dump;
using dx::test::failureOf;

namespace {

class Backup : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("Dorvanex/dorvanex.db")));
        test::await(db->run([](Connection& c) { test::addSampleRows(c); }));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A portable copy of the live data, changed by `edit` on its own connection.
    QString copyWith(const QString& name, const std::function<void(Connection&)>& edit = {}) {
        const QString file = path(name);
        test::await(makePortableCopy(*db, file));
        if (edit) {
            auto c = Connection::open(file);
            c->execute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
            edit(*c);
        }
        return file;
    }
    QString validationFailure(const QString& file) {
        return failureOf([&] { test::await(validateCopy(*db, file)); });
    }
    QString replace(const QString& file) {
        const Replaced replaced = test::await(replaceWithCopy(*db, file));
        EXPECT_FALSE(replaced.damagedFileSetAside);
        return replaced.oldData;
    }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
};

} // namespace

TEST_F(Backup, PortableCopyHoldsTheFourTablesAtVersionOne) {
    const QString file = copyWith(QStringLiteral("copy.db"));
    auto c = Connection::open(file, Connection::Mode::ReadOnly);
    EXPECT_EQ(c->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(), 1);
    QStringList objects;
    for (const auto& row : c->query(QStringLiteral("SELECT type || ' ' || name AS o FROM sqlite_schema ORDER BY name")))
        objects << row.value(QStringLiteral("o")).toString();
    for (const auto& o : objects)
        EXPECT_TRUE(o.startsWith(QLatin1String("table ")) || o.contains(QLatin1String("sqlite_"))) << o.toStdString();
    EXPECT_TRUE(objects.contains(QStringLiteral("table adjustments")));
    EXPECT_EQ(c->scalar(QStringLiteral(
                            "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))
                  .toLongLong(),
              4);
    EXPECT_EQ(test::await(validateCopy(*db, file)), (CopyCounts{2, 3, 2, 1}));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT full_name FROM workers WHERE id = 2")).toString(),
              QStringLiteral("Bình"));
}

TEST_F(Backup, AnExistingTargetIsRefusedAndLeftAlone) {
    QFile existing(path(QStringLiteral("there.db")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    EXPECT_EQ(failureOf([&] { test::await(makePortableCopy(*db, path(QStringLiteral("there.db")))); }),
              QStringLiteral("Tệp đích đã tồn tại."));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
}

TEST_F(Backup, ValidationRefusesWhatIsNotAGoodCopy) {
    const QString note200 = QString(199, QLatin1Char('a')) + QStringLiteral("e\u0301"); // 201 code points, 200 clusters
    const QString note201 = QString(201, QLatin1Char('a'));
    struct Case {
        const char* label;
        std::function<QString()> make;
        QString expected; // empty: accepted
    };
    const Case cases[] = {
        {"the live file copied by hand",
         [&] {
             QFile::copy(db->filePath(), path(QStringLiteral("live.db")));
             return path(QStringLiteral("live.db"));
         },
         QStringLiteral("Phiên bản sao lưu không tương thích với Dorvanex.")},
        {"a fifth table",
         [&] { return copyWith(QStringLiteral("t5.db"), [](Connection& c) { c.execute("CREATE TABLE extra (x)"); }); },
         QStringLiteral("Tệp không đúng cấu trúc sao lưu của Dorvanex.")},
        {"a trigger",
         [&] {
             return copyWith(QStringLiteral("tr.db"), [](Connection& c) {
                 c.execute("CREATE TRIGGER t AFTER INSERT ON projects BEGIN SELECT 1; END");
             });
         },
         QStringLiteral("Tệp không đúng cấu trúc sao lưu của Dorvanex.")},
        {"a changed definition",
         [&] {
             return copyWith(QStringLiteral("def.db"),
                             [](Connection& c) { c.execute("ALTER TABLE workers ADD COLUMN x"); });
         },
         QStringLiteral("Tệp không đúng cấu trúc sao lưu của Dorvanex.")},
        {"a worker of no site",
         [&] {
             return copyWith(QStringLiteral("fk.db"), [](Connection& c) {
                 c.execute("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (99, 'X', 1)");
             });
         },
         QStringLiteral("Dữ liệu bị hỏng hoặc không khớp giữa các bảng.")},
        {"a daily rate of 350000.5",
         [&] {
             return copyWith(QStringLiteral("rate.db"),
                             [](Connection& c) { c.execute("UPDATE workers SET daily_rate = 350000.5 WHERE id = 1"); });
         },
         QStringLiteral("Bản sao có giá trị ngoài phạm vi được hỗ trợ.")},
        {"an amount of 10^12",
         [&] {
             return copyWith(QStringLiteral("amount.db"),
                             [](Connection& c) { c.execute("UPDATE adjustments SET amount = 1000000000000"); });
         },
         QStringLiteral("Bản sao có giá trị ngoài phạm vi được hỗ trợ.")},
        {"a weight over 100",
         [&] {
             return copyWith(QStringLiteral("weight.db"),
                             [](Connection& c) { c.execute("UPDATE projects SET evening_multiplier = 100.5"); });
         },
         QStringLiteral("Bản sao có giá trị ngoài phạm vi được hỗ trợ.")},
        {"201 code points in 200 clusters",
         [&] {
             return copyWith(QStringLiteral("n200.db"),
                             [&](Connection& c) { c.execute("UPDATE attendance_logs SET note = ?", {note200}); });
         },
         QString()},
        {"201 clusters",
         [&] {
             return copyWith(QStringLiteral("n201.db"),
                             [&](Connection& c) { c.execute("UPDATE adjustments SET note = ?", {note201}); });
         },
         QStringLiteral("Bản sao có ghi chú dài quá 200 ký tự.")},
        {"a text file named .db",
         [&] {
             QFile f(path(QStringLiteral("text.db")));
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(400, 'x'));
             return f.fileName();
         },
         QStringLiteral("Không đọc được tệp sao lưu SQLite của Dorvanex.")},
        {"an empty file",
         [&] {
             QFile f(path(QStringLiteral("empty.db")));
             f.open(QIODevice::WriteOnly);
             return f.fileName();
         },
         QStringLiteral("Tệp sao lưu trống hoặc hỏng.")},
        {"no file", [&] { return path(QStringLiteral("missing.db")); }, QStringLiteral("Tệp sao lưu trống hoặc hỏng.")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(validationFailure(k.make()), k.expected);
    }
}

TEST_F(Backup, ValidationsBackToBackEachAnswerOnce) {
    // The check hands over between threads for every copy; thousands in a
    // row, failing at once or after reading the file, each answer once.
    const QString empty = path(QStringLiteral("empty.db"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString good = copyWith(QStringLiteral("good.db"));
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(validationFailure(empty), QStringLiteral("Tệp sao lưu trống hoặc hỏng.")) << i;
        if (i % 10 == 0) {
            ASSERT_EQ(test::await(validateCopy(*db, good)), (CopyCounts{2, 3, 2, 1})) << i;
        }
    }
}

TEST_F(Backup, RestoreThenUndoReturnsTheDataAndSwapsTheCopies) {
    const QString before = dump(*db);
    const QString copy = copyWith(QStringLiteral("b.db"), [](Connection& c) {
        c.execute("DELETE FROM workers WHERE project_id = 2");
        c.execute("DELETE FROM projects WHERE id = 2");
        c.execute("UPDATE workers SET full_name = 'An mới' WHERE id = 1");
    });
    EXPECT_EQ(replace(copy), preRestoreFile(*db));
    const QString restored = dump(*db);
    EXPECT_NE(restored, before);
    EXPECT_TRUE(restored.contains(QStringLiteral("An mới")));
    EXPECT_EQ(test::await(validateCopy(*db, preRestoreFile(*db))), (CopyCounts{2, 3, 2, 1}));

    // Undo: the pre-restore copy goes in through a working copy, as the sheet does it.
    QFile::copy(preRestoreFile(*db), path(QStringLiteral("nhap.db")));
    EXPECT_EQ(replace(path(QStringLiteral("nhap.db"))), preRestoreFile(*db));
    EXPECT_EQ(dump(*db), before);
    EXPECT_EQ(test::await(validateCopy(*db, preRestoreFile(*db))), (CopyCounts{1, 2, 2, 1}));
    EXPECT_EQ(QDir(QFileInfo(db->filePath()).absolutePath()).entryList({QStringLiteral("truoc-khoi-phuc.db.*")}).size(),
              0);
}

TEST_F(Backup, ARestoreThatFailsWhileLoadingChangesNothing) {
    const QString copy = copyWith(QStringLiteral("b.db"), [](Connection& c) { c.execute("DELETE FROM adjustments"); });
    ASSERT_EQ(replace(copy), preRestoreFile(*db)); // an older pre-restore copy
    const QString olderCopy = dump(*db);
    const QString second =
        copyWith(QStringLiteral("c.db"), [](Connection& c) { c.execute("UPDATE workers SET role = 'Khác'"); });
    // Paired between the first check and the load: the load refuses inside its transaction.
    test::await(db->execute("INSERT INTO dx_link (singleton, pair, include_new) VALUES (1, 'p', 1)"));
    EXPECT_EQ(failureOf([&] { replace(second); }),
              QStringLiteral("Hãy hủy ghép đôi trong Đồng bộ trước khi khôi phục để tránh thay dữ liệu trên máy kia."));
    EXPECT_EQ(dump(*db), olderCopy);
    EXPECT_EQ(test::await(validateCopy(*db, preRestoreFile(*db))), (CopyCounts{2, 3, 2, 1}));
    const QDir folder(QFileInfo(db->filePath()).absolutePath());
    EXPECT_TRUE(folder.entryList({QStringLiteral("truoc-khoi-phuc.db.*")}).isEmpty());
    // And the restore as a whole is refused before any dialog while paired.
    EXPECT_EQ(
        failureOf([&] { test::await(requireUnpaired(*db)); }),
        QStringLiteral("Hãy hủy ghép đôi trong Đồng bộ trước khi khôi phục. Các bản sao vẫn được giữ trên máy này."));
}

TEST_F(Backup, ARestoreInterruptedAtAnyStatementLeavesTheOldDataOrTheCopy) {
    const QString before = dump(*db);
    const QString copy = copyWith(QStringLiteral("b.db"), [](Connection& c) {
        c.execute("UPDATE workers SET daily_rate = 1 WHERE id = 3");
        c.execute("DELETE FROM attendance_logs WHERE worker_id = 2");
    });
    QString restored;
    {
        QTemporaryDir other;
        Database probe(other.filePath(QStringLiteral("p/dorvanex.db")));
        test::await(probe.run([](Connection& c) { test::addSampleRows(c); }));
        QFile::copy(copy, other.filePath(QStringLiteral("b.db")));
        test::await(replaceWithCopy(probe, other.filePath(QStringLiteral("b.db"))));
        restored = dump(probe);
        probe.close();
    }
    ASSERT_NE(restored, before);

    bool completed = false;
    for (int failAt = 1; failAt <= 200 && !completed; ++failAt) {
        SCOPED_TRACE(failAt);
        auto count = std::make_shared<std::atomic<int>>(0);
        test::await(db->run([count, failAt](Connection& c) {
            c.setAfterStatement([count, failAt](const QString&) {
                if (++*count == failAt)
                    throw std::runtime_error("injected");
            });
        }));
        const QString failure = failureOf([&] { replace(copy); });
        test::await(db->run([](Connection& c) { c.setAfterStatement({}); }));
        const QString now = dump(*db);
        EXPECT_TRUE(now == before || now == restored);
        if (failure.isEmpty()) {
            completed = true;
            EXPECT_EQ(now, restored);
        } else if (now == restored) {
            // Failed after the commit (the detach): the copy is in; put the old data back.
            QFile::copy(preRestoreFile(*db), path(QStringLiteral("back.db")));
            replace(path(QStringLiteral("back.db")));
            QFile::remove(path(QStringLiteral("back.db")));
        }
        ASSERT_EQ(test::await(db->query("PRAGMA database_list")).size(), 1u) << "a copy stayed attached";
        if (!completed) {
            ASSERT_EQ(dump(*db), before);
        }
    }
    EXPECT_TRUE(completed);
}

TEST_F(Backup, CompactionWaitsForNoOneAndRefusesWhileTheLogIsBusy) {
    test::await(db->execute("INSERT INTO projects (name) VALUES ('Thêm')"));
    auto reader = Connection::open(db->filePath());
    sqlite3_busy_timeout(reader->handle(), 0);
    reader->execute(QStringLiteral("BEGIN"));
    reader->query(QStringLiteral("SELECT COUNT(*) FROM projects"));
    test::await(db->execute("INSERT INTO projects (name) VALUES ('Nữa')"));
    const QString before = dump(*db);
    EXPECT_EQ(failureOf([&] { test::await(compactDatabase(*db), 30000); }),
              QStringLiteral("Dữ liệu đang được sử dụng. Hãy thử lại sau."));
    EXPECT_EQ(dump(*db), before);
    reader->execute(QStringLiteral("COMMIT"));
    reader.reset();
    test::await(compactDatabase(*db));
    EXPECT_EQ(dump(*db), before);
    // VACUUM's copy went to disk; the connection's temporary data is in memory again.
    EXPECT_EQ(test::await(db->query("PRAGMA temp_store")).at(0).at(0).toInt(), 2);
}

TEST_F(Backup, DatedAndPrePairingCopies) {
    EXPECT_EQ(datedCopyName(QDateTime(QDate(2024, 5, 6), QTime(14, 3, 9))),
              QStringLiteral("Dorvanex-2024-05-06T14-03-09.db"));
    const QString dated = test::await(makeDatedCopy(*db, path(QStringLiteral("work"))));
    EXPECT_TRUE(QFileInfo(dated).fileName().startsWith(QLatin1String("Dorvanex-")));
    EXPECT_EQ(test::await(validateCopy(*db, dated)), (CopyCounts{2, 3, 2, 1}));

    EXPECT_EQ(test::await(makePrePairingCopy(*db)), prePairingFile(*db));
    EXPECT_EQ(test::await(validateCopy(*db, prePairingFile(*db))), (CopyCounts{2, 3, 2, 1}));

    // The kept copy cannot be replaced (here: a folder holds its name): the stamped file stays.
    QFile::remove(prePairingFile(*db));
    QDir().mkpath(prePairingFile(*db) + QStringLiteral("/busy"));
    EXPECT_EQ(failureOf([&] { test::await(makePrePairingCopy(*db)); }),
              QStringLiteral("Chưa lưu được bản trước khi ghép đôi. Hãy đóng tệp sao lưu và thử lại."));
    const QDir folder(QFileInfo(db->filePath()).absolutePath());
    EXPECT_EQ(folder.entryList({QStringLiteral("truoc-ghep-doi-*.db")}).size(), 1);
}
