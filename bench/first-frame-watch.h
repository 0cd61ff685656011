#pragma once

// Shared by the start-up measures: when the first paint of the process has been handled, prints the time
// since the process started and the peak resident memory, and quits. Started by talvix-frame-ratio, which
// puts the moment it launched the process into TALVIX_LAUNCHED_AT (monotonic nanoseconds), the time counts
// from that moment to the millisecond; alone, it counts from the kernel's start time of the process, which
// moves in 10 ms steps.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace talvix::bench {

inline double monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Milliseconds since the process started.
inline double millisecondsSinceStart()
{
    const QByteArray launched = qgetenv("TALVIX_LAUNCHED_AT");
    if (!launched.isEmpty())
        return (monotonicNanoseconds() - launched.toDouble()) / 1e6;
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double started = fields.value(19).toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (uptime.readAll().split(' ').value(0).toDouble() - started) * 1000;
}

// With a screen's object name, it also waits for that screen's first paint and prints when it came.
class FirstFrameWatch : public QObject
{
public:
    explicit FirstFrameWatch(QString screen = {}) : _screen(std::move(screen)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!_firstSeen) {
            _firstSeen = true;
            // Once this paint is over.
            QTimer::singleShot(0, this, [this] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("first frame: %.1f ms after process start\npeak resident memory: %.1f MB\n",
                            millisecondsSinceStart(), double(usage.ru_maxrss) / 1024.0);
                std::fflush(stdout);
                if (_screen.isEmpty())
                    QCoreApplication::exit(0);
            });
        }
        if (!_screen.isEmpty() && watched->objectName() == _screen && !_screenSeen) {
            _screenSeen = true;
            QTimer::singleShot(0, this, [this] {
                std::printf("%s painted: %.1f ms after process start\n", qPrintable(_screen),
                            millisecondsSinceStart());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QString _screen;
    bool _firstSeen = false;
    bool _screenSeen = false;
};

} // namespace talvix::bench
