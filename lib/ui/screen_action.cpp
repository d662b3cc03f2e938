#include "ui/screen_action.h"

#include "base/formatting.h"
#include "ui/log.h"

namespace dx::ui {

ScreenAction::ScreenAction(QObject* screen, std::function<void()> changed)
    : screen_(screen), changed_(std::move(changed)) {}

ScreenAction::ScreenAction(QObject* screen, std::function<void()> changed, MessageHub* messages)
    : screen_(screen), changed_(std::move(changed)), messages_(messages), reportsToMessages_(true) {}

QCoro::Task<bool> ScreenAction::run(Body body) {
    if (busy_)
        co_return false;
    // Everything after the wait goes through these locals: this object
    // belongs to the screen and goes with it.
    QPointer<QObject> screen(screen_);
    busy_ = true;
    errorText_.clear();
    changed_();
    std::exception_ptr failure;
    try {
        auto running = body(*this);
        co_await running;
    } catch (const ScreenGone&) {
    } catch (...) {
        failure = std::current_exception();
    }
    // The one place that learns of every failed screen action, whether or
    // not its screen is still there: a failure's cause is logged here
    // (errorText logs it when there is a screen to show it on).
    if (!screen) {
        base::logFailure(lcUi(), failure, "screen action failed after its screen went");
        co_return !failure;
    }
    if (failure) {
        const QString text = base::errorText(failure, lcUi());
        if (!reportsToMessages_)
            errorText_ = text;
        else if (messages_)
            messages_->show(text);
    }
    busy_ = false;
    changed_();
    co_return !failure;
}

QCoro::Task<bool> ScreenAction::confirm(std::function<void()> ask) {
    auto answered = answer_.ask();
    ask();
    auto waiting = wait(std::move(answered));
    const bool confirmed = co_await waiting;
    co_return confirmed;
}

} // namespace dx::ui
