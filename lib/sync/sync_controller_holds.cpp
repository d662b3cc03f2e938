// The sync controller's holds: the navigator observer's pop-up routes and
// every other holder, and the sync attempt when the last hold goes.
#include "sync/sync_controller.h"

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

NavigatorObserver* SyncController::navigatorObserver() {
    if (!observer_)
        observer_ = new NavigatorObserver(this);
    return observer_;
}

void SyncController::setHold(QObject* key, bool on) {
    if (disposed() || !key)
        return;
    const bool wasEmpty = holds_.isEmpty();
    if (on) {
        if (!holds_.contains(key))
            holds_.insert(key, connect(key, &QObject::destroyed, this, [this, key] { setHold(key, false); }));
    } else if (auto it = holds_.find(key); it != holds_.end()) {
        disconnect(it.value());
        holds_.erase(it);
    }
    linkStart_->setHeld(!holds_.isEmpty());
    if (wasEmpty != holds_.isEmpty() && paired() && !blocked()) {
        // Right after the present work, as the screen that let go finishes its step.
        QTimer::singleShot(0, this, [this] { attemptSync(); });
    }
}

} // namespace dx::sync
