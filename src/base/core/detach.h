#pragma once

#include <QDebug>

#include <QCoro/QCoroTask>

#include <exception>

namespace talvix {

// Starts a task that nobody awaits. QCoro drops an escaped exception silently; this logs it instead.
template <typename T> void detach(QCoro::Task<T> task)
{
    [](QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception &e) {
            qWarning().noquote() << "❌ Background task failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "❌ Background task failed";
        }
    }(std::move(task));
}

} // namespace talvix
