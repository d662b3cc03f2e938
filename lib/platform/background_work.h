#pragma once
// The platform's background-work scheduler as this program sees it: in a
// fresh background worker the scheduler's dispatcher is handed the body that
// answers the worker's tasks; it calls the body once per task with the task's
// name and takes its answer (true: done). The scheduler may ask a running
// task to stop (the worker is being shut down).
//
// Threads: the body runs on the thread that runs the dispatcher, which must
// run an event loop.
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace dx::platform {

using BackgroundTaskBody = std::function<QCoro::Task<bool>(QString taskName)>;
using BackgroundStopHook = std::function<void()>;

class BackgroundWorkScheduler {
public:
    virtual ~BackgroundWorkScheduler() = default;
    // Hands over the body (and what to call when a running task must stop).
    virtual void executeTask(BackgroundTaskBody body, BackgroundStopHook stop) = 0;
};

// Runs one named task once: the body handed over is called at once with the
// name, and its answer kept. A dev and test stand-in for the phone's scheduler.
class RunOnceScheduler : public BackgroundWorkScheduler {
public:
    explicit RunOnceScheduler(QString taskName) : taskName_(std::move(taskName)) {}
    void executeTask(BackgroundTaskBody body, BackgroundStopHook stop) override;

    // Asks the running task to stop; nothing when none runs.
    void requestStop();
    bool finished() const { return answer_.has_value() || failed_; }
    // The body's answer once it finished; none when it failed or still runs.
    std::optional<bool> answer() const { return answer_; }
    // Called once the body finished (answered or failed).
    std::function<void()> onFinished;

private:
    QCoro::Task<void> runBody();

    QString taskName_;
    BackgroundTaskBody body_;
    BackgroundStopHook stop_;
    std::optional<bool> answer_;
    bool failed_ = false;
};

} // namespace dx::platform
