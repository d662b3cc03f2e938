/*
 * Wraps one SQLite connection: it opens the file, runs SQL with bound QVariant arguments, and
 * tracks which tables were changed. execute and query both go through prepare, which hands out
 * cached statements, and bind, then step the statement to its end and reset it before returning.
 * SQLite's hooks feed the change tracking: row writes collect table names as pending, a commit
 * moves them to the committed set, a rollback drops them, and takeCommittedTables empties that
 * set. The connection is opened without SQLite's own mutex, so two threads must not use it at the
 * same time.
 */
#include "db/sqlite.h"

#include "base/errors.h"

#include <sqlite3.h>

namespace dx::db {

// The message is filled in last, so a "%1" inside SQLite's text is not taken for a placeholder.
SqlError::SqlError(int extendedCode, const QString& message)
    : std::runtime_error(QStringLiteral("SQLite error %1: %2").arg(extendedCode).arg(message).toStdString()),
      extendedCode_(extendedCode), message_(message) {}

// Searches the names in column order, so when a join yields two columns of the same name, the
// first one is returned. The reference points into this row and lives no longer than it.
const QVariant& Row::value(const QString& column) const {
    const auto i = columns_->indexOf(column);
    if (i < 0)
        throw base::ArgumentError(QStringLiteral("No column named ") + column);
    return values_.at(i);
}

namespace {
// Statements above this count are not kept prepared; the cache holds the
// statements the program itself repeats, not one-off texts.
constexpr std::size_t kStatementCacheLimit = 256;
} // namespace

std::unique_ptr<Connection> Connection::open(const QString& path, Mode mode) {
    sqlite3* db = nullptr;
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails. The error text and code are read
    // from it first, and it must still be closed; closing a null handle does nothing.
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw SqlError(code, msg);
    }
    sqlite3_extended_result_codes(db, 1);
    // Room for SQLite's small allocations inside the connection (1.2 MB
    // instead of 48 KB): the cached statements keep most of the default, and
    // every other record buffer and text of a statement then went to malloc.
    // Only speed depends on it, so a refusal leaves the default.
    sqlite3_db_config(db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 1200, 1000);
    return std::unique_ptr<Connection>(new Connection(db));
}

// The hooks keep the raw this pointer, so the object must stay at one address for as long as the
// database is open.
Connection::Connection(sqlite3* db) : db_(db) {
    sqlite3_update_hook(db_, &Connection::onUpdate, this);
    sqlite3_commit_hook(db_, &Connection::onCommit, this);
    sqlite3_rollback_hook(db_, &Connection::onRollback, this);
}

// Statements are finalized first, because sqlite3_close_v2 keeps the connection alive for as long
// as one of them is left.
Connection::~Connection() {
    for (sqlite3_stmt* stmt : std::as_const(cache_))
        sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
}

// The code and text come from the connection's last error, so this must be called before any
// further SQLite call on db_.
void Connection::fail(int rc) const {
    Q_UNUSED(rc);
    throw SqlError(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)));
}

// The cache owns the returned statement, which callers must neither finalize nor keep, since a
// later prepare may flush the cache. The key is the exact SQL text, so values belong in arguments,
// not in the text.
sqlite3_stmt* Connection::prepare(const QString& sql) {
    if (auto it = cache_.constFind(sql); it != cache_.constEnd()) {
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    if (!stmt) // only white space or a comment
        throw base::ArgumentError(QStringLiteral("Empty statement"));
    // With 256 statements held, the next new text finalizes them all and starts again with one
    // entry. No statement may be half run at this point.
    if (std::size_t(cache_.size()) >= kStatementCacheLimit) {
        for (sqlite3_stmt* st : std::as_const(cache_))
            sqlite3_finalize(st);
        cache_.clear();
    }
    cache_.insert(sql, stmt);
    return stmt;
}

void Connection::bind(sqlite3_stmt* stmt, const QVariantList& args) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != args.size())
        throw base::ArgumentError(
            QStringLiteral("Statement expects %1 arguments, got %2").arg(expected).arg(args.size()));
    // SQLite numbers parameters from 1, hence i + 1.
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else if (v.metaType() == QMetaType::fromType<Utf8>()) {
            // Not copied: the argument outlives the statement's run, and a
            // cached statement's bindings are cleared before it runs again.
            const QByteArray& text = static_cast<const Utf8*>(v.constData())->bytes;
            rc = sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_STATIC,
                                     SQLITE_UTF8);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short: rc = sqlite3_bind_int64(stmt, index, v.toLongLong()); break;
            case QMetaType::ULongLong: rc = sqlite3_bind_int64(stmt, index, qint64(v.toULongLong())); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(stmt, index, v.toDouble()); break;
            // bytes ends with this case, so SQLITE_TRANSIENT makes SQLite take its own copy; the
            // text in the default case needs the same.
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc =
                    sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            // QString arrives here, and so does any type not listed above, in whatever text
            // QVariant::toString gives for it.
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

// The callback runs only after success, with the statement already reset. begin and commit call
// executeRaw directly, so transaction control never reaches it.
qint64 Connection::execute(const QString& sql, const QVariantList& args) {
    const qint64 changed = executeRaw(sql, args);
    if (afterStatement_)
        afterStatement_(sql);
    return changed;
}

qint64 Connection::executeRaw(const QString& sql, const QVariantList& args) {
    sqlite3_stmt* stmt = prepare(sql);
    bind(stmt, args);
    int rc;
    // Rows that a statement returns are stepped over and dropped.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // Code and text are copied before the reset, which is itself a call on the connection.
        // Without the reset the cached statement would stay in the middle of its run.
        const int code = sqlite3_extended_errcode(db_);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_reset(stmt);
        throw SqlError(code, msg);
    }
    sqlite3_reset(stmt);
    // SQLite sets this count only on INSERT, UPDATE and DELETE, so after other statements it still
    // holds the earlier number. Rows changed by triggers or cascades are not counted.
    return sqlite3_changes64(db_);
}

