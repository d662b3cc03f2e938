#include "db/backup.h"

#include "base/computation_pool.h"
#include "base/errors.h"
#include "db/log.h"
#include "db/schema.h"
#include "db/sqlite.h"
#include "db/sync_schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <QtConcurrent>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace dx::db {

namespace {

const QStringList kCoreTables = {QStringLiteral("projects"), QStringLiteral("workers"),
                                 QStringLiteral("attendance_logs"), QStringLiteral("adjustments")};

constexpr const char* kTableListSql =
    "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name";

using Definitions = std::map<QString, QString>;

Definitions tableDefinitions(Connection& c) {
    Definitions out;
    for (const auto& row : c.query(QString::fromLatin1(kTableListSql)))
        out.emplace(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("sql")).toString());
    return out;
}

// The definitions that a new file of this version is made with: what a copy
// is checked against when the live file cannot be read.
const Definitions& freshDefinitions() {
    static const Definitions definitions = [] {
        auto c = Connection::open(QStringLiteral(":memory:"));
        createCoreSchema(*c);
        return tableDefinitions(*c);
    }();
    return definitions;
}

Definitions liveOrFreshDefinitions(FileJob& job) {
    try {
        return tableDefinitions(job.connection());
    } catch (const std::exception& e) {
        if (!isDamagedFileFailure(e))
            throw;
        base::logFailure(lcDb(), e, "damaged file, the fresh schema's tables are used");
        return freshDefinitions();
    }
}

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// Runs body with `file` attached as `alias`, detaching also when a step fails.
// Once body has committed, a failing detach no longer undoes anything, so it
// is not a failure of the whole (the alias goes with the next detach or close).
template <class F>
void withAttached(Connection& c, const QString& file, const QString& alias, F body) {
    const QString detach = QStringLiteral("DETACH DATABASE ") + alias;
    try {
        c.execute(QStringLiteral("ATTACH DATABASE ? AS ") + alias, {absolute(file)});
        body();
    } catch (...) {
        try {
            c.execute(detach);
        } catch (...) {
            base::logFailure(lcDb(), std::current_exception(), "detach after a failure");
        }
        throw;
    }
    try {
        c.execute(detach);
    } catch (...) {
        base::logFailure(lcDb(), std::current_exception(), "detach");
    }
}

void writePortableCopy(Connection& c, const QString& target) {
    if (QFileInfo::exists(target))
        throw base::StateError(QStringLiteral("Tệp đích đã tồn tại."));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw std::runtime_error("Cannot create the copy's folder");
    const Definitions live = tableDefinitions(c);
    withAttached(c, target, QStringLiteral("portable"), [&] {
        c.transaction([&] {
            for (const QString& table : kCoreTables) {
                const auto it = live.find(table);
                if (it == live.end())
                    throw std::runtime_error("A core table is missing");
                QString definition = it->second;
                definition.replace(definition.indexOf(QLatin1String("CREATE TABLE ")), 13,
                                   QStringLiteral("CREATE TABLE portable."));
                c.execute(definition);
                c.execute(QStringLiteral("INSERT INTO portable.") + table + QStringLiteral(" SELECT * FROM main.") +
                          table);
            }
            c.execute(QStringLiteral("PRAGMA portable.user_version = 1"));
        });
    });
}

int graphemeClusters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (finder.toNextBoundary() > 0)
        ++clusters;
    return clusters;
}

void requireGoodSize(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists() || info.size() <= 99)
        throw base::StateError(QStringLiteral("Tệp sao lưu trống hoặc hỏng."));
}

