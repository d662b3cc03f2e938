// A database file that cannot be read: what the user is told, and how a
// backup copy takes its place while the damaged file is kept.
#include "base/errors.h"
#include "db/backup.h"
#include "fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

using namespace dx;
using namespace dx::db;
using dx::test::dump;
using dx::test::failureOf;

namespace {

const QString kDamagedText = QStringLiteral(
    "Tệp dữ liệu trên máy này bị hỏng. Hãy vào Trang chủ → Sao lưu và khôi phục → Khôi phục từ tệp .db và chọn một "
    "bản sao lưu.");

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray randomBytes(int size, unsigned seed) {
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(generator() & 0xff);
    return bytes;
}

enum class Damage { RandomBytes, CutOff, SitesPageOverwritten };

struct Case {
    Damage damage;
    // A log that a crash left beside the file, with committed writes of
    // another file: played into the new file it would replace its pages.
    bool staleLog;
};

std::string caseName(const Case& c) {
    std::string name = c.damage == Damage::RandomBytes ? "RandomBytes"
                       : c.damage == Damage::CutOff    ? "CutOff"
                                                       : "SitesPageOverwritten";
    return c.staleLog ? name + "WithStaleLog" : name;
}

class DamagedFile : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        live = dir.filePath(QStringLiteral("Dorvanex/dorvanex.db"));
        // A good file with the sample rows, and a portable copy of it that
        // holds one site fewer and a renamed worker.
        {
            Database good(live);
            test::await(good.run([](Connection& c) {
                test::addSampleRows(c);
                // Enough rows for the file to span many pages.
                for (int i = 0; i < 300; ++i)
                    c.execute("INSERT INTO projects (name, location) VALUES (?, ?)",
                              {QStringLiteral("Công trình %1").arg(i), QString(150, QLatin1Char('x'))});
            }));
            copy = dir.filePath(QStringLiteral("copy.db"));
            test::await(good.execute("DELETE FROM projects WHERE id > 2"));
            test::await(makePortableCopy(good, copy));
            auto c = Connection::open(copy);
            c->execute("DELETE FROM workers WHERE project_id = 2");
            c->execute("DELETE FROM projects WHERE id = 2");
            c->execute("UPDATE workers SET full_name = 'An mới' WHERE id = 1");
            test::await(good.execute("INSERT INTO projects (name) VALUES ('Sau bản sao')"));
            good.close();
        }
        {
            Database restored(dir.filePath(QStringLiteral("expected/dorvanex.db")));
            test::await(restored.run([](Connection& c) { c.execute("SELECT 1"); }));
            const QString working = dir.filePath(QStringLiteral("expected-copy.db"));
            QFile::copy(copy, working);
            test::await(replaceWithCopy(restored, working));
            expected = dump(restored);
        }
        if (GetParam().staleLog) {
            // Committed writes that were still in the log when the file went bad.
            auto c = Connection::open(live);
            c->query("PRAGMA journal_mode = WAL");
            c->execute("PRAGMA wal_autocheckpoint = 0");
            c->execute("UPDATE workers SET role = 'Thợ phụ' WHERE id = 3");
            logBytes = readAll(live + QStringLiteral("-wal"));
            ASSERT_FALSE(logBytes.isEmpty());
        }
        if (GetParam().damage == Damage::RandomBytes) {
            writeAll(live, randomBytes(64 * 1024, 7));
        } else if (GetParam().damage == Damage::CutOff) {
            const QByteArray good = readAll(live);
            ASSERT_GT(good.size(), 8 * 4096);
            writeAll(live, good.left(good.size() / 2));
        } else {
            // The file opens, but the sites' own page is garbage.
            qint64 page = 0, pageSize = 0;
            {
                auto c = Connection::open(live);
                page = c->scalar("SELECT rootpage FROM sqlite_schema WHERE name = 'projects'").toLongLong();
                pageSize = c->scalar("PRAGMA page_size").toLongLong();
            }
            QByteArray bytes = readAll(live);
            ASSERT_GT(page, 1);
            bytes.replace((page - 1) * pageSize, pageSize, randomBytes(int(pageSize), 9));
            writeAll(live, bytes);
        }
        damagedBytes = readAll(live);
        if (GetParam().staleLog)
            writeAll(live + QStringLiteral("-wal"), logBytes);
        db = std::make_unique<Database>(live);
    }

    QDir folder() const { return QFileInfo(live).absoluteDir(); }
    QStringList asideFiles() const {
        return folder().entryList({QStringLiteral("dorvanex-hong-*")}, QDir::Files, QDir::Name);
    }
    QStringList newFiles() const { return folder().entryList({QStringLiteral("dorvanex-moi-*")}, QDir::Files); }
    Replaced replace() {
        const QString working = dir.filePath(QStringLiteral("nhap.db"));
        QFile::remove(working);
        QFile::copy(copy, working);
        return test::await(replaceWithCopy(*db, working));
    }

    QTemporaryDir dir;
    QString live;
    QString copy;
    QString expected;
    QByteArray damagedBytes;
    QByteArray logBytes;
    std::unique_ptr<Database> db;
};

} // namespace

