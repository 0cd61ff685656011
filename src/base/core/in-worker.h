#pragma once

#include <QObject>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvix {

namespace detail {

// One job on the shared thread pool and the coroutine that waits for it on its own thread.
struct WorkerWait
{
    std::coroutine_handle<> waiter;
    QObject *home = nullptr; // of the waiting thread: the job's end is posted to it
    std::exception_ptr error;

    virtual ~WorkerWait() = default;
};

// Keeps the wait until its coroutine resumed, and has the application resume what is left as it goes away
// (once the pool is idle), so that no frame outlives the event loop.
void beginWait(const std::shared_ptr<WorkerWait> &wait);
// From the job's thread: the waiting coroutine resumes on its own thread's event loop.
void endWait(const std::shared_ptr<WorkerWait> &wait);
// From the job's thread, once the job is done: what it freed goes back to the system once the workers are
// quiet.
void returnFreedMemory();

template <typename T> class WorkerJob
{
public:
    // The work is kept where every copy of the job finds it (GCC copies an awaiter into the coroutine's
    // frame), and the job takes it from there: so that no copy holds what the work holds.
    template <typename Work> explicit WorkerJob(Work work) { _wait->work = std::move(work); }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        _wait->waiter = waiter;
        beginWait(_wait);
        QThreadPool::globalInstance()->start([wait = _wait] {
            std::function<T()> work = std::move(wait->work);
            try {
                wait->value.emplace(work());
            } catch (...) {
                wait->error = std::current_exception();
            }
            endWait(wait);
            // With the copies it read, once the waiting coroutine can go on: letting go of a long reply and
            // its parse takes longer than a frame. Before the memory freed goes back.
            work = nullptr;
            returnFreedMemory();
        });
    }

    T await_resume()
    {
        if (_wait->error)
            std::rethrow_exception(_wait->error);
        return std::move(*_wait->value);
    }

private:
    struct Wait : WorkerWait
    {
        std::function<T()> work; // until the job takes it
        std::optional<T> value;
    };

    std::shared_ptr<Wait> _wait = std::make_shared<Wait>();
};

} // namespace detail

// Runs `work` on the shared thread pool and gives what it returned, on the awaiting thread once its event
// loop takes it up; what `work` throws is thrown there. `work` holds copies of all it reads: the awaiting
// thread goes on meanwhile.
template <typename Work, typename T = std::invoke_result_t<Work &>> QCoro::Task<T> inWorker(Work work)
{
    detail::WorkerJob<T> job(std::move(work));
    T value = co_await job;
    co_return value;
}

// Lets go of `value` on the shared thread pool: the last reference to a long list of records, freed there,
// costs the UI thread nothing. Moved out in the job, so it is freed there whoever still holds the wrapper.
template <typename T> void releaseInWorker(T value)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool) // the application is gone: nothing waits on this thread any more
        return;
    auto held = std::make_shared<T>(std::move(value));
    pool->start([held] {
        {
            T gone = std::move(*held);
        }
        detail::returnFreedMemory();
    });
}

} // namespace talvix
