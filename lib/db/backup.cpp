#include "db/backup.h"

#include "db/errors.h"
#include "db/sqlite.h"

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
        }
        throw;
    }
    try {
        c.execute(detach);
    } catch (...) {
    }
}

void writePortableCopy(Connection& c, const QString& target) {
    if (QFileInfo::exists(target))
        throw StateError(QStringLiteral("Tệp đích đã tồn tại."));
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
                c.execute(QStringLiteral("INSERT INTO portable.") + table + QStringLiteral(" SELECT * FROM main.") + table);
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
        throw StateError(QStringLiteral("Tệp sao lưu trống hoặc hỏng."));
}

CopyCounts checkCopy(const QString& file, const Definitions& live) {
    const auto unreadable = [] { return StateError(QStringLiteral("Không đọc được tệp sao lưu SQLite của Dorvanex.")); };
    try {
        auto c = Connection::open(file, Connection::Mode::ReadOnly);
        c->execute(QStringLiteral("PRAGMA trusted_schema = OFF"));
        c->execute(QStringLiteral("PRAGMA query_only = ON"));
        if (c->scalar(QStringLiteral("PRAGMA user_version")).toLongLong() != 1)
            throw StateError(QStringLiteral("Phiên bản sao lưu không tương thích với Dorvanex."));

        const Definitions found = tableDefinitions(*c);
        bool sameStructure = found.size() == 4;
        for (const auto& [name, sql] : found) {
            const auto it = live.find(name);
            sameStructure = sameStructure && kCoreTables.contains(name) && it != live.end() && it->second == sql;
        }
        if (!sameStructure
            || !c->query(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type IN ('trigger', 'view') LIMIT 1")).empty())
            throw StateError(QStringLiteral("Tệp không đúng cấu trúc sao lưu của Dorvanex."));

        if (c->scalar(QStringLiteral("PRAGMA quick_check(1)")).toString() != QLatin1String("ok")
            || !c->query(QStringLiteral("PRAGMA foreign_key_check")).empty())
            throw StateError(QStringLiteral("Dữ liệu bị hỏng hoặc không khớp giữa các bảng."));

        static const std::pair<const char*, const char*> ranges[] = {
            {"projects", "max(morning_weight, afternoon_weight, evening_weight, evening_multiplier) > 100 OR "
                         "length(location) > 200"},
            {"workers", "daily_rate > 999999999999 OR daily_rate != CAST(daily_rate AS INTEGER) OR length(role) > 80 "
                        "OR length(phone) > 24"},
            {"adjustments", "amount > 999999999999 OR amount != CAST(amount AS INTEGER)"},
        };
        for (const auto& [table, condition] : ranges) {
            const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                                    .arg(QLatin1String(table), QLatin1String(condition));
            if (!c->query(sql).empty())
                throw StateError(QStringLiteral("Bản sao có giá trị ngoài phạm vi được hỗ trợ."));
        }

        for (const char* table : {"attendance_logs", "adjustments"}) {
            const auto notes = c->query(QStringLiteral("SELECT note FROM %1 WHERE length(note) > 200").arg(QLatin1String(table)));
            for (const auto& row : notes) {
                if (graphemeClusters(row.value(QStringLiteral("note")).toString()) > 200)
                    throw StateError(QStringLiteral("Bản sao có ghi chú dài quá 200 ký tự."));
            }
        }

        const auto count = [&](const char* table) {
            return c->query(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)))
                .front()
                .value(QStringLiteral("n"))
                .toLongLong();
        };
        return CopyCounts{count("projects"), count("workers"), count("attendance_logs"), count("adjustments")};
    } catch (const SqlError&) {
        throw unreadable();
    }
}