TEST_P(DamagedFile, EveryReadSaysSoInVietnamese) {
    const QString failure = failureOf([&] { test::await(db->query("SELECT * FROM projects")); });
    EXPECT_EQ(failure, kDamagedText);
    // What the screens show comes from the watched lists.
    auto* sites = db->watchQuery("SELECT * FROM projects", {}, {QStringLiteral("projects")});
    ASSERT_TRUE(test::waitUntil([&] { return sites->status() == db::LoadStatus::Failed; }));
    EXPECT_EQ(sites->errorText(), kDamagedText);
    try {
        std::rethrow_exception(sites->error());
    } catch (const base::StateError& e) {
        EXPECT_EQ(e.message(), kDamagedText);
    } catch (...) {
        ADD_FAILURE() << "not a state error";
    }
    delete sites;
    EXPECT_EQ(readAll(live), damagedBytes);
}

TEST_P(DamagedFile, AValidCopyTakesItsPlaceAndTheDamagedFileIsKept) {
    EXPECT_EQ(test::await(validateCopy(*db, copy)), (CopyCounts{1, 2, 2, 1}));
    test::await(requireUnpaired(*db));

    auto* sites = db->watchQuery("SELECT name FROM projects ORDER BY id", {}, {QStringLiteral("projects")});
    ASSERT_TRUE(test::waitUntil([&] { return sites->status() == db::LoadStatus::Failed; }));

    const Replaced replaced = replace();
    EXPECT_TRUE(replaced.damagedFileSetAside);
    const QFileInfo aside(replaced.oldData);
    EXPECT_EQ(aside.absolutePath(), folder().absolutePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^dorvanex-hong-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.db$"))
                    .match(aside.fileName())
                    .hasMatch())
        << aside.fileName().toStdString();
    EXPECT_EQ(readAll(replaced.oldData), damagedBytes);
    // Only the damaged file and the side files SQLite keeps beside it.
    const QStringList asideNames = asideFiles();
    EXPECT_TRUE(asideNames.contains(aside.fileName()));
    for (const QString& name : asideNames) {
        EXPECT_TRUE(name == aside.fileName() || name == aside.fileName() + QStringLiteral("-wal") ||
                    name == aside.fileName() + QStringLiteral("-shm"))
            << name.toStdString();
    }
    // A log went with its file, so the two still belong together.
    if (GetParam().staleLog) {
        EXPECT_EQ(readAll(replaced.oldData + QStringLiteral("-wal")), logBytes);
    }
    EXPECT_TRUE(newFiles().isEmpty());
    EXPECT_TRUE(folder().entryList({QStringLiteral("truoc-khoi-phuc.db*")}).isEmpty());

    // The live file is a current database holding the copy's rows.
    EXPECT_EQ(dump(*db), expected);
    EXPECT_EQ(test::await(db->query("PRAGMA user_version")).front().at(0).toLongLong(), Database::kSchemaVersion);
    EXPECT_TRUE(test::await(db->query("SELECT 1 FROM dx_link")).empty());
    EXPECT_EQ(test::await(db->query("PRAGMA foreign_keys")).front().at(0).toLongLong(), 1);
    // The watched lists read the new file without being asked.
    ASSERT_TRUE(test::waitUntil([&] { return sites->status() == db::LoadStatus::Ready; }));
    ASSERT_EQ(sites->value()->size(), 1u);
    EXPECT_EQ(sites->value()->front().value(QStringLiteral("name")).toString(), QStringLiteral("Nhà kho"));
    delete sites;

    // A later restore is an ordinary one again.
    const QString second = dir.filePath(QStringLiteral("second.db"));
    QFile::copy(copy, second);
    test::await(db->execute("INSERT INTO projects (name) VALUES ('Mới')"));
    const Replaced again = test::await(replaceWithCopy(*db, second));
    EXPECT_FALSE(again.damagedFileSetAside);
    EXPECT_EQ(again.oldData, preRestoreFile(*db));
    EXPECT_EQ(dump(*db), expected);

    // Opened again from the files alone, the live file still holds the copy's rows.
    db->close();
    Database reopened(live);
    EXPECT_EQ(dump(reopened), expected);
}

