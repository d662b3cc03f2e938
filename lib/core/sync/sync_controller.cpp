#include "core/sync/sync_controller.h"

#include <QFutureWatcher>
#include <QTimer>

namespace dx::sync {

NavigatorObserver::NavigatorObserver(SyncController* controller) : QObject(controller), controller_(controller) {}

void NavigatorObserver::pushed(QObject* route, bool popup) {
    if (popup)
        controller_->setHold(route, true);
}

void NavigatorObserver::popped(QObject* route) { controller_->setHold(route, false); }

void NavigatorObserver::replaced(QObject* oldRoute, QObject* newRoute, bool newIsPopup) {
    if (oldRoute)
        controller_->setHold(oldRoute, false);
    if (newRoute && newIsPopup)
        controller_->setHold(newRoute, true);
}

SyncController::SyncController(db::Database& database, QObject* parent) : QObject(parent), database_(database) {}

SyncController::~SyncController() { dispose(); }

NavigatorObserver* SyncController::navigatorObserver() {
    if (!observer_)
        observer_ = new NavigatorObserver(this);
    return observer_;
}

void SyncController::notify() {
    if (!disposed_)
        emit changed();
}

void SyncController::setHold(QObject* key, bool on) {
    if (disposed_ || !key)
        return;
    const bool wasEmpty = holds_.isEmpty();
    if (on) {
        if (!holds_.contains(key))
            holds_.insert(key, connect(key, &QObject::destroyed, this, [this, key] { setHold(key, false); }));
    } else if (auto it = holds_.find(key); it != holds_.end()) {
        disconnect(it.value());
        holds_.erase(it);
    }
    if (wasEmpty != holds_.isEmpty() && paired() && !blocked()) {
        // Right after the present work, as the screen that let go finishes its step.
        QTimer::singleShot(0, this, [this] { attemptSync(); });
    }
}

void SyncController::refreshStatus() {
    if (disposed_)
        return;
    const quint64 ticket = ++refreshCounter_;
    auto future = database_.run([](db::Connection& c) { return readStatus(c); });
    auto* watcher = new QFutureWatcher<SyncStatus>(this);
    connect(watcher, &QFutureWatcher<SyncStatus>::finished, this, [this, watcher, ticket] {
        watcher->deleteLater();
        if (disposed_ || ticket != refreshCounter_)
            return;
        try {
            status_ = watcher->result();
        } catch (...) {
            // The old status stays; the message that reports it comes with the sync screens.
            return;
        }
        notify();
    });
    watcher->setFuture(future);
}

void SyncController::attemptSync() {
    if (disposed_ || blocked() || !status_.enabled)
        return;
    emit syncAttempted();
}

void SyncController::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    for (const auto& connection : std::as_const(holds_))
        disconnect(connection);
    holds_.clear();
}

} // namespace dx::sync
