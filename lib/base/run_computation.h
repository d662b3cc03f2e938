#pragma once
// Moves large pure computations off the UI thread. Small ones run in place,
// where starting a worker would cost more than the work itself.
//
// The computation is copied (or moved) to the worker together with what it
// captured, and its result is copied back, so it must not touch state that
// belongs to the calling thread. A failure thrown inside it is kept in the
// future as the same exception: result() and waitForFinished() rethrow it.
#include "base/computation_pool.h"

#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <utility>

namespace dx::base {

// Work up to this size runs on the calling thread.
inline constexpr qint64 kInPlaceComputationLimit = 100;

namespace detail {

template <class R, class F>
void fulfil(QPromise<R>& promise, F& computation) {
    try {
        if constexpr (std::is_void_v<R>) {
            computation();
        } else {
            promise.addResult(computation());
        }
    } catch (...) {
        // Kept as it was thrown; QtConcurrent alone would wrap anything that
        // is not a QException in QUnhandledException.
        promise.setException(std::current_exception());
    }
}

} // namespace detail

// Runs computation() and gives its result. The caller decides what size
// means (entries, rows, characters); above the limit the work goes to the
// application's computation pool. For size ≤ the limit the returned future is already
// finished when this returns.
template <class F>
auto runComputation(F computation, qint64 size) -> QFuture<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    if (size <= kInPlaceComputationLimit) {
        QPromise<R> promise;
        QFuture<R> future = promise.future();
        promise.start();
        detail::fulfil(promise, computation);
        promise.finish();
        return future;
    }
    return QtConcurrent::run(&computationPool(), [computation = std::move(computation)](QPromise<R>& promise) mutable {
        detail::fulfil(promise, computation);
    });
}

// Runs computation() on the computation pool whatever its size: for work that
// blocks (files, key generation) or is always large (a PDF).
template <class F>
auto runInBackground(F computation) -> QFuture<std::invoke_result_t<F&>> {
    return runComputation(std::move(computation), kInPlaceComputationLimit + 1);
}

} // namespace dx::base
