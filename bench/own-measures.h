// What the timed tools read of their own process: the UI thread's stretches on one event, a thread's
// processor time and the memory the process holds.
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

#include <time.h>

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