CopyCounts checkCopy(const QString& file, const Definitions& live) {
    const auto unreadable = [] {
        return base::StateError(QStringLiteral("Không đọc được tệp sao lưu SQLite của Dorvanex."));
    };
    try {
        auto c = Connection::open(file, Connection::Mode::ReadOnly);
        c->execute(QStringLiteral("PRAGMA trusted_schema = OFF"));
        c->execute(QStringLiteral("PRAGMA query_only = ON"));
        if (c->scalar(QStringLiteral("PRAGMA user_version")).toLongLong() != 1)
            throw base::StateError(QStringLiteral("Phiên bản sao lưu không tương thích với Dorvanex."));

        const Definitions found = tableDefinitions(*c);
        bool sameStructure = found.size() == 4;
        for (const auto& [name, sql] : found) {
            const auto it = live.find(name);
            sameStructure = sameStructure && kCoreTables.contains(name) && it != live.end() && it->second == sql;
        }
        if (!sameStructure ||
            !c->query(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type IN ('trigger', 'view') LIMIT 1")).empty())
            throw base::StateError(QStringLiteral("Tệp không đúng cấu trúc sao lưu của Dorvanex."));

        if (c->scalar(QStringLiteral("PRAGMA quick_check(1)")).toString() != QLatin1String("ok") ||
            !c->query(QStringLiteral("PRAGMA foreign_key_check")).empty())
            throw base::StateError(QStringLiteral("Dữ liệu bị hỏng hoặc không khớp giữa các bảng."));

        static const std::pair<const char*, const char*> ranges[] = {
            {"projects", "max(morning_weight, afternoon_weight, evening_weight, evening_multiplier) > 100 OR "
                         "length(location) > 200"},
            {"workers", "daily_rate > 999999999999 OR daily_rate != CAST(daily_rate AS INTEGER) OR length(role) > 80 "
                        "OR length(phone) > 24"},
            {"adjustments", "amount > 999999999999 OR amount != CAST(amount AS INTEGER)"},
        };
        for (const auto& [table, condition] : ranges) {
            const QString sql =
                QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(QLatin1String(table), QLatin1String(condition));
            if (!c->query(sql).empty())
                throw base::StateError(QStringLiteral("Bản sao có giá trị ngoài phạm vi được hỗ trợ."));
        }

        for (const char* table : {"attendance_logs", "adjustments"}) {
            const auto notes =
                c->query(QStringLiteral("SELECT note FROM %1 WHERE length(note) > 200").arg(QLatin1String(table)));
            for (const auto& row : notes) {
                if (graphemeClusters(row.value(QStringLiteral("note")).toString()) > 200)
                    throw base::StateError(QStringLiteral("Bản sao có ghi chú dài quá 200 ký tự."));
            }
        }

        const auto count = [&](const char* table) {
            return c->query(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)))
                .front()
                .value(QStringLiteral("n"))
                .toLongLong();
        };
        return CopyCounts{count("projects"), count("workers"), count("attendance_logs"), count("adjustments")};
    } catch (const SqlError& e) {
        base::logFailure(lcDb(), e, "copy unreadable");
        throw unreadable();
    }
}

void loadCopy(Connection& c, const QString& workingCopy) {
    withAttached(c, workingCopy, QStringLiteral("incoming"), [&] {
        c.transaction([&] {
            if (!c.query(QStringLiteral("SELECT 1 FROM dx_link")).empty())
                throw base::StateError(QStringLiteral(
                    "Hãy hủy ghép đôi trong Đồng bộ trước khi khôi phục để tránh thay dữ liệu trên máy kia."));
            for (auto it = kCoreTables.crbegin(); it != kCoreTables.crend(); ++it)
                c.execute(QStringLiteral("DELETE FROM main.") + *it);
            for (const QString& table : kCoreTables)
                c.execute(QStringLiteral("INSERT INTO main.") + table + QStringLiteral(" SELECT * FROM incoming.") +
                          table);
            if (!c.query(QStringLiteral("PRAGMA main.foreign_key_check")).empty())
                throw base::StateError(QStringLiteral("Bản sao chứa dữ liệu không khớp công trình."));
        });
    });
    // A delete that emptied a table is not always seen by the update hook.
    for (const QString& table : kCoreTables)
        c.markChanged(table);
}

QString folderOf(const Database& db) { return QFileInfo(db.filePath()).absolutePath(); }

