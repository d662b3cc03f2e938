#pragma once
// Helpers shared by the C++ tests: waiting on the database's futures while
// the event loop runs (so watched queries get their updates), and temporary
// database files.
#include "db/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace dx::test {

// Runs the event loop until the future is finished, then returns its result
// (rethrowing its failure). Bounded: a future that never ends fails the test.
template <class T>
T await(QFuture<T> future, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    if (!future.isFinished())
        throw std::runtime_error("future did not finish in time");
    QCoreApplication::processEvents();
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Runs the event loop until the task has finished and returns its result
// (rethrowing its failure). QCoro::waitFor does not come back here for a task
// that finished before it was asked.
template <class T>
T awaitTask(QCoro::Task<T>& task, int timeoutMs = 20000) {
    bool done = false;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    // Everything the watcher touches is passed as arguments: a lambda's
    // captures die with the lambda object, before a suspended watcher resumes.
    auto watcher = [](QCoro::Task<T>* task, decltype(result)* result, std::exception_ptr* failure,
                      bool* done) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await *task;
                *result = true;
            } else {
                *result = co_await *task;
            }
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    }(&task, &result, &failure, &done);
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    if (!done)
        throw std::runtime_error("task did not finish in time");
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Runs the event loop until pred holds or the time is up; answers pred().
inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return pred();
}

// Lets queued notifications arrive for a while (for "nothing happens" checks).
inline void settle(int ms = 150) {
    waitUntil([] { return false; }, ms);
}

// Keeps every thread of the global thread pool waiting while it lives, so
// work sent there stays unfinished until the test lets it go (release or
// the end of the scope). Not for tests that paint: Qt's raster engine uses
// the same pool and would wait too.
class HoldThreadPool {
public:
    HoldThreadPool() : count_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < count_; ++i)
            QThreadPool::globalInstance()->start([gate = gate_] { gate->acquire(); });
    }
    ~HoldThreadPool() { release(); }
    HoldThreadPool(const HoldThreadPool&) = delete;
    HoldThreadPool& operator=(const HoldThreadPool&) = delete;
    void release() {
        gate_->release(count_);
        count_ = 0;
    }

private:
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>();
    int count_;
};

class TempDatabase {
public:
    TempDatabase() : path_(dir_.filePath(QStringLiteral("dorvanex.db"))) {}
    const QString& path() const { return path_; }
    QString dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString path_;
};

} // namespace dx::test
