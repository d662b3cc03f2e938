#pragma once
// The Database object: the only way into the database file.
//
// Ownership and threads: the object lives on the UI thread. It owns one
// Connection that is opened lazily on its own worker thread, where every
// statement and every transaction action runs, one at a time, in the order
// issued. Callers get QFutures (co_await-able through QCoro); the UI thread
// never waits on the file. Committed writes are announced back on the UI
// thread, where watched queries re-run.
#include "base/errors.h"
#include "db/load_status.h"
#include "db/sqlite.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace dx::db {

class Database;

// The live file cannot be read as a database: it is not one (random bytes)
// or it is malformed (a cut-off file). Nothing but a copy can mend it, so the
// text sends the user to the restore of the backup sheet.
class DamagedDatabaseError : public base::StateError {
public:
    DamagedDatabaseError();
};

// Whether a failure says that the database file itself is damaged: SQLite's
// "not a database" or "malformed" (primary codes 26 and 11), or the error above.
bool isDamagedFileFailure(const std::exception& failure);
// The same failure, with SQLite's words for a damaged file replaced by
// DamagedDatabaseError; every other failure unchanged.
std::exception_ptr describeFailure(std::exception_ptr failure);

// A job on the database file itself: it runs on the Database object's worker
// in order with the statements, opens the connection only when asked, and may
// close it, so that the file and its side files can be moved (Windows cannot
// move an open file). The next statement opens the file again.
class FileJob {
public:
    // The database file.
    const QString& path() const { return path_; }
    // The connection, opened first when it is closed; a failed open throws as
    // it does for any statement.
    Connection& connection();
    // Closes the connection without a checkpoint: the file and its log stay
    // exactly as they are, to be moved together.
    void closeConnection();
    // Makes the watched queries over these tables re-run once the job is over.
    void announceLater(QSet<QString> tables);

private:
    friend class Database;
    FileJob(Database& db, QString path) : db_(db), path_(std::move(path)) {}
    Database& db_;
    QString path_;
};

// A query result that stays current: it re-runs after every committed write
// to one of its tables. Lives on the UI thread.
class WatchedQuery : public QObject {
    Q_OBJECT
    Q_PROPERTY(dx::db::Load::Status status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    ~WatchedQuery() override;

    LoadStatus status() const { return status_; }
    QString errorText() const;
    std::exception_ptr error() const { return error_; }
    const QSet<QString>& tables() const { return tables_; }
    // A run is on its way; its result comes with the next changed().
    bool running() const { return running_; }
    // Runs the query again now (as after a write).
    void invalidate();
    // Discards the value: back to loading, then runs the query again (a retry).
    void reload();

signals:
    void changed();

protected:
    using Reader = std::function<std::shared_ptr<const void>(Connection&)>;
    WatchedQuery(Database* db, QSet<QString> tables, Reader reader, QObject* parent);
    std::shared_ptr<const void> data_;

private:
    friend class Database;
    void finished(quint64 generation, std::shared_ptr<const void> data, std::exception_ptr error);

    QPointer<Database> db_;
    QSet<QString> tables_;
    Reader reader_;
    LoadStatus status_ = LoadStatus::Loading;
    std::exception_ptr error_;
    QString errorText_;
    bool running_ = false;
    bool rerun_ = false;
    quint64 generation_ = 0;
};

template <class T>
class Watched : public WatchedQuery {
public:
    Watched(Database* db, QSet<QString> tables, std::function<T(Connection&)> read, QObject* parent)
        : WatchedQuery(
              db, std::move(tables),
              [read = std::move(read)](Connection& c) -> std::shared_ptr<const void> {
                  return std::make_shared<const T>(read(c));
              },
              parent) {}
    // The latest value; empty until the first run has finished.
    const T* value() const { return static_cast<const T*>(data_.get()); }
};

class Database : public QObject {
    Q_OBJECT
public:
    // The program's file, Documents/Dorvanex/dorvanex.db of the user.
    Database();
    // Another file (tests, the portable copy's checks); its folder is created on open.
    explicit Database(QString filePath, QObject* parent = nullptr);
    ~Database() override;

    static constexpr int kSchemaVersion = 3;
    // The log's size, in pages, from which it is copied back into the file
    // (SQLite's own threshold; see checkpointWhenIdle).
    static constexpr int kCheckpointFrames = 1000;

    // The file this object opens; empty until known for the default path.
    QString filePath() const;
    // The folder of the program's file, Documents/Dorvanex; empty when the
    // platform cannot name the Documents folder.
    static QString defaultFolder();

