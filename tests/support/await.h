#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvix {

namespace detail {
// QCoro's own Task<std::exception_ptr> does not compile: its result storage already holds one.
struct Settled
{
    std::exception_ptr error;
};
} // namespace detail

// Runs a task to its end in a nested event loop and returns its value or rethrows its exception.
// QCoro::waitFor alone never returns when the task throws, so the exception is caught inside a coroutine
// that always completes.
template <typename T> T await(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        auto settle = [](QCoro::Task<> running) -> QCoro::Task<detail::Settled> {
            try {
                co_await std::move(running);
            } catch (...) {
                co_return detail::Settled{std::current_exception()};
            }
            co_return detail::Settled{};
        };
        if (const detail::Settled settled = QCoro::waitFor(settle(std::move(task))); settled.error)
            std::rethrow_exception(settled.error);
    } else {
        std::optional<T> result;
        auto settle = [](QCoro::Task<T> running, std::optional<T> &out) -> QCoro::Task<detail::Settled> {
            try {
                out.emplace(co_await std::move(running));
            } catch (...) {
                co_return detail::Settled{std::current_exception()};
            }
            co_return detail::Settled{};
        };
        if (const detail::Settled settled = QCoro::waitFor(settle(std::move(task), result)); settled.error)
            std::rethrow_exception(settled.error);
        return std::move(*result);
    }
}

} // namespace talvix
