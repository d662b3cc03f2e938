// libFuzzer target: arbitrary bytes as a copy brought back for a restore,
// through the validation the Backup sheet runs before anything is replaced.
// Every input is written to a file and validated against a live database with
// the sample rows; anything but one of the validation's own failures (a
// base::StateError) is a finding, and so are counts that do not fit the file.
//
// With DX_FUZZ_SEEDS=<folder> set, the start-up also writes seeds there: a
// good portable copy and copies that each fail one of the checks.
#include "base/errors.h"
#include "db/backup.h"
#include "db/sqlite.h"
#include "fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace dx;
using namespace dx::db;

namespace {

struct Live {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    QString input;
};

Live* live = nullptr;

template <class T>
T wait(QFuture<T> f) {
    f.waitForFinished();
    return f.result();
}

void writeSeeds(const QString& folder) {
    QDir().mkpath(folder);
    const auto copy = [&](const QString& name, const char* edit) {
        const QString file = QDir(folder).filePath(name);
        QFile::remove(file);
        wait(makePortableCopy(*live->db, file).then([] { return 0; }));
        if (edit) {
            auto c = Connection::open(file);
            c->execute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
            c->execute(QString::fromUtf8(edit));
        }
    };
    copy("seed-good", nullptr);
    copy("seed-version", "PRAGMA user_version = 2");
    copy("seed-trigger", "CREATE TRIGGER t AFTER INSERT ON projects BEGIN SELECT 1; END");
    copy("seed-extra-table", "CREATE TABLE extra (x)");
    copy("seed-range", "UPDATE workers SET daily_rate = 1000000000000 WHERE id = 1");
    copy("seed-note", "UPDATE attendance_logs SET note = printf('%.201c', 'x') WHERE rowid = 1");
    copy("seed-orphan", "PRAGMA foreign_keys = OFF; INSERT INTO workers (id, project_id, full_name, daily_rate) "
                        "VALUES (9, 99, 'X', 1)");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    live = new Live;
    // libFuzzer ends with exit(): remove the live database's folder then.
    std::atexit([] { delete live; });
    live->db = std::make_unique<Database>(live->dir.filePath(QStringLiteral("Dorvanex/dorvanex.db")));
    wait(live->db->run([](Connection& c) {
        test::addSampleRows(c);
        return 0;
    }));
    live->input = live->dir.filePath(QStringLiteral("input.db"));
    if (const char* seeds = std::getenv("DX_FUZZ_SEEDS"))
        writeSeeds(QString::fromLocal8Bit(seeds));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(live->input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    try {
        const CopyCounts counts = wait(validateCopy(*live->db, live->input));
        // Every counted row takes room in the file.
        const qint64 rows = counts.sites + counts.workers + counts.attendanceRows + counts.moneyItems;
        if (counts.sites < 0 || counts.workers < 0 || counts.attendanceRows < 0 || counts.moneyItems < 0 ||
            rows > qint64(size))
            std::abort();
    } catch (const base::StateError&) {
    }
    return 0;
}