Rows Connection::query(const QString& sql, const QVariantList& args) {
    sqlite3_stmt* stmt = prepare(sql);
    bind(stmt, args);
    const int n = sqlite3_column_count(stmt);
    auto columns = std::make_shared<QStringList>();
    columns->reserve(n);
    for (int i = 0; i < n; ++i)
        columns->append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    // One list of names is shared by all rows of the result.
    std::shared_ptr<const QStringList> shared = columns;
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i) {
            // The case follows the type of the stored value, not the declared column type, so an
            // is_active column comes back as the qint64 0 or 1. NULL becomes an empty QVariant.
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: values.append(QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, i))); break;
            case SQLITE_FLOAT: values.append(sqlite3_column_double(stmt, i)); break;
            case SQLITE_TEXT:
                values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                                sqlite3_column_bytes(stmt, i)));
                break;
            case SQLITE_BLOB:
                values.append(
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
                break;
            default: values.append(QVariant());
            }
        }
        rows.emplace_back(shared, std::move(values));
    }
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(db_);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_reset(stmt);
        throw SqlError(code, msg);
    }
    sqlite3_reset(stmt);
    if (afterStatement_)
        afterStatement_(sql);
    return rows;
}

// A result without rows and a first value of NULL both come back as a null QVariant. The query
// still runs to its end, as query collects every row.
QVariant Connection::scalar(const QString& sql, const QVariantList& args) {
    const Rows rows = query(sql, args);
    if (rows.empty() || rows.front().size() == 0)
        return {};
    return rows.front().at(0);
}

// SQLite's automatic checkpoint uses this same single hook, so installing ours switches it off;
// from then on checkpoint() has to be called.
void Connection::takeOverCheckpoints() { sqlite3_wal_hook(db_, &Connection::onWalCommit, this); }

// Runs after a commit in WAL mode and only notes the log's length in frames. Any other return
// value would surface as an error of the committing statement.
int Connection::onWalCommit(void* self, sqlite3*, const char*, int frames) {
    static_cast<Connection*>(self)->walFrames_ = frames;
    return SQLITE_OK;
}

void Connection::checkpoint() {
    // A checkpoint that readers keep from copying everything is tried again
    // once a later commit reports a full log, as SQLite's own would be.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    walFrames_ = 0;
}

qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

// Autocommit is off between BEGIN and the closing COMMIT or ROLLBACK, and inside an outermost
// savepoint.
bool Connection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

// Write transactions take the write lock at once: a deferred one that reads
// first could not upgrade its lock while the other Database object writes.
void Connection::begin(bool outer) {
    if (outer) {
        executeRaw(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        // Names follow the depth: the first nested level is dx_nested_0 and raises the depth to 1,
        // the next is dx_nested_1. commit and rollback therefore lower the depth first to arrive
        // at the same name.
        executeRaw(QStringLiteral("SAVEPOINT dx_nested_%1").arg(savepointDepth_));
        ++savepointDepth_;
    }
}

void Connection::commit(bool outer) {
    if (outer) {
        executeRaw(QStringLiteral("COMMIT"));
    } else {
        --savepointDepth_;
        executeRaw(QStringLiteral("RELEASE dx_nested_%1").arg(savepointDepth_));
    }
}

void Connection::rollback(bool outer) {
    // A failed statement may already have ended the transaction.
    if (!inTransaction())
        return;
    if (outer) {
        // sqlite3_exec is used with its result ignored, so a rollback made while an exception is
        // being handled does not throw another.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        clearPendingTables();
    } else {
        --savepointDepth_;
        const QByteArray n = QByteArray::number(savepointDepth_);
        // ROLLBACK TO undoes the writes but leaves the savepoint open; RELEASE then removes it.
        sqlite3_exec(db_, ("ROLLBACK TO dx_nested_" + n + "; RELEASE dx_nested_" + n).constData(), nullptr, nullptr,
                     nullptr);
    }
}

QSet<QString> Connection::takeCommittedTables() { return std::exchange(committedTables_, {}); }

// Serves changes that the update hook does not report, such as writes to WITHOUT ROWID tables.
// Inside a transaction the name waits for the commit like the others.
void Connection::markChanged(const QString& table) {
    if (inTransaction())
        pendingTables_.insert(table);
    else
        committedTables_.insert(table);
}

void Connection::onUpdate(void* self, int, const char* database, const char* table, long long) {
    auto* c = static_cast<Connection*>(self);
    // Called for every row written (the triggers' rows too): a table already
    // counted is found among the few names seen, without a new text.
    if (qstrcmp(database, "main") != 0)
        return;
    for (const QByteArray& seen : c->pendingNames_)
        if (seen == table)
            return;
    c->pendingNames_.emplace_back(table);
    c->pendingTables_.insert(QString::fromUtf8(table));
}

// Both sets must be emptied together: a name left in pendingNames_ would make onUpdate skip that
// table in the next transaction.
void Connection::clearPendingTables() {
    pendingTables_.clear();
    pendingNames_.clear();
}

// Single statements outside a transaction pass through here as well. A nonzero result would make
// SQLite turn the commit into a rollback.
int Connection::onCommit(void* self) {
    auto* c = static_cast<Connection*>(self);
    c->committedTables_.unite(c->pendingTables_);
    c->clearPendingTables();
    return 0;
}

// SQLite also calls this when an error makes it roll back by itself, so names from a failed
// transaction do not leak into the next one.
void Connection::onRollback(void* self) { static_cast<Connection*>(self)->clearPendingTables(); }

} // namespace dx::db
