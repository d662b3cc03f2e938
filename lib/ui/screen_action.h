#pragma once
// What a screen does when the user starts one of its actions: one action at a
// time (busy), the failure's text kept for the screen or shown in the Message
// bar, questions asked through the screen's own confirmation signal, and
// nothing of the screen touched once it has gone. Lives on the UI thread,
// inside its screen's model.
//
// The action's body waits only through wait() and confirm(): each checks
// after its wait that the screen still exists and otherwise ends the body
// there, so the code of a body runs only while its screen exists (as a
// callback connected with a context is dropped once the context has gone).
#include "base/pending_answer.h"
#include "ui/messages.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace dx::ui {

class ScreenAction {
public:
    // changed is called each time busy or the error text changes; screen is
    // the object (the screen's model) whose going ends a running action.
    ScreenAction(QObject* screen, std::function<void()> changed);
    // As above, with failures shown in the Message bar instead of kept.
    ScreenAction(QObject* screen, std::function<void()> changed, MessageHub* messages);
    ScreenAction(const ScreenAction&) = delete;
    ScreenAction& operator=(const ScreenAction&) = delete;
    // An open question is answered no; its body ends without touching the screen.
    ~ScreenAction() = default;

    bool busy() const { return busy_; }
    const QString& errorText() const { return errorText_; }

    // The answer to the question confirm() asked; nothing when none is open.
    void answer(bool confirmed) { answer_.give(confirmed); }

    using Body = std::function<QCoro::Task<>(ScreenAction&)>;

    // Runs body unless an action is running: sets busy and clears the error
    // text, awaits the body, then clears busy and keeps (or shows) the
    // failure's text. Once the screen has gone, nothing of it is touched.
    // Answers false when nothing ran or the body failed; a body ended because
    // its screen went did not fail.
    QCoro::Task<bool> run(Body body);

    // Within a body: awaits the future or task and gives its result (or
    // passes its failure on); when the screen has gone meanwhile, the body
    // ends here.
    template <class T>
    QCoro::Task<T> wait(QFuture<T> future) {
        return waitWhileThere<T>(QPointer<QObject>(screen_), std::move(future));
    }
    template <class T>
    QCoro::Task<T> wait(QCoro::Task<T> task) {
        return waitWhileThere<T>(QPointer<QObject>(screen_), std::move(task));
    }

    // Within a body: opens a question, calls ask (which emits the screen's
    // confirmation signal) and waits for answer(). True when confirmed; when
    // the screen has gone meanwhile, the body ends here.
    QCoro::Task<bool> confirm(std::function<void()> ask);

private:
    // What wait() throws to end a body whose screen has gone; run() takes it.
    struct ScreenGone {};

    template <class T, class Awaitable>
    static QCoro::Task<T> waitWhileThere(QPointer<QObject> screen, Awaitable awaitable) {
        if constexpr (std::is_void_v<T>) {
            co_await awaitable;
            if (!screen)
                throw ScreenGone();
        } else {
            T result = co_await awaitable;
            if (!screen)
                throw ScreenGone();
            co_return result;
        }
    }

    QObject* screen_;
    std::function<void()> changed_;
    QPointer<MessageHub> messages_;
    bool reportsToMessages_ = false;
    bool busy_ = false;
    QString errorText_;
    base::PendingAnswer answer_;
};

} // namespace dx::ui
