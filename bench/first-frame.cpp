// Prints the time from process start to the first painted frame of the App, and the peak resident memory
// at that point. The platform facilities are fakes except the window, so nothing outside is touched.
#include <QApplication>
#include <QFile>
#include <QTimer>

#include "core/detach.h"
#include "main-window.h"
#include "main.h"
#include "platform/desktop-screen-info.h"
#include "platform/platform.h"
#include "runner.h"
#include "support/fakes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {
// Seconds since the process started, from the kernel's own start time.
double secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double started = fields.value(19).toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
    return uptime.readAll().split(' ').value(0).toDouble() - started;
}

class FirstFrameWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {

        if (event->type() == QEvent::Paint && !_seen) {
            _seen = true;
            QTimer::singleShot(0, [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("first frame: %.0f ms after process start\npeak resident memory: %.1f MB\n",
                            secondsSinceProcessStart() * 1000, usage.ru_maxrss / 1024.0);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool _seen = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    using namespace talvix;
    auto *window = new MainWindow;
    testing::FakePlatform fakes;
    Platform::registerScreenInfo(std::make_shared<DesktopScreenInfo>());
    Platform::registerWindowManager(std::make_shared<MainWindowManager>(window));
    FirstFrameWatch watch;
    app.installEventFilter(&watch);
    Runner runner(window);

    detach(talvix::main());
    const int code = QApplication::exec();
    delete window;
    return code;
}
