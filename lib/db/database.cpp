#include "db/database.h"

#include "core/sync/sync_schema.h"
#include "db/errors.h"
#include "db/schema.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <sqlite3.h>

namespace dx::db {

namespace {

QString errorTextOf(const std::exception_ptr& e) {
    if (!e)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const UserFacingError& u) {
        return u.message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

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
    case SQLITE_CANTOPEN:
        return true;
    default:
        return false;
    }
}

} // namespace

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

QString WatchedQuery::errorText() const { return errorTextOf(error_); }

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
    status_ = Status::Loading;
    error_ = nullptr;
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
        status_ = Status::Failed;
    } else {
        data_ = std::move(data);
        error_ = nullptr;
        status_ = Status::Ready;
    }
    emit changed();
    if (std::exchange(rerun_, false))
        invalidate();
}

// ---- Database ------------------------------------------------------------

Database::Database() : QObject(nullptr) { worker_ = std::thread([this] { workerLoop(); }); }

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

void Database::enqueue(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (!closing_) {
            queue_.push_back(std::move(task));
            wake_.notify_one();
            return;
        }
    }
    // Closed: the task fails at once, on the caller's thread.
    task(nullptr, std::make_exception_ptr(StateError(QStringLiteral("Database is closed"))));
}

void Database::workerLoop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                break;
            task = std::move(queue_.front());
            queue_.pop_front();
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
        task(connection_.get(), openFailure);
        publishChanges();
    }
    connection_.reset();
}

void Database::publishChanges() {
    if (!connection_ || connection_->inTransaction())
        return;
    QSet<QString> tables = connection_->takeCommittedTables();
    if (tables.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, tables] { announce(tables); }, Qt::QueuedConnection);
}

void Database::openConnection() {
    QString path;
    {
        std::lock_guard lock(mutex_);
        if (filePath_) {
            path = *filePath_;
        } else {
            const QString documents = platform::documentsFolder();
            if (documents.isEmpty())
                throw std::runtime_error("The Documents folder is unknown");
            path = QDir(documents).filePath(QStringLiteral("Dorvanex/dorvanex.db"));
            filePath_ = path;
        }
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("Cannot create the database folder");

    auto connection = Connection::open(path);
    // Waits for the other Database object's lock already while the version is
    // read and the schema made, not only from the pragma on.
    sqlite3_busy_timeout(connection->handle(), 5000);

    // A current file needs no write lock to open. Any other version is read
    // again inside the write transaction that creates or upgrades, so two
    // objects opening a new file cannot both create it.
    const auto readVersion = [&] { return connection->scalar(QStringLiteral("PRAGMA user_version")).toLongLong(); };
    const auto refuse = [] { throw StateError(QStringLiteral("Không hỗ trợ phiên bản dữ liệu này.")); };
    const qint64 seen = readVersion();
    if (seen < 0 || seen > kSchemaVersion)
        refuse();
    if (seen != kSchemaVersion) {
        connection->transaction([&] {
            switch (readVersion()) {
            case 0:
                createCoreSchema(*connection);
                sync::createSyncSchema(*connection);
                break;
            case 1:
                sync::createSyncSchema(*connection);
                break;
            case 2:
                sync::migrateSyncFromVersion2(*connection);
                break;
            case kSchemaVersion:
                return; // the other object was first
            default:
                refuse();
            }
            connection->execute(QStringLiteral("PRAGMA user_version=3"));
        });
    }
    // Creating the schema is not a change that any watcher has seen yet.
    connection->takeCommittedTables();

    connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    connection->execute(QStringLiteral("PRAGMA busy_timeout = 5000"));
    try {
        connection->query(QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (const SqlError& e) {
        if (!toleratedJournalFailure(e.primaryCode()))
            throw;
    }
    connection->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    connection_ = std::move(connection);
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
