/*
 * Keeps the received parts of a transfer in dx_incoming and returns them for resuming. The
 * PartsStore methods wrap the two SQL functions in lambdas, pass them to the database and await
 * the result. Loading also clears other transfers, so it comes before the first store of a new
 * one.
 */
#include "sync/parts_store.h"

#include "db/database.h"
#include "sync/sync_json.h"

#include <QCoro/QCoroFuture>

namespace dx::sync {

std::vector<QString> loadParts(db::Connection& c, const QString& pair, const QString& transfer) {
    // Without a link for the pair nothing is deleted.
    c.execute(
        QStringLiteral("DELETE FROM dx_incoming WHERE transfer<>? AND EXISTS(SELECT 1 FROM dx_link WHERE pair=?)"),
        {transfer, pair});
    const auto rows =
        c.query(QStringLiteral("SELECT part,content FROM dx_incoming WHERE transfer=? ORDER BY part"), {transfer});
    std::vector<QString> contents;
    contents.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row i must hold part i: with parts 0, 1 and 3 the third row fails, as 3 is not 2.
        if (rows[i].at(0).toLongLong() != qint64(i))
            throw syncDataError();
        contents.push_back(rows[i].at(1).toString());
    }
    return contents;
}

void storePart(db::Connection& c, const QString& pair, qint64 index, const QString& transfer, const QString& content) {
    // The SELECT yields a row only for an enabled link, so check and write are one statement.
    const qint64 changed = c.execute(
        QStringLiteral(
            "INSERT OR REPLACE INTO dx_incoming(part,transfer,content) SELECT ?,?,? FROM dx_link WHERE pair=? AND "
            "enabled=1"),
        {index, transfer, content, pair});
    if (changed != 1)
        throw syncDataError();
}

PartsStore::PartsStore(db::Database& database, QString pair) : database_(&database), pair_(std::move(pair)) {}

namespace {
// The store doesn't own the database; the pointer turns null once that is destroyed.
db::Database& alive(const QPointer<db::Database>& database) {
    if (!database)
        throw syncDataError();
    return *database;
}
} // namespace

QCoro::Task<std::vector<QString>> PartsStore::load(QString transfer) {
    // The lambda captures copies, so it doesn't depend on this object while it runs.
    auto loading = alive(database_).transaction(
        [pair = pair_, transfer](db::Connection& c) { return loadParts(c, pair, transfer); });
    auto parts = co_await loading;
    co_return parts;
}

QCoro::Task<void> PartsStore::store(qint64 index, QString transfer, QString content) {
    auto storing = alive(database_).run(
        [pair = pair_, index, transfer, content](db::Connection& c) { storePart(c, pair, index, transfer, content); });
    co_await storing;
}

} // namespace dx::sync
