#pragma once
// The Message bar's feed: C++ view-models and QML screens both post here;
// the root's Message bar shows what arrives. Lives on the UI thread.
#include "base/formatting.h"
#include "ui/log.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

namespace dx::ui {

class MessageHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through AppContext.messages")
public:
    using QObject::QObject;
    // Shows text in the Message bar, replacing any message shown.
    Q_INVOKABLE void show(const QString& text) { emit shown(text); }
    // Removes the current message at once, without its exit animation.
    Q_INVOKABLE void clearNow() { emit cleared(); }

signals:
    void shown(const QString& text);
    void cleared();
};

// Runs the action; when it fails and the screen still exists, shows
// errorText of the failure. Never passes the failure on.
template <class Awaitable>
QCoro::Task<> runAndReport(QPointer<QObject> screen, MessageHub* hub, Awaitable action) {
    QPointer<MessageHub> messages(hub);
    try {
        co_await std::move(action);
    } catch (...) {
        if (screen && messages)
            messages->show(base::errorText(std::current_exception(), lcUi()));
        else
            base::logFailure(lcUi(), std::current_exception(), "action failed after its screen went");
    }
}

// Runs the action; when the screen still exists afterwards, shows doneText,
// or errorText of the failure when it failed.
template <class Awaitable>
QCoro::Task<> runAndAnnounce(QPointer<QObject> screen, MessageHub* hub, Awaitable action, QString doneText) {
    QPointer<MessageHub> messages(hub);
    try {
        co_await action;
        if (screen && messages)
            messages->show(doneText);
    } catch (...) {
        if (screen && messages)
            messages->show(base::errorText(std::current_exception(), lcUi()));
        else
            base::logFailure(lcUi(), std::current_exception(), "action failed after its screen went");
    }
}

} // namespace dx::ui
