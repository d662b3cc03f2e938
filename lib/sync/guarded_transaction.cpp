/*
 * Provides the checks that guardedTransaction makes on the database worker: openGuard before the
 * action, inside the same transaction, and stopSays again after it. A refusal is a thrown
 * BusyError, which also rolls the step back. makeHandler has to be called on the session's thread,
 * because the home object it creates belongs to the calling thread and the stop test is posted
 * there.
 */
#include "sync/guarded_transaction.h"

#include "db/sqlite.h"
#include "sync/log.h"

#include <QMetaObject>

#include <chrono>
#include <future>

namespace dx::sync {

ExchangeHandler makeHandler(db::Database& database, QString pair, std::function<bool()> stop, bool foregroundCheck) {
    ExchangeHandler handler;
    handler.database = &database;
    handler.pair = std::move(pair);
    handler.stop = std::move(stop);
    handler.foregroundCheck = foregroundCheck;
    // Released wherever the last copy goes (often the worker); deleted at home.
    handler.home = std::shared_ptr<QObject>(new QObject, [](QObject* home) { home->deleteLater(); });
    return handler;
}

namespace detail {

bool stopSays(const ExchangeHandler& handler) {
    if (!handler.stop)
        return false;
    if (!handler.home)
        return true;
    // Shared by both threads, because the worker may give up waiting while the posted call is
    // still queued; that call can then still set its value on a live promise.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> said = answer->get_future();
    // Asked where the test's state lives; a handler gone meanwhile drops the
    // request and the broken promise counts as stop.
    QMetaObject::invokeMethod(
        handler.home.get(), [answer, stop = handler.stop] { answer->set_value(stop()); }, Qt::QueuedConnection);
    if (said.wait_for(std::chrono::milliseconds(kStopTestWaitMs)) != std::future_status::ready)
        return true;
    try {
        return said.get();
    } catch (...) {
        qCInfo(lcSync, "stop test unanswered (its handler is gone): taken as stop");
        return true;
    }
}

SyncStatus openGuard(db::Connection& c, const ExchangeHandler& handler) {
    if (stopSays(handler))
        throw BusyError();
    // Read inside the transaction, so the pairing and the pause are judged on the same data the
    // action then works with.
    SyncStatus status = readStatus(c);
    if (status.pair != handler.pair || !status.enabled)
        throw BusyError();
    if (handler.foregroundCheck) {
        const auto rows = c.query(QStringLiteral("SELECT content FROM dx_buffer WHERE name=?"), {kForegroundRecord});
        if (!rows.empty()) {
            const Json record = parseJson(rows.front().at(0).toString().toUtf8());
            if (!record.is_object())
                throw syncDataError();
            // Only a record with this process's own id refuses the step. With no row, no integer
            // pid or another process's id, it goes ahead.
            if (auto pid = record.find("pid");
                pid != record.end() && pid->is_number_integer() && pid->get<qint64>() == handler.processId)
                throw BusyError();
        }
    }
    return status;
}

} // namespace detail
} // namespace dx::sync
