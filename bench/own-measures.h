// What the timed tools read of their own process: the UI thread's stretches on one event and its busy
// stretches by run time, a thread's processor time and the memory the process holds.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace talvix::bench {

// One event the UI thread handled from its event loop: the processor time it took the thread, and the time
// that passed meanwhile (longer when other programs had the processor).
struct Stretch
{
    double ms = 0;
    double wallMs = 0;
    QString what;
};

// The calling thread's processor time, in ms.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times every event the UI thread handles from its event loop (events sent while one is handled count in
// it) while `timing` says so, and gives each to `record`. Other threads' events pass through here too and
// are left alone.
class EventTimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (!timing() || _depth > 0)
            return handle(receiver, event);
        // Named before it is handled: handling it may delete the receiver.
        Stretch stretch;
        stretch.what = QStringLiteral("event %1 to %2 %3")
                           .arg(int(event->type()))
                           .arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName());
        QElapsedTimer clock;
        clock.start();
        const double cpuAtStart = threadCpuMs();
        const bool handled = handle(receiver, event);
        stretch.ms = threadCpuMs() - cpuAtStart;
        stretch.wallMs = double(clock.nsecsElapsed()) / 1e6;
        record(std::move(stretch));
        return handled;
    }

protected:
    virtual bool timing() const = 0;
    virtual void record(Stretch stretch) = 0;

private:
    bool handle(QObject *receiver, QEvent *event)
    {
        ++_depth;
        const bool handled = QApplication::notify(receiver, event);
        --_depth;
        return handled;
    }

    int _depth = 0; // on the UI thread only
};

// The calling thread's busy stretches as ../shared/tools/ui-stretch.py finds them, from a thread of its own
// that reads the scheduler's run time of it every 5 ms: a stretch is a run of samples in which it ran at
// least 60 % of the time (one quiet sample inside a run, if it ran at all, does not end it), so it is the
// back-to-back work a key press waits behind, however many events it was.
class BusyStretches
{
public:
    struct Longest
    {
        double ms = 0;    // from its first busy sample to its last
        double runMs = 0; // the thread's run time meanwhile
    };

    BusyStretches()
        : _schedstat(::open(QByteArrayLiteral("/proc/self/task/%1/schedstat")
                                .replace("%1", QByteArray::number(gettid()))
                                .constData(),
                            O_RDONLY | O_CLOEXEC))
    {
        _sampler = std::thread([this] { sample(); });
    }
    ~BusyStretches()
    {
        _stop = true;
        _sampler.join();
        if (_schedstat >= 0)
            ::close(_schedstat);
    }
    BusyStretches(const BusyStretches &) = delete;
    BusyStretches &operator=(const BusyStretches &) = delete;

    // The longest stretch since the last call (the one going on counted as it is so far), forgotten.
    Longest take()
    {
        const std::lock_guard lock(_mutex);
        Longest longest = _longest;
        if (_current.ms > longest.ms)
            longest = _current;
        _longest = {};
        return longest;
    }

private:
    double runMs() const
    {
        char text[96] = {};
        if (_schedstat < 0 || ::pread(_schedstat, text, sizeof text - 1, 0) <= 0)
            return 0;
        return double(std::strtoull(text, nullptr, 10)) / 1e6;
    }

    void sample()
    {
        using Clock = std::chrono::steady_clock;
        Clock::time_point before = Clock::now();
        double ranBefore = runMs();
        Longest gap; // a quiet sample inside a run, counted once the run goes on
        while (!_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const Clock::time_point now = Clock::now();
            const double ran = runMs();
            const double ms = std::chrono::duration<double, std::milli>(now - before).count();
            const double run = ran - ranBefore;
            before = now;
            ranBefore = ran;
            const std::lock_guard lock(_mutex);
            if (run >= 0.6 * ms) {
                _current.ms += ms + gap.ms;
                _current.runMs += run + gap.runMs;
                gap = {};
            } else if (_current.ms > 0 && run > 0 && gap.ms == 0) {
                gap = {ms, run};
            } else if (_current.ms > 0) {
                if (_current.ms > _longest.ms)
                    _longest = _current;
                _current = {};
                gap = {};
            }
        }
    }

    const int _schedstat;
    std::atomic<bool> _stop = false;
    std::mutex _mutex;
    Longest _current; // under _mutex
    Longest _longest; // under _mutex
    std::thread _sampler;
};

// This process's resident memory and the part of it no other process shares, in MB.
inline std::pair<double, double> ownMemory()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return {};
    double resident = 0;
    double privately = 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const double megabytes = fields.value(1).toDouble() / 1024;
        if (fields.value(0) == "Rss:")
            resident = megabytes;
        else if (fields.value(0) == "Private_Clean:" || fields.value(0) == "Private_Dirty:")
            privately += megabytes;
    }
    return {resident, privately};
}

// From now on, the process's peak resident memory (the kernel's high-water mark) starts from what it holds
// now.
inline bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The process's peak resident memory since it started or since resetPeakMemory, in MB.
inline double peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) == "VmHWM:")
            return fields.value(1).toDouble() / 1024;
    }
    return 0;
}

} // namespace talvix::bench
