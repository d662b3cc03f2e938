#pragma once
// Helpers of the sync wire tests.
#include "sync/sync_json.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace dx::test {

namespace detail {
template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error) {
    try {
        result = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
}
inline QCoro::Task<void> settleVoid(QCoro::Task<void> task, std::exception_ptr& error) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
}
} // namespace detail

// Runs a QCoro task to its end in a nested event loop and gives its result,
// rethrowing its failure here. (QCoro::waitFor alone never returns when the
// task fails.)
template <class T>
T run(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::settleVoid(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor(detail::settle(std::move(task), result, error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// The action fails with the sync data error.
inline void expectSyncDataError(const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "no failure";
    } catch (const base::FormatError& e) {
        EXPECT_EQ(e.message(), sync::kSyncDataErrorText);
    }
}

} // namespace dx::test
