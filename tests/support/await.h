#pragma once

#include <QCoro/QCoroTask>

#include "core/intent.h"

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

namespace testing {
// Sends an intent on its own, as no screen can: the service tests read how the call itself went.
struct IntentProbe
{
    template <typename T> static QCoro::Task<ApiResult<T>> send(const Intent<T> &intent)
    {
        return intent._send();
    }
};
} // namespace testing

// Sends an intent once, outside any Submit: how the call goes, to await in a test's coroutine.
template <typename T> QCoro::Task<ApiResult<T>> sendAlone(const Intent<T> &intent)
{
    return testing::IntentProbe::send(intent);
}

// The same, run to its end.
template <typename T> ApiResult<T> await(Intent<T> intent)
{
    return await(sendAlone(intent));
}

} // namespace talvix
