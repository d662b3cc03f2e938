#pragma once
// A small RAII layer over the SQLite C API. A Connection is used by one
// thread at a time (the Database object's worker); nothing here is shared.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dx::db {

// A text argument already in UTF-8, the file's encoding: bound as it is,
// where a QString argument is converted on every bind.
struct Utf8 {
    QByteArray bytes;
};

// SQLite's own failure, with its extended result code.
class SqlError : public std::runtime_error {
public:
    SqlError(int extendedCode, const QString& message);
    int extendedCode() const noexcept { return extendedCode_; }
    int primaryCode() const noexcept { return extendedCode_ & 0xff; }
    const QString& message() const noexcept { return message_; }

private:
    int extendedCode_;
    QString message_;
};

// One result row: values by column name, in SQLite's types
// (qint64, double, QString, QByteArray, or a null QVariant).
class Row {
public:
    Row(std::shared_ptr<const QStringList> columns, QVariantList values)
        : columns_(std::move(columns)), values_(std::move(values)) {}
    const QStringList& columns() const { return *columns_; }
    const QVariantList& values() const { return values_; }
    int size() const { return values_.size(); }
    const QVariant& at(int i) const { return values_.at(i); }
    bool contains(const QString& column) const { return columns_->contains(column); }
    // The value of a column; throws base::ArgumentError when the row has no such column.
    const QVariant& value(const QString& column) const;

private:
    std::shared_ptr<const QStringList> columns_;
    QVariantList values_;
};
using Rows = std::vector<Row>;

class Connection {
public:
    enum class Mode { ReadWrite, ReadOnly };
    // Opens (and for ReadWrite creates) the file; throws SqlError.
    static std::unique_ptr<Connection> open(const QString& path, Mode mode = Mode::ReadWrite);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement, binding args to its "?" placeholders in order.
    // Returns the number of rows it changed.
    qint64 execute(const QString& sql, const QVariantList& args = {});
    Rows query(const QString& sql, const QVariantList& args = {});
    // The first column of the first row, or a null QVariant when there is none.
    QVariant scalar(const QString& sql, const QVariantList& args = {});
    qint64 lastInsertRowId() const;
    bool inTransaction() const;

    // Runs f inside one transaction (a savepoint when one is already open):
    // commits when f returns, rolls back and rethrows when it throws.
    template <class F>
    auto transaction(F&& f) -> decltype(f()) {
        const bool outer = !inTransaction();
        begin(outer);
        try {
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                commit(outer);
            } else {
                auto result = f();
                commit(outer);
                return result;
            }
        } catch (...) {
            rollback(outer);
            throw;
        }
    }

    // Tables written by committed transactions since the last call; the
    // update hook collects them, a rollback forgets them.
    QSet<QString> takeCommittedTables();
    // Counts a table as written, as if the update hook had seen it (for
    // changes the hook cannot see, such as a delete that emptied a table).
    void markChanged(const QString& table);

    sqlite3* handle() const { return db_; }

    // Checkpoints of the write-ahead log are left to the owner: SQLite's own
    // run inside the commit that fills the log, and its caller waits for the
    // copy and the sync to disk. Afterwards walFrames() is the number of
    // frames the log held after the last commit, and checkpoint() runs a
    // passive checkpoint (one that waits for no reader or writer).
    void takeOverCheckpoints();
    int walFrames() const { return walFrames_; }
    void checkpoint();

    // Called after every statement that execute or query ran successfully
    // (not the transaction's own statements). Tests use it to make a step
    // fail; whatever it throws is that statement's failure.
    void setAfterStatement(std::function<void(const QString& sql)> hook) { afterStatement_ = std::move(hook); }

private:
    explicit Connection(sqlite3* db);
    qint64 executeRaw(const QString& sql, const QVariantList& args = {});
    sqlite3_stmt* prepare(const QString& sql);
    void bind(sqlite3_stmt* stmt, const QVariantList& args);
    void begin(bool outer);
    void commit(bool outer);
    void rollback(bool outer);
    [[noreturn]] void fail(int rc) const;

    static void onUpdate(void* self, int op, const char* database, const char* table, long long rowid);
    static int onCommit(void* self);
    static void onRollback(void* self);
    void clearPendingTables();
    static int onWalCommit(void* self, sqlite3* db, const char* database, int frames);

    sqlite3* db_;
    // Prepared statements by their text: the program's statements are
    // repeated per row, so a hit costs a hash of the text, not a conversion.
    QHash<QString, sqlite3_stmt*> cache_;
    int savepointDepth_ = 0;
    int walFrames_ = 0;
    QSet<QString> pendingTables_;
    // The names of the tables the update hook has put in pendingTables_.
    std::vector<QByteArray> pendingNames_;
    QSet<QString> committedTables_;
    std::function<void(const QString&)> afterStatement_;
};

} // namespace dx::db

Q_DECLARE_METATYPE(dx::db::Utf8)
