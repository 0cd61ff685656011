#include "in-worker.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include "core/app-scoped.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>

namespace talvix::detail {

namespace {
QMutex &waitsLock()
{
    static QMutex lock;
    return lock;
}

QList<std::shared_ptr<WorkerWait>> &waits()
{
    static QList<std::shared_ptr<WorkerWait>> pending;
    return pending;
}

// On the waiting thread, once: a wait resumed at teardown is not resumed again by its posted end.
void resume(const std::shared_ptr<WorkerWait> &wait)
{
    {
        const QMutexLocker locked(&waitsLock());
        if (!waits().removeOne(wait))
            return;
    }
    wait->waiter.resume();
}

void resumeAll()
{
    QThreadPool::globalInstance()->waitForDone();
    for (;;) {
        std::shared_ptr<WorkerWait> next;
        {
            const QMutexLocker locked(&waitsLock());
            if (waits().isEmpty())
                return;
            next = waits().first();
        }
        resume(next);
    }
}
// Work goes to a worker because it is large (a long reply, a large table, a long history), and it leaves
// megabytes freed behind. By default the C library keeps freed memory for reuse, more of it the larger the
// last buffer was: large buffers come from the system here and go back when freed, and what a job freed
// inside the heap goes back once the workers are quiet, so that the App at rest holds no more than it uses.
// The free end of a worker's heap goes back only as it is freed, and only past the trim threshold, which the
// library had raised with the large buffers freed before this: it is set back too.
void keepFreedMemoryReturnable()
{
#if defined(__GLIBC__)
    static const bool fixed =
        mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1 && mallopt(M_TRIM_THRESHOLD, 256 * 1024) == 1;
    Q_UNUSED(fixed);
#endif
}

#if defined(__GLIBC__)
// Giving freed memory back holds the allocator's locks while it runs (a second or more after a long reply's
// parse on a busy machine), and every thread that allocates meanwhile waits, the UI thread too. So it runs
// once, when the workers have been quiet a while, not between the steps of a load.
constexpr std::chrono::milliseconds kQuietBeforeReturning{500};

void returnWhenQuiet() // on the application's thread
{
    static AppScoped<QTimer> quiet([] {
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setInterval(kQuietBeforeReturning);
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            if (QThreadPool::globalInstance()->activeThreadCount() > 0)
                timer->start();
            else
                QThreadPool::globalInstance()->start([] { malloc_trim(0); });
        });
        return timer;
    });
    quiet.get().start();
}
#endif
} // namespace

void returnFreedMemory()
{
#if defined(__GLIBC__)
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, returnWhenQuiet, Qt::QueuedConnection);
#endif
}

void beginWait(const std::shared_ptr<WorkerWait> &wait)
{
    static const bool resumedAtExit = (qAddPostRoutine(resumeAll), true);
    Q_UNUSED(resumedAtExit);
    keepFreedMemoryReturnable();
    // One per waiting thread, for as long as the thread runs.
    thread_local const std::unique_ptr<QObject> home = std::make_unique<QObject>();
    wait->home = home.get();
    const QMutexLocker locked(&waitsLock());
    waits().append(wait);
}

void endWait(const std::shared_ptr<WorkerWait> &wait)
{
    QMetaObject::invokeMethod(
        wait->home, [wait] { resume(wait); }, Qt::QueuedConnection);
}

} // namespace talvix::detail
