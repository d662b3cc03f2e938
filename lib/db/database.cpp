#include "db/database.h"

#include "base/errors.h"
#include "base/formatting.h"
#include "db/log.h"
#include "db/schema.h"
#include "db/sync_schema.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <sqlite3.h>

namespace dx::db {

namespace {

// Primary result codes under which switching to write-ahead logging may fail
// while the file stays usable in its present journal mode (another process
// holds it, a read-only or odd file system, a full disk).
bool toleratedJournalFailure(int primary) {
    switch (primary) {
    case SQLITE_ERROR:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return true;
    default: return false;
    }
}

// A connection closed this way leaves the file and its log as they are: no
// checkpoint writes the log into a file that could not be read, and the log
// stays with its file instead of being deleted.
void keepFilesAsTheyAre(Connection& c) { sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

} // namespace

// ---- Damaged file --------------------------------------------------------

DamagedDatabaseError::DamagedDatabaseError()
    : base::StateError(QStringLiteral("Tệp dữ liệu trên máy này bị hỏng. Hãy vào Trang chủ → Sao lưu và khôi phục → "
                                      "Khôi phục từ tệp .db và chọn một bản sao lưu.")) {}

bool isDamagedFileFailure(const std::exception& failure) {
    if (dynamic_cast<const DamagedDatabaseError*>(&failure))
        return true;
    const auto* sql = dynamic_cast<const SqlError*>(&failure);
    return sql && (sql->primaryCode() == SQLITE_CORRUPT || sql->primaryCode() == SQLITE_NOTADB);
}

std::exception_ptr describeFailure(std::exception_ptr failure) {
    if (!failure)
        return failure;
    try {
        std::rethrow_exception(failure);
    } catch (const DamagedDatabaseError&) {
        return failure;
    } catch (const std::exception& e) {
        if (isDamagedFileFailure(e))
            return std::make_exception_ptr(DamagedDatabaseError());
        return failure;
    } catch (...) {
        return failure;
    }
}

// ---- FileJob -------------------------------------------------------------

Connection& FileJob::connection() {
    if (!db_.connection_) {
        try {
            db_.openConnection();
        } catch (...) {
            db_.connection_.reset();
            throw;
        }
    }
    return *db_.connection_;
}

void FileJob::closeConnection() {
    if (db_.connection_)
        keepFilesAsTheyAre(*db_.connection_);
    db_.connection_.reset();
}

void FileJob::announceLater(QSet<QString> tables) {
    QMetaObject::invokeMethod(
        &db_, [db = &db_, tables = std::move(tables)] { db->announce(tables); }, Qt::QueuedConnection);
}

// ---- WatchedQuery --------------------------------------------------------

WatchedQuery::WatchedQuery(Database* db, QSet<QString> tables, Reader reader, QObject* parent)
    : QObject(parent), db_(db), tables_(std::move(tables)), reader_(std::move(reader)) {
    db->watchers_.append(this);
    invalidate();
}

WatchedQuery::~WatchedQuery() {
    if (db_)
        db_->watchers_.removeAll(this);
}

// A screen shows this as it stands: the user's own words for a failure that
// has them, the generic text for every other (never SQLite's words).
// The cause of a failure of the program is recorded once, when it arrives.
QString WatchedQuery::errorText() const { return errorText_; }

void WatchedQuery::invalidate() {
    if (!db_)
        return;
    if (running_) {
        // One re-run after the present one is enough, however many writes came.
        rerun_ = true;
        return;
    }
    running_ = true;
    const quint64 generation = ++generation_;
    QPointer<WatchedQuery> self(this);
    Reader reader = reader_;
    db_->enqueue([self, generation, reader](Connection* c, std::exception_ptr openFailure) {
        std::shared_ptr<const void> data;
        std::exception_ptr error = openFailure;
        if (!error) {
            try {
                data = reader(*c);
            } catch (...) {
                error = std::current_exception();
            }
        }
        error = describeFailure(error);
        QObject* target = self.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target,
            [self, generation, data = std::move(data), error]() mutable {
                if (self)
                    self->finished(generation, std::move(data), error);
            },
            Qt::QueuedConnection);
    });
}

void WatchedQuery::reload() {
    status_ = LoadStatus::Loading;
    error_ = nullptr;
    errorText_.clear();
    data_.reset();
    // A result still on its way belongs to the discarded value.
    ++generation_;
    running_ = false;
    rerun_ = false;
    emit changed();
    invalidate();
}

void WatchedQuery::finished(quint64 generation, std::shared_ptr<const void> data, std::exception_ptr error) {
    if (generation != generation_)
        return;
    running_ = false;
    if (error) {
        error_ = error;
        errorText_ = base::errorText(error, lcDb());
        status_ = LoadStatus::Failed;
    } else {
        data_ = std::move(data);
        error_ = nullptr;
        errorText_.clear();
        status_ = LoadStatus::Ready;
    }
    emit changed();
    if (std::exchange(rerun_, false))
        invalidate();
}

// ---- Database ------------------------------------------------------------

Database::Database() : QObject(nullptr) {
    worker_ = std::thread([this] { workerLoop(); });
}

Database::Database(QString filePath, QObject* parent) : QObject(parent), filePath_(std::move(filePath)) {
    worker_ = std::thread([this] { workerLoop(); });
}

Database::~Database() { close(); }

QString Database::filePath() const {
    std::lock_guard lock(mutex_);
    return filePath_.value_or(QString());
}

QFuture<qint64> Database::execute(const QString& sql, const QVariantList& args) {
    return run([sql, args](Connection& c) { return c.execute(sql, args); });
}

QFuture<Rows> Database::query(const QString& sql, const QVariantList& args) {
    return run([sql, args](Connection& c) { return c.query(sql, args); });
}

Watched<Rows>* Database::watchQuery(const QString& sql, const QVariantList& args, QSet<QString> tables,
                                    QObject* parent) {
    return watch<Rows>(
        std::move(tables), [sql, args](Connection& c) { return c.query(sql, args); }, parent);
}

void Database::announce(const QSet<QString>& tables) {
    if (tables.isEmpty())
        return;
    const auto watchers = watchers_;
    for (const auto& w : watchers) {
        if (w && w->tables().intersects(tables))
            w->invalidate();
    }
    emit tablesChanged(tables);
}

void Database::enqueue(Task task, bool opens) {
    {
        std::lock_guard lock(mutex_);
        if (!closing_) {
            queue_.push_back(Job{std::move(task), opens});
            wake_.notify_one();
            return;
        }
    }
    // Closed: the task fails at once, on the caller's thread.
    task(nullptr, std::make_exception_ptr(base::StateError(QStringLiteral("Database is closed"))));
}

void Database::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                break;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!job.opens) {
            job.task(nullptr, nullptr);
            continue;
        }
        std::exception_ptr openFailure;
        if (!connection_) {
            // A failed open is tried again by the next statement.
            try {
                openConnection();
            } catch (...) {
                openFailure = std::current_exception();
                connection_.reset();
            }
        }
        job.task(connection_.get(), describeFailure(openFailure));
        publishChanges();
        checkpointWhenIdle();
    }
    connection_.reset();
}