QString microsNow() {
    using namespace std::chrono;
    return QString::number(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

// Moves from onto to, replacing a file already there in one step.
bool replaceFile(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(from.toStdU16String(), to.toStdU16String(), error);
    return !error;
}

std::mutex damagedFileStepMutex;
std::function<void(const QString&)> damagedFileStep;

void damagedFileStepCheck(const QString& step) {
    std::function<void(const QString&)> hook;
    {
        std::lock_guard lock(damagedFileStepMutex);
        hook = damagedFileStep;
    }
    if (hook)
        hook(step);
}

// The files SQLite keeps beside a database file while it is in use or after
// a crash. They belong to their file: a log left beside a new file would be
// played into it.
const QStringList kSideFileSuffixes = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

void removeWithSideFiles(const QString& file) {
    QFile::remove(file);
    for (const QString& suffix : kSideFileSuffixes)
        QFile::remove(file + suffix);
}

// A new file of this version, made the way a first start makes one, holding
// the copy's rows. Left closed, without side files.
void buildFreshFile(const QString& fresh, const QString& copy) {
    auto c = Connection::open(fresh);
    c->transaction([&] {
        createCoreSchema(*c);
        db::createSyncSchema(*c);
        c->execute(QStringLiteral("PRAGMA user_version=3"));
    });
    loadCopy(*c, copy);
}

// "dorvanex-hong-yyyy-MM-ddTHH-mm-ss.db" beside the live file, with a number
// added when that name is taken (with or without side files).
QString damagedFileName(const QDir& folder) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    const auto taken = [&](const QString& path) {
        if (QFileInfo::exists(path))
            return true;
        for (const QString& suffix : kSideFileSuffixes) {
            if (QFileInfo::exists(path + suffix))
                return true;
        }
        return false;
    };
    QString path = folder.filePath(QStringLiteral("dorvanex-hong-") + stamp + QStringLiteral(".db"));
    for (int n = 2; taken(path); ++n)
        path = folder.filePath(QStringLiteral("dorvanex-hong-%1-%2.db").arg(stamp).arg(n));
    return path;
}

// Moves from to a name that is free; never replaces a file.
bool moveToFreeName(const QString& from, const QString& to) {
    if (QFileInfo::exists(to))
        return false;
    return replaceFile(from, to);
}

// Puts a new file with the copy's rows in place of a live file that cannot
// be read. The damaged file and its side files are moved aside together,
// never deleted; a failure at any step moves back what was moved and removes
// the new file. Answers the damaged file's new path.
QString replaceDamagedFile(FileJob& job, const QString& copy) {
    const QString live = QFileInfo(job.path()).absoluteFilePath();
    const QDir folder = QFileInfo(live).absoluteDir();
    const QString fresh = folder.filePath(QStringLiteral("dorvanex-moi-") + microsNow() + QStringLiteral(".db"));
    try {
        damagedFileStepCheck(QStringLiteral("build"));
        if (QFileInfo::exists(fresh))
            throw std::runtime_error("The new file's name is taken");
        buildFreshFile(fresh, copy);
    } catch (...) {
        removeWithSideFiles(fresh);
        throw;
    }

    // Nothing may hold the damaged file open while it is moved.
    job.closeConnection();
    const QString aside = damagedFileName(folder);
    std::vector<std::pair<QString, QString>> moved;
    try {
        QStringList suffixes{QString()};
        suffixes += kSideFileSuffixes;
        for (const QString& suffix : suffixes) {
            const QString from = live + suffix;
            if (!suffix.isEmpty() && !QFileInfo::exists(from))
                continue;
            damagedFileStepCheck(QStringLiteral("move ") + QFileInfo(from).fileName());
            if (!moveToFreeName(from, aside + suffix))
                throw std::runtime_error("Cannot move the damaged file aside");
            moved.emplace_back(from, aside + suffix);
        }
        damagedFileStepCheck(QStringLiteral("put in place"));
        if (!moveToFreeName(fresh, live))
            throw std::runtime_error("Cannot put the new file in place");
    } catch (...) {
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            replaceFile(it->second, it->first);
        removeWithSideFiles(fresh);
        throw;
    }
    job.announceLater(QSet<QString>(kCoreTables.cbegin(), kCoreTables.cend()));
    return aside;
}

} // namespace

QFuture<void> makePortableCopy(Database& db, const QString& target) {
    return db.run([target](Connection& c) { writePortableCopy(c, target); });
}

