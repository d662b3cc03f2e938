#pragma once
// Runs a QCoro task to its end in a nested event loop and gives its result,
// rethrowing its failure here. (QCoro::waitFor alone never returns when the
// task fails.)
#include <QCoro/QCoroTask>

#include <exception>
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

} // namespace dx::test
