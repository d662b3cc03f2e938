#pragma once
// The sync controller: runs LAN sync while the application is open. Screens
// read its state and call its operations; they never reach the sync tables.
// Lives on the UI thread.
//
// Holds: a screen with unsaved edits, and every open dialog, sheet or menu
// (through the navigator observer), holds the controller; nudges and link
// starts wait while any hold exists, and the last hold released while
// paired runs one sync attempt.
#include "core/sync/sync_store.h"
#include "db/database.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <optional>

namespace dx::sync {

class SyncController;

// Tells the controller which pop-up routes (dialogs, sheets, menus) are shown.
class NavigatorObserver : public QObject {
    Q_OBJECT
public:
    explicit NavigatorObserver(SyncController* controller);
    Q_INVOKABLE void pushed(QObject* route, bool popup);
    Q_INVOKABLE void popped(QObject* route);
    Q_INVOKABLE void replaced(QObject* oldRoute, QObject* newRoute, bool newIsPopup);

private:
    SyncController* controller_;
};

class SyncController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool paired READ paired NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(QObject* navigatorObserver READ navigatorObserverObject CONSTANT)
public:
    explicit SyncController(db::Database& database, QObject* parent = nullptr);
    ~SyncController() override;

    bool paired() const { return status_.pair.has_value(); }
    bool blocked() const { return !holds_.isEmpty() || disposed_; }
    const SyncStatus& status() const { return status_; }
    bool disposed() const { return disposed_; }

    // Adds (on) or removes (off) a holder; keys are compared by identity.
    // A holder that is destroyed releases its hold.
    Q_INVOKABLE void setHold(QObject* key, bool on);
    // Reads the link state again; the last read begun wins.
    Q_INVOKABLE void refreshStatus();
    // Nudges the phone or starts the link, unless held, paused or disposed.
    Q_INVOKABLE void attemptSync();
    void dispose();

    NavigatorObserver* navigatorObserver();

signals:
    void changed();
    // A sync attempt passed its checks (the link start follows from here).
    void syncAttempted();

private:
    QObject* navigatorObserverObject() { return navigatorObserver(); }
    void notify();

    db::Database& database_;
    SyncStatus status_;
    // Each holder with the connection that releases it when it is destroyed.
    QHash<QObject*, QMetaObject::Connection> holds_;
    bool disposed_ = false;
    quint64 refreshCounter_ = 0;
    NavigatorObserver* observer_ = nullptr;
};

} // namespace dx::sync
