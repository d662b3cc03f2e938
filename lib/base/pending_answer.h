#pragma once
// One answer a coroutine waits for (a question's yes or no, a preview having
// closed), given from outside: by the user, or by the owner when it goes (an
// answer still open when this is destroyed is no). The waiting coroutine is
// resumed from the event loop whatever has become of the owner. A signal of
// the owner would not do: QCoro's signal awaiter is resumed through a queued
// call that goes with its sender, so a signal sent from the owner's destructor
// never arrives and the coroutine, with everything it holds, waits for ever.
#include <QFuture>
#include <QPromise>

#include <optional>

namespace dx::base {

class PendingAnswer {
public:
    PendingAnswer() = default;
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;
    ~PendingAnswer() { give(false); }

    // Opens a question (one still open is answered no) and returns its answer.
    QFuture<bool> ask() {
        give(false);
        promise_.emplace();
        promise_->start();
        return promise_->future();
    }

    // Answers the open question; nothing when none is open.
    void give(bool value) {
        if (!promise_)
            return;
        QPromise<bool> promise = std::move(*promise_);
        promise_.reset();
        promise.addResult(value);
        promise.finish();
    }

private:
    std::optional<QPromise<bool>> promise_;
};

} // namespace dx::base
