#pragma once
// The exchange handler of one sync session and its guarded transaction: every
// data step of a session runs inside one transaction of the Sync store's
// database, refused as busy when the link is not the session's or is paused,
// when the session's stop test says stop (before the step, and after it, in
// which case the step is rolled back), or, in the phone's background task,
// while the program runs in the foreground.
//
// Threads: the handler lives on its session's thread (the UI thread on the
// computer); the action runs on the database worker. The stop test is asked
// on the handler's thread: the worker posts it there and waits for the
// answer (at most kStopTestWaitMs; no answer counts as stop).
#include "db/database.h"
#include "sync/sync_store.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

namespace dx::sync {

// The session cannot be served now; the computer answers "busy".
class BusyError : public std::runtime_error {
public:
    BusyError() : std::runtime_error("sync: busy") {}
};

inline constexpr int kStopTestWaitMs = 5000;

// The foreground record's name in dx_buffer.
inline const QString kForegroundRecord = QStringLiteral("foreground");

struct ExchangeHandler {
    QPointer<db::Database> database;
    QString pair;
    // True when the session must not touch data now; none on the phone.
    std::function<bool()> stop;
    // True in the phone's background task.
    bool foregroundCheck = false;
    // Where the stop test is asked (the session's thread); made by makeHandler.
    std::shared_ptr<QObject> home;
    // The id of the running process (the foreground check compares it).
    qint64 processId = QCoreApplication::applicationPid();
};

// A handler living on the calling thread.
ExchangeHandler makeHandler(db::Database& database, QString pair, std::function<bool()> stop, bool foregroundCheck);

namespace detail {
// Worker side: the stop test asked on the handler's thread.
bool stopSays(const ExchangeHandler& handler);
// Worker side: the checks before the action (busy failure when one fails).
SyncStatus openGuard(db::Connection& c, const ExchangeHandler& handler);
} // namespace detail

// Runs action(connection, status) in one guarded transaction and gives its
// result; BusyError when refused. Other failures of the action pass through
// (the transaction is rolled back).
template <class F>
auto guardedTransaction(const ExchangeHandler& handler, F action)
    -> QCoro::Task<std::invoke_result_t<F&, db::Connection&, const SyncStatus&>> {
    using R = std::invoke_result_t<F&, db::Connection&, const SyncStatus&>;
    if (!handler.database)
        throw BusyError();
    auto running = handler.database->transaction([handler, action = std::move(action)](db::Connection& c) mutable -> R {
        const SyncStatus status = detail::openGuard(c, handler);
        if constexpr (std::is_void_v<R>) {
            action(c, status);
            if (detail::stopSays(handler))
                throw BusyError();
        } else {
            R result = action(c, status);
            if (detail::stopSays(handler))
                throw BusyError();
            return result;
        }
    });
    if constexpr (std::is_void_v<R>) {
        co_await running;
    } else {
        auto result = co_await running;
        co_return result;
    }
}

} // namespace dx::sync