TEST_P(DamagedFile, AFailureAtAnyStepLeavesTheDamagedFileWhereItWas) {
    bool completed = false;
    for (int failAt = 1; failAt <= 20 && !completed; ++failAt) {
        SCOPED_TRACE(failAt);
        int steps = 0;
        QString failedStep;
        setDamagedFileStepHook([&](const QString& step) {
            if (++steps == failAt) {
                failedStep = step;
                throw std::runtime_error("injected");
            }
        });
        const QString failure = failureOf([&] { replace(); });
        setDamagedFileStepHook({});
        if (failure.isEmpty()) {
            completed = true;
            break;
        }
        EXPECT_EQ(failure, QStringLiteral("injected")) << failedStep.toStdString();
        EXPECT_EQ(readAll(live), damagedBytes) << failedStep.toStdString();
        EXPECT_EQ(readAll(live + QStringLiteral("-wal")), logBytes) << failedStep.toStdString();
        EXPECT_TRUE(asideFiles().isEmpty()) << failedStep.toStdString();
        EXPECT_TRUE(newFiles().isEmpty()) << failedStep.toStdString();
        EXPECT_EQ(failureOf([&] { test::await(db->query("SELECT 1 FROM projects")); }), kDamagedText);
    }
    EXPECT_TRUE(completed);
    EXPECT_EQ(dump(*db), expected);
}

TEST_P(DamagedFile, AnInvalidCopyIsRefusedWithItsOwnText) {
    const QString bad = dir.filePath(QStringLiteral("bad.db"));
    {
        auto c = Connection::open(bad);
        c->execute("CREATE TABLE projects (id INTEGER PRIMARY KEY)");
        c->execute("PRAGMA user_version = 1");
        c->execute("CREATE TABLE filler (x)");
        c->execute("INSERT INTO filler VALUES (randomblob(500))");
    }
    EXPECT_EQ(failureOf([&] { test::await(validateCopy(*db, bad)); }),
              QStringLiteral("Tệp không đúng cấu trúc sao lưu của Dorvanex."));
    EXPECT_EQ(failureOf([&] { test::await(replaceWithCopy(*db, bad)); }),
              QStringLiteral("Tệp không đúng cấu trúc sao lưu của Dorvanex."));
    EXPECT_EQ(readAll(live), damagedBytes);
    EXPECT_TRUE(asideFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFile,
                         ::testing::Values(Case{Damage::RandomBytes, false}, Case{Damage::CutOff, false},
                                           Case{Damage::SitesPageOverwritten, false}, Case{Damage::RandomBytes, true}),
                         [](const auto& info) { return caseName(info.param); });

TEST(NewerFile, KeepsItsMessageAndIsNeverReplaced) {
    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("Dorvanex/dorvanex.db"));
    {
        Database good(live);
        test::await(good.run([](Connection& c) { test::addSampleRows(c); }));
        test::await(makePortableCopy(good, dir.filePath(QStringLiteral("copy.db"))));
        test::await(good.execute("PRAGMA user_version = 4"));
        good.close();
    }
    const QByteArray before = readAll(live);
    Database db(live);
    const QString versionText = QStringLiteral("Không hỗ trợ phiên bản dữ liệu này.");
    EXPECT_EQ(failureOf([&] { test::await(db.query("SELECT * FROM projects")); }), versionText);
    EXPECT_EQ(failureOf([&] { test::await(requireUnpaired(db)); }), versionText);
    EXPECT_EQ(failureOf([&] { test::await(validateCopy(db, dir.filePath(QStringLiteral("copy.db")))); }), versionText);
    EXPECT_EQ(failureOf([&] { test::await(replaceWithCopy(db, dir.filePath(QStringLiteral("copy.db")))); }),
              versionText);
    db.close();
    EXPECT_EQ(readAll(live), before);
    EXPECT_EQ(test::userVersion(live), 4);
    EXPECT_TRUE(QFileInfo(live).absoluteDir().entryList({QStringLiteral("dorvanex-hong-*")}).isEmpty());
}
