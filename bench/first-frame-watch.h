#pragma once

// Shared by the start-up measures: the application of talvix-first-frame and talvix-empty-frame. Once the
// event whose handling painted the process's first frame has been handled (Qt paints a frame and hands it to
// the display within the window's expose or update request), it prints the time since the process
// started and the peak resident memory; with a screen's object name, it goes on to that screen's first frame
// and prints when it came, then quits. Under X11 the last frame's time is also given once the server has
// drawn it: the server draws a frame after it was handed over, and a program cannot paint its next frame
// before the server has drawn the one before (Qt shares the image with it), so a second frame's time
// holds the drawing of the first while a first frame's does not. Started by talvix-frame-ratio, which puts
// the moment it launched the process into TALVIX_LAUNCHED_AT (monotonic nanoseconds), the time counts from
// that moment to the millisecond; alone, it counts from the kernel's start time of the process, which moves
// in 10 ms steps. With TALVIX_PRINT_LIBRARIES=1 it also lists the shared libraries mapped then.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "launch-clock.h"

namespace talvix::bench {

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

// With TALVIX_PRINT_LIBRARIES set, the shared libraries the process has mapped, one a line.
inline void printLibraries(const char *when)
{
    if (qEnvironmentVariableIsEmpty("TALVIX_PRINT_LIBRARIES"))
        return;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> libraries;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.contains(".so") && !libraries.contains(line.mid(path)))
            libraries << line.mid(path);
    }
    std::printf("libraries mapped %s: %d\n", when, int(libraries.size()));
    for (const QByteArray &library : libraries)
        std::printf("  %s\n", library.constData());
}

// Waits until the X server has carried out every request sent so far, the frame's among them; false when
// the display is not an X server.
inline bool waitUntilDrawn()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}

// Reports a frame as soon as the event whose handling painted it has been handled (Qt hands the frame to
// the display before it returns): a timer would come after whatever the program posted meanwhile. Only the
// UI thread's events count: other threads (the network's) deliver theirs through here too, and a depth two
// threads change at once can lose a step and never come back to 0, leaving a painted frame unreported.
class FirstFrameApplication : public QApplication
{
public:
    FirstFrameApplication(int &argc, char **argv, QString screen = {})
        : QApplication(argc, argv), _screen(std::move(screen))
    {}

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (event->type() == QEvent::Paint) {
            _painted = true;
            _screenPainted = _screenPainted || (!_screen.isEmpty() && receiver->objectName() == _screen);
        }
        ++_depth;
        const bool handled = QApplication::notify(receiver, event);
        if (--_depth == 0)
            reportFrames();
        return handled;
    }

private:
    void reportFrames()
    {
        if (_painted && !_firstReported) {
            _firstReported = true;
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("first frame: %.1f ms after process start\npeak resident memory: %.1f MB\n",
                        millisecondsSinceStart(), double(usage.ru_maxrss) / 1024.0);
            // Only when it is the last: waiting here would hold back the screen that follows.
            if (_screen.isEmpty())
                printDrawn("first frame");
            printLibraries("at the first frame");
            std::fflush(stdout);
            if (_screen.isEmpty())
                QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); });
        }
        if (_screenPainted && !_screenReported) {
            _screenReported = true;
            std::printf("%s painted: %.1f ms after process start\n", qPrintable(_screen),
                        millisecondsSinceStart());
            printDrawn(qPrintable(_screen));
            printLibraries(qPrintable(QStringLiteral("once %1 painted").arg(_screen)));
            std::fflush(stdout);
            QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); });
        }
    }

    static void printDrawn(const char *frame)
    {
        if (waitUntilDrawn())
            std::printf("%s drawn: %.1f ms after process start\n", frame, millisecondsSinceStart());
    }

private:
    QString _screen;
    bool _painted = false;
    bool _screenPainted = false;
    bool _firstReported = false;
    bool _screenReported = false;
    int _depth = 0; // of the UI thread's events being handled
};

} // namespace talvix::bench