void loadCopy(Connection& c, const QString& workingCopy) {
    withAttached(c, workingCopy, QStringLiteral("incoming"), [&] {
        c.transaction([&] {
            if (!c.query(QStringLiteral("SELECT 1 FROM dx_link")).empty())
                throw StateError(QStringLiteral(
                    "Hãy hủy ghép đôi trong Đồng bộ trước khi khôi phục để tránh thay dữ liệu trên máy kia."));
            for (auto it = kCoreTables.crbegin(); it != kCoreTables.crend(); ++it)
                c.execute(QStringLiteral("DELETE FROM main.") + *it);
            for (const QString& table : kCoreTables)
                c.execute(QStringLiteral("INSERT INTO main.") + table + QStringLiteral(" SELECT * FROM incoming.") + table);
            if (!c.query(QStringLiteral("PRAGMA main.foreign_key_check")).empty())
                throw StateError(QStringLiteral("Bản sao chứa dữ liệu không khớp công trình."));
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

} // namespace

QFuture<void> makePortableCopy(Database& db, const QString& target) {
    return db.run([target](Connection& c) { writePortableCopy(c, target); });
}

QFuture<CopyCounts> validateCopy(Database& db, const QString& file) {
    const QString path = QFileInfo(file).absoluteFilePath();
    // The database's worker reads the live definitions and hands the check to
    // the thread pool itself: with Qt 6.4, an asynchronous continuation
    // (QFuture::then with QtFuture::Launch::Async) on the worker's future
    // crashed now and then inside Qt when the check started.
    auto promise = std::make_shared<QPromise<CopyCounts>>();
    promise->start();
    QFuture<CopyCounts> result = promise->future();
    db.run([path, promise](Connection& c) {
        Definitions live;
        try {
            live = tableDefinitions(c);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        QThreadPool::globalInstance()->start([path, promise, live = std::move(live)] {
            try {
                requireGoodSize(path);
                promise->addResult(checkCopy(path, live));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    return result;
}

QFuture<void> loadWorkingCopy(Database& db, const QString& workingCopy) {
    return db.run([workingCopy](Connection& c) { loadCopy(c, workingCopy); });
}

QString preRestoreFile(const Database& db) { return QDir(folderOf(db)).filePath(QStringLiteral("truoc-khoi-phuc.db")); }
QString prePairingFile(const Database& db) { return QDir(folderOf(db)).filePath(QStringLiteral("truoc-ghep-doi.db")); }

QFuture<void> requireUnpaired(Database& db) {
    return db.run([](Connection& c) {
        if (!c.query(QStringLiteral("SELECT 1 FROM dx_link")).empty())
            throw StateError(QStringLiteral(
                "Hãy hủy ghép đôi trong Đồng bộ trước khi khôi phục. Các bản sao vẫn được giữ trên máy này."));
    });
}

QFuture<QString> replaceWithCopy(Database& db, const QString& workingCopy) {
    const QString preRestore = preRestoreFile(db);
    const QString copy = QFileInfo(workingCopy).absoluteFilePath();
    // One job on the database's worker: nothing else runs between the check,
    // the undo copy and the load.
    return db.run([copy, preRestore](Connection& c) {
        requireGoodSize(copy);
        checkCopy(copy, tableDefinitions(c));
        const QString undo = preRestore + QLatin1Char('.') + microsNow() + QStringLiteral(".db");
        writePortableCopy(c, undo);
        try {
            loadCopy(c, copy);
        } catch (...) {
            QFile::remove(undo);
            throw;
        }
        return replaceFile(undo, preRestore) ? preRestore : undo;
    });
}

QString datedCopyName(const QDateTime& localTime) {
    return QStringLiteral("Dorvanex-") + localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).left(19).replace(QLatin1Char(':'), QLatin1Char('-'))
           + QStringLiteral(".db");
}

QFuture<QString> makeDatedCopy(Database& db, const QString& folder) {
    const QString path = QDir(folder).filePath(datedCopyName(QDateTime::currentDateTime()));
    return makePortableCopy(db, path).then([path] { return path; });
}

QFuture<QString> makePrePairingCopy(Database& db) {
    const QString folder = folderOf(db);
    const QString finalPath = prePairingFile(db);
    return db.run([folder, finalPath](Connection& c) {
        const QString stamped = QDir(folder).filePath(QStringLiteral("truoc-ghep-doi-") + microsNow() + QStringLiteral(".db"));
        writePortableCopy(c, stamped);
        if (!replaceFile(stamped, finalPath))
            throw StateError(QStringLiteral("Chưa lưu được bản trước khi ghép đôi. Hãy đóng tệp sao lưu và thử lại."));
        return finalPath;
    });
}

QFuture<void> compactDatabase(Database& db) {
    return db.run([](Connection& c) {
        const auto rows = c.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (rows.empty() || rows.front().at(0).toLongLong() != 0)
            throw StateError(QStringLiteral("Dữ liệu đang được sử dụng. Hãy thử lại sau."));
        c.execute(QStringLiteral("VACUUM"));
        c.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    });
}

} // namespace dx::db