void Database::checkpointWhenIdle() {
    if (!connection_ || connection_->inTransaction() || connection_->walFrames() < kCheckpointFrames)
        return;
    if (connection_->walFrames() < 4 * kCheckpointFrames) {
        std::lock_guard lock(mutex_);
        if (!queue_.empty())
            return;
    }
    connection_->checkpoint();
}

void Database::publishChanges() {
    if (!connection_ || connection_->inTransaction())
        return;
    QSet<QString> tables = connection_->takeCommittedTables();
    if (tables.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this, [this, tables] { announce(tables); }, Qt::QueuedConnection);
}

QString Database::defaultFolder() {
    const QString documents = platform::documentsFolder();
    return documents.isEmpty() ? QString() : QDir(documents).filePath(QStringLiteral("Dorvanex"));
}

QString Database::resolvePath() {
    std::lock_guard lock(mutex_);
    if (!filePath_) {
        const QString folder = defaultFolder();
        if (folder.isEmpty())
            throw std::runtime_error("The Documents folder is unknown");
        filePath_ = QDir(folder).filePath(QStringLiteral("dorvanex.db"));
    }
    return *filePath_;
}

void Database::openConnection() {
    const QString path = resolvePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("Cannot create the database folder");

    // A log with writes in it belongs to the file; an empty one that SQLite
    // makes while trying is only its own.
    const bool hadLog = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    auto connection = Connection::open(path);
    try {
        prepareConnection(*connection);
    } catch (...) {
        // A refused or unreadable file is left as it was, its log included.
        if (hadLog)
            keepFilesAsTheyAre(*connection);
        throw;
    }
    connection_ = std::move(connection);
}

void Database::prepareConnection(Connection& c) {
    // Waits for the other Database object's lock already while the version is
    // read and the schema made, not only from the pragma on.
    sqlite3_busy_timeout(c.handle(), 5000);

    // A current file needs no write lock to open. Any other version is read
    // again inside the write transaction that creates or upgrades, so two
    // objects opening a new file cannot both create it.
    const auto readVersion = [&] { return c.scalar(QStringLiteral("PRAGMA user_version")).toLongLong(); };
    const auto refuse = [] { throw base::StateError(QStringLiteral("Không hỗ trợ phiên bản dữ liệu này.")); };
    const qint64 seen = readVersion();
    if (seen < 0 || seen > kSchemaVersion)
        refuse();
    if (seen != kSchemaVersion) {
        c.transaction([&] {
            switch (readVersion()) {
            case 0:
                createCoreSchema(c);
                db::createSyncSchema(c);
                break;
            case 1: db::createSyncSchema(c); break;
            case 2: db::migrateSyncFromVersion2(c); break;
            case kSchemaVersion: return; // the other object was first
            default: refuse();
            }
            c.execute(QStringLiteral("PRAGMA user_version=3"));
        });
    }
    // Files of every earlier program get the lookup indexes too.
    ensureLookupIndexes(c);
    // Creating the schema is not a change that any watcher has seen yet.
    c.takeCommittedTables();

    c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    c.execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
    try {
        const Rows mode = c.query(QStringLiteral("PRAGMA journal_mode = WAL"));
        if (!mode.empty() && mode.front().at(0).toString() == QLatin1String("wal"))
            c.takeOverCheckpoints();
    } catch (const SqlError& e) {
        if (!toleratedJournalFailure(e.primaryCode()))
            throw;
        base::logFailure(lcDb(), e, "write-ahead log refused, the journal mode stays");
    }
    c.execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // Statement journals (a statement that fires the change-capture triggers
    // for many rows keeps one) and transient indexes stay in memory: on disk
    // SQLite wrote every journalled page through the kernel twice, which cost
    // more than the statements themselves.
    c.execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
}

void Database::close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        closing_ = true;
        closed_ = true;
        wake_.notify_all();
    }
    if (worker_.joinable())
        worker_.join();
}

} // namespace dx::db