    // Runs one statement that returns no rows; the future holds the change count.
    QFuture<qint64> execute(const QString& sql, const QVariantList& args = {});
    QFuture<Rows> query(const QString& sql, const QVariantList& args = {});

    // Runs action(Connection&) on the worker outside any explicit transaction.
    template <class F>
    auto run(F action) -> QFuture<std::invoke_result_t<F, Connection&>>;

    // Runs action(FileJob&) on the worker, in order with the statements.
    template <class F>
    auto runFileJob(F action) -> QFuture<std::invoke_result_t<F, FileJob&>>;

    // Runs action(Connection&) inside one transaction: commits when it returns,
    // rolls back and passes the same failure on when it throws. Statements
    // issued meanwhile from elsewhere wait until it has ended.
    template <class F>
    auto transaction(F action) -> QFuture<std::invoke_result_t<F, Connection&>> {
        return run(
            [action = std::move(action)](Connection& c) mutable { return c.transaction([&] { return action(c); }); });
    }

    // A live list over an SQL query; owned by parent (or the caller).
    Watched<Rows>* watchQuery(const QString& sql, const QVariantList& args, QSet<QString> tables,
                              QObject* parent = nullptr);
    template <class T>
    Watched<T>* watch(QSet<QString> tables, std::function<T(Connection&)> read, QObject* parent = nullptr) {
        return new Watched<T>(this, std::move(tables), std::move(read), parent);
    }

    // Makes every watched query over one of these tables re-run, as after a write.
    void announce(const QSet<QString>& tables);

    // Closes the connection and ends the worker, waiting for both. Statements
    // already queued run first; later ones fail.
    void close();

signals:
    // Tables written by a committed transaction (or announced by hand).
    void tablesChanged(const QSet<QString>& tables);

private:
    friend class WatchedQuery;
    friend class FileJob;
    using Task = std::function<void(Connection*, std::exception_ptr)>;
    // A task that does not open gets no connection and no open failure.
    void enqueue(Task task, bool opens = true);
    void workerLoop();
    // The file this object opens; resolves the default path. Worker thread only.
    QString resolvePath();
    void openConnection();
    // Version, schema and settings of a connection just opened.
    void prepareConnection(Connection& c);
    // Posts the tables of committed writes to the UI thread. Worker thread only.
    void publishChanges();
    // Copies a full write-ahead log back into the file while no job waits
    // (SQLite's own checkpoint would run inside the commit that filled it,
    // with its caller waiting); under steady load at the latest when the log
    // has grown to four times the size. Worker thread only.
    void checkpointWhenIdle();

    std::optional<QString> filePath_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    struct Job {
        Task task;
        bool opens = true;
    };
    std::deque<Job> queue_;
    bool closing_ = false;
    bool closed_ = false;
    std::thread worker_;
    // Touched only on the worker thread.
    std::unique_ptr<Connection> connection_;
    // Touched only on the UI thread.
    QList<QPointer<WatchedQuery>> watchers_;
};

template <class F>
auto Database::run(F action) -> QFuture<std::invoke_result_t<F, Connection&>> {
    using R = std::invoke_result_t<F, Connection&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    enqueue([this, promise, action = std::move(action)](Connection* c, std::exception_ptr openFailure) mutable {
        try {
            if (openFailure)
                std::rethrow_exception(openFailure);
            if constexpr (std::is_void_v<R>) {
                action(*c);
            } else {
                promise->addResult(action(*c));
            }
        } catch (...) {
            promise->setException(describeFailure(std::current_exception()));
        }
        // Announced before the caller hears of the result, so a watcher made
        // after the caller's await never sees this write as a late change.
        publishChanges();
        promise->finish();
    });
    return future;
}

template <class F>
auto Database::runFileJob(F action) -> QFuture<std::invoke_result_t<F, FileJob&>> {
    using R = std::invoke_result_t<F, FileJob&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    enqueue(
        [this, promise, action = std::move(action)](Connection*, std::exception_ptr closed) mutable {
            try {
                if (closed)
                    std::rethrow_exception(closed);
                FileJob job(*this, resolvePath());
                if constexpr (std::is_void_v<R>) {
                    action(job);
                } else {
                    promise->addResult(action(job));
                }
            } catch (...) {
                promise->setException(describeFailure(std::current_exception()));
            }
            publishChanges();
            promise->finish();
        },
        false);
    return future;
}

} // namespace dx::db
