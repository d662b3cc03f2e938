#include "platform/background_work.h"

#include "platform/log.h"

namespace dx::platform {

void RunOnceScheduler::executeTask(BackgroundTaskBody body, BackgroundStopHook stop) {
    body_ = std::move(body);
    stop_ = std::move(stop);
    runBody();
}

QCoro::Task<void> RunOnceScheduler::runBody() {
    try {
        auto running = body_(taskName_);
        const bool done = co_await running;
        answer_ = done;
    } catch (...) {
        base::logFailure(lcPlatform(), std::current_exception(), "background work failed");
        failed_ = true;
    }
    stop_ = {};
    if (onFinished)
        onFinished();
}

void RunOnceScheduler::requestStop() {
    if (!finished() && stop_)
        stop_();
}

} // namespace dx::platform