QFuture<CopyCounts> validateCopy(Database& db, const QString& file) {
    const QString path = QFileInfo(file).absoluteFilePath();
    // The database's worker reads the live definitions (or, for a file that
    // cannot be read, those of a new file); a pool thread waits for them and
    // checks the copy. No asynchronous continuation: with Qt 6.4, one on the
    // worker's future crashed now and then inside Qt when the check started.
    QFuture<Definitions> reading = db.runFileJob([](FileJob& job) { return liveOrFreshDefinitions(job); });
    auto promise = std::make_shared<QPromise<CopyCounts>>();
    promise->start();
    QFuture<CopyCounts> result = promise->future();
    base::computationPool().start([path, promise, reading]() mutable {
        try {
            const Definitions live = reading.result();
            requireGoodSize(path);
            promise->addResult(checkCopy(path, live));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return result;
}

QFuture<void> loadWorkingCopy(Database& db, const QString& workingCopy) {
    return db.run([workingCopy](Connection& c) { loadCopy(c, workingCopy); });
}

QString preRestoreFile(const Database& db) { return QDir(folderOf(db)).filePath(QStringLiteral("truoc-khoi-phuc.db")); }
QString prePairingFile(const Database& db) { return QDir(folderOf(db)).filePath(QStringLiteral("truoc-ghep-doi.db")); }

QFuture<void> requireUnpaired(Database& db) {
    return db.runFileJob([](FileJob& job) {
        bool paired = false;
        try {
            paired = !job.connection().query(QStringLiteral("SELECT 1 FROM dx_link")).empty();
        } catch (const std::exception& e) {
            if (!isDamagedFileFailure(e))
                throw;
            base::logFailure(lcDb(), e, "damaged file, taken as unpaired");
        }
        if (paired)
            throw base::StateError(QStringLiteral(
                "Hãy hủy ghép đôi trong Đồng bộ trước khi khôi phục. Các bản sao vẫn được giữ trên máy này."));
    });
}

QFuture<Replaced> replaceWithCopy(Database& db, const QString& workingCopy) {
    const QString copy = QFileInfo(workingCopy).absoluteFilePath();
    // One job on the database's worker: nothing else runs between the check,
    // the undo copy and the load, or while the files are moved.
    return db.runFileJob([copy](FileJob& job) -> Replaced {
        requireGoodSize(copy);
        try {
            Connection& c = job.connection();
            checkCopy(copy, tableDefinitions(c));
            const QString preRestore =
                QDir(QFileInfo(job.path()).absolutePath()).filePath(QStringLiteral("truoc-khoi-phuc.db"));
            const QString undo = preRestore + QLatin1Char('.') + microsNow() + QStringLiteral(".db");
            try {
                writePortableCopy(c, undo);
            } catch (const std::exception& e) {
                // Only a damaged file fails past the check that the name is free.
                if (isDamagedFileFailure(e))
                    QFile::remove(undo);
                throw;
            }
            try {
                loadCopy(c, copy);
            } catch (...) {
                QFile::remove(undo);
                throw;
            }
            return {replaceFile(undo, preRestore) ? preRestore : undo, false};
        } catch (const std::exception& e) {
            if (!isDamagedFileFailure(e))
                throw;
            base::logFailure(lcDb(), e, "damaged file, replaced by the copy");
        }
        checkCopy(copy, freshDefinitions());
        return {replaceDamagedFile(job, copy), true};
    });
}

void setDamagedFileStepHook(std::function<void(const QString& step)> hook) {
    std::lock_guard lock(damagedFileStepMutex);
    damagedFileStep = std::move(hook);
}

QString datedCopyName(const QDateTime& localTime) {
    return QStringLiteral("Dorvanex-") +
           localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
               .left(19)
               .replace(QLatin1Char(':'), QLatin1Char('-')) +
           QStringLiteral(".db");
}

QFuture<QString> makeDatedCopy(Database& db, const QString& folder) {
    const QString path = QDir(folder).filePath(datedCopyName(QDateTime::currentDateTime()));
    return makePortableCopy(db, path).then([path] { return path; });
}

QFuture<QString> makePrePairingCopy(Database& db) {
    const QString folder = folderOf(db);
    const QString finalPath = prePairingFile(db);
    return db.run([folder, finalPath](Connection& c) {
        const QString stamped =
            QDir(folder).filePath(QStringLiteral("truoc-ghep-doi-") + microsNow() + QStringLiteral(".db"));
        writePortableCopy(c, stamped);
        if (!replaceFile(stamped, finalPath))
            throw base::StateError(
                QStringLiteral("Chưa lưu được bản trước khi ghép đôi. Hãy đóng tệp sao lưu và thử lại."));
        return finalPath;
    });
}

QFuture<void> compactDatabase(Database& db) {
    return db.run([](Connection& c) {
        const auto rows = c.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (rows.empty() || rows.front().at(0).toLongLong() != 0)
            throw base::StateError(QStringLiteral("Dữ liệu đang được sử dụng. Hãy thử lại sau."));
        // VACUUM builds its transient copy of the whole file in temporary
        // storage: on disk, not in memory as the connection's other
        // temporary data.
        c.execute(QStringLiteral("PRAGMA temp_store = FILE"));
        try {
            c.execute(QStringLiteral("VACUUM"));
        } catch (...) {
            c.execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
            throw;
        }
        c.execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
        c.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    });
}

} // namespace dx::db
