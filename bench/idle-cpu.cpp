// Drives the App as a user would, against a stand-in of the web service in the same process: signed in, it
// visits every tab, comes back to the Overview tab and sits idle with every periodic load of the visited
// screens running. It prints the processor time used over that span as a share of one core: the process's,
// the stand-in's thread's, the App's (the difference) and its UI thread's; the longest stretches the UI
// thread worked on one event meanwhile (its own processor time, which other programs do not lengthen; a
// frame waits for each, and one at 60 Hz is 16.7 ms), the requests the stand-in answered per minute by path,
// the widgets painted per minute (what a poll repainted), and the resident and private memory before any
// chart page, with one open (an asset's chart page), just after it closed, and once the chart host has ended
// (its grace period shortened to 10 s), with the share of the App's that the graphics stack (Mesa and its
// LLVM) and the window buffers hold. The dashboard shows the on-chain wallets, or one of the demo
// account's exchange connections: "spot" (Main spot) or "futures" (Futures desk), whose figures the stand-in
// keeps still while nobody trades; with "-moving" after either, its markets take a step every few seconds, as
// a live exchange's prices move, so that every poll brings new figures. It runs offscreen unless
// QT_QPA_PLATFORM says otherwise (xcb under xvfb-run -a, where the graphics stack counts and the chart pages
// run in the chart host; offscreen they run in the App). With "screen-reader" Qt's accessibility bridge is
// on, as for a screen reader's user, and talvix-bus-listener (beside this program, in a process of its own)
// listens to every event on the session's accessibility bus; the tool then also prints the events the bridge
// told per minute while idle, by kind and by the object that told them. Run it in a D-Bus session of its own,
// which starts the accessibility bus on demand: dbus-run-session -- xvfb-run -a talvix-idle-cpu 60 futures
// screen-reader. With "desktop" it runs as in a user's desktop session: under X11 with the system tray's item
// of the real program (a tray must be there) and the window at a user's size; bench/idle-desktop starts such
// a session (an X server, a window manager and a tray) and runs each source with the bridge on and off.
// Usage: talvix-idle-cpu [seconds] [onchain|spot|futures[-moving]] [screen-reader] [desktop]
// (default 60 onchain).
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QMetaEnum>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include "core/detach.h"
#include "fixtures/fakes.h"
#include "fixtures/service.h"
#include "main-window.h"
#include "main.h"
#include "own-measures.h"
#include "platform/desktop-screen-info.h"
#include "platform/platform.h"
#include "runner.h"
#include "screens/markets/asset-chart-link.h"
#include "screens/markets/chart-host.h"
#include "screens/shell/home-shell.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "threaded-stand-in.h"
#include "tray-menu-bar-item.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
using talvix::bench::ownMemory;
using talvix::bench::Stretch;
constexpr int kWarmUpMs = 8000;                   // start-up, the first loads and the entrances
constexpr int kPerTabMs = 3000;                   // each tab's first load and entrance
constexpr int kSettleMs = 5000;                   // back on the Overview tab
constexpr int kWebViewMs = 15000;                 // the chart page's engine start and page load
constexpr int kClosedMs = 5000;                   // the chart page closed
constexpr auto kGrace = std::chrono::seconds(10); // how long the chart host stays once the page closed
constexpr int kHostGoneMs = 3000;                 // the host ended: its engine's processes follow it
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kMarketStepMs = 5000;
constexpr int kStretchesShown = 5;
constexpr int kSendersShown = 15;
constexpr int kPaintedShown = 25;
constexpr QSize kUserWindowSize(1440, 900);
const QString kSourceKey = QStringLiteral("dashboard_source");

// Keeps the longest stretches while timing is on.
class TimedApplication : public talvix::bench::EventTimingApplication
{
public:
    using EventTimingApplication::EventTimingApplication;

    void setTiming(bool timing) { _timing = timing; }
    const QList<Stretch> &longest() const { return _longest; }
    int overOneFrame() const { return _overOneFrame; }

protected:
    bool timing() const override { return _timing; }
    void record(Stretch stretch) override
    {
        if (stretch.ms > kFrameMs)
            ++_overOneFrame;
        _longest.append(std::move(stretch));
        std::sort(_longest.begin(), _longest.end(),
                  [](const Stretch &a, const Stretch &b) { return a.ms > b.ms; });
        if (_longest.size() > kStretchesShown)
            _longest.removeLast();
    }

private:
    bool _timing = false;
    QList<Stretch> _longest;
    int _overOneFrame = 0;
};

// Counts the paint events each widget gets while counting is on: what the App repaints at rest.
class PaintCounter : public QObject
{
public:
    void setCounting(bool counting) { _counting = counting; }

    void print(double seconds) const
    {
        QList<std::pair<int, QString>> painted;
        int total = 0;
        for (auto it = _counts.cbegin(); it != _counts.cend(); ++it) {
            painted.append({it.value(), it.key()});
            total += it.value();
        }
        std::sort(painted.begin(), painted.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        const auto perMinute = [seconds](int count) { return count * 60 / seconds; };
        std::printf("widgets painted per minute while idle: %.1f, the most painted (%d widgets):\n",
                    perMinute(total), int(painted.size()));
        for (qsizetype i = 0; i < painted.size() && i < kPaintedShown; ++i)
            std::printf("  %7.1f %s\n", perMinute(painted.at(i).first), qPrintable(painted.at(i).second));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (_counting && event->type() == QEvent::Paint && watched->isWidgetType())
            ++_counts[describe(static_cast<QWidget *>(watched))];
        return false;
    }

private:
    // The widget's class and name, and its nearest named ancestor's, which tells one card's from another's.
    static QString describe(const QWidget *widget)
    {
        QString what = QLatin1String(widget->metaObject()->className());
        if (!widget->objectName().isEmpty())
            what += QLatin1Char(' ') + widget->objectName();
        for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (!up->objectName().isEmpty()) {
                what += QStringLiteral(" in %1 %2")
                            .arg(QLatin1String(up->metaObject()->className()), up->objectName());
                break;
            }
        }
        return what;
    }

    bool _counting = false;
    QMap<QString, int> _counts;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Fields of /proc/<pid>/stat after the command name, which is in parentheses and may hold blanks.
QList<QByteArray> statFields(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

double residentMegabytes(const QString &pid)
{
    const long pages = statFields(pid).value(21).toLong();
    return double(pages) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident memory of every process started under this one (the chart host, the web engine's helpers).
double descendantsMegabytes()
{
    QMap<QString, QString> parentOf;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.front().isDigit())
            parentOf.insert(pid, QString::fromLatin1(statFields(pid).value(1)));
    }
    const QString self = QString::number(getpid());
    const std::function<bool(const QString &)> under = [&](const QString &pid) {
        const QString parent = parentOf.value(pid);
        return parent == self || (!parent.isEmpty() && parent != QLatin1String("0") && under(parent));
    };
    double total = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        if (it.key() != self && under(it.key()))
            total += residentMegabytes(it.key());
    }
    return total;
}

bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libQt6WebEngineCore.so");
}

// The resident memory of the App's mappings that `counts` picks by the mapped file's name.
double residentMappedMegabytes(const std::function<bool(const QByteArray &)> &counts)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return 0;
    double total = 0;
    bool counted = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0).endsWith(':')) {
            if (counted && fields.value(0) == "Rss:")
                total += fields.value(1).toDouble() / 1024;
        } else if (!fields.value(0).isEmpty()) {
            // A mapping's header: its address range, then its file's name as the sixth field, if any.
            counted = counts(fields.mid(5).join(' '));
        }
    }
    return total;
}

// What the graphics stack brings along once it starts: the Mesa driver and the LLVM it links.
bool graphicsStack(const QByteArray &file)
{
    return file.contains("/dri/") || file.contains("/libLLVM") || file.contains("/libEGL_mesa") ||
           file.contains("/libGLX_mesa") || file.contains("/libgallium");
}

// The window system's shared images the App paints into (Wayland's buffers, X11's shared memory).
bool windowBuffers(const QByteArray &file)
{
    return file.startsWith("/memfd:wayland-shm") || file.startsWith("/memfd:xorg") ||
           file.startsWith("/SYSV");
}

void printMemory(const char *when)
{
    const auto [resident, privately] = ownMemory();
    std::printf("memory %s: %.1f MB resident (%.1f MB private) in the App", when, resident, privately);
    const double helpers = descendantsMegabytes();
    if (const qint64 host = talvix::ChartHost::instance().processId())
        std::printf(" + %.1f MB in the chart host (%.1f MB in its own process)", helpers,
                    residentMegabytes(QString::number(host)));
    else if (helpers > 0)
        std::printf(" + %.1f MB in the web engine's processes", helpers);
    std::printf(" = %.1f MB; the web engine %s loaded in the App; the App holds %.1f MB in the graphics "
                "stack and %.1f MB in window buffers\n",
                resident + helpers, engineMapped() ? "is" : "is not", residentMappedMegabytes(graphicsStack),
                residentMappedMegabytes(windowBuffers));
}

// A screen reader's ear on the accessibility bus: talvix-bus-listener, counting what the bridge tells.
class BusListener
{
public:
    bool start()
    {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("talvix-bus-listener")), {});
        return readUntil("listening");
    }

    void startCounting() { _process.write("start\n"); }

    // What was told since counting started: the count by sender's path and kind.
    QMap<std::pair<QString, QString>, int> stop()
    {
        _process.write("stop\n");
        QMap<std::pair<QString, QString>, int> counts;
        if (!readUntil("end", &counts))
            std::fprintf(stderr, "talvix-idle-cpu: the bus listener did not answer\n");
        _process.waitForFinished(10000);
        return counts;
    }

private:
    bool readUntil(const QByteArray &last, QMap<std::pair<QString, QString>, int> *counts = nullptr)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            while (_process.canReadLine()) {
                const QByteArray line = _process.readLine().trimmed();
                if (line == last)
                    return true;
                const QList<QByteArray> fields = line.split('\t');
                if (counts && fields.size() == 3)
                    counts->insert({QString::fromUtf8(fields.at(1)), QString::fromUtf8(fields.at(2))},
                                   fields.at(0).toInt());
            }
            if (!_process.waitForReadyRead(1000) && _process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    QProcess _process;
};

// The object behind a path of Qt's bridge: its class, name and role, or its table's for a cell.
QString describeSender(const QString &path)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    if (last == QLatin1String("root"))
        return QStringLiteral("the application");
    QAccessibleInterface *read = QAccessible::accessibleInterface(last.toUInt());
    if (!read || !read->isValid())
        return QStringLiteral("%1 (gone)").arg(last);
    const char *role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(read->role());
    QString what = QStringLiteral("%1 \"%2\"")
                       .arg(QLatin1String(role ? role : "?"), read->text(QAccessible::Name).left(40));
    QAccessibleInterface *owner = read;
    while (owner && !owner->object())
        owner = owner->parent();
    if (QObject *object = owner ? owner->object() : nullptr)
        what += QStringLiteral(" of %1 %2")
                    .arg(QLatin1String(object->metaObject()->className()), object->objectName());
    return what;
}

void printTold(const QMap<std::pair<QString, QString>, int> &counts, double seconds)
{
    QMap<QString, int> byKind;
    QMap<QString, QMap<QString, int>> bySender;
    int total = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        byKind[it.key().second] += it.value();
        bySender[it.key().first][it.key().second] += it.value();
        total += it.value();
    }
    const auto perMinute = [seconds](int count) { return count * 60 / seconds; };
    std::printf("screen reader, events the bridge told per minute while idle: %.1f\n", perMinute(total));
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        std::printf("  %7.1f %s\n", perMinute(it.value()), qPrintable(it.key()));
    QList<std::pair<int, QString>> senders;
    for (auto it = bySender.cbegin(); it != bySender.cend(); ++it) {
        int told = 0;
        QStringList kinds;
        for (auto kind = it.value().cbegin(); kind != it.value().cend(); ++kind) {
            told += kind.value();
            kinds << QStringLiteral("%1 %2").arg(kind.key()).arg(kind.value());
        }
        senders.append(
            {told, describeSender(it.key()) + QStringLiteral(": ") + kinds.join(QStringLiteral(", "))});
    }
    std::sort(senders.begin(), senders.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("  by sender, the most told (%d senders):\n", int(senders.size()));
    for (qsizetype i = 0; i < senders.size() && i < kSendersShown; ++i)
        std::printf("  %7.1f %s\n", perMinute(senders.at(i).first), qPrintable(senders.at(i).second));
}

// Runs the steps one after another, each after its delay.
void runSteps(QList<std::pair<int, std::function<void()>>> steps)
{
    if (steps.isEmpty())
        return;
    const auto [delay, step] = steps.takeFirst();
    QTimer::singleShot(delay, [step, steps] {
        step();
        runSteps(steps);
    });
}
} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = [argc, argv] {
        QStringList all;
        for (int i = 1; i < argc; ++i)
            all << QString::fromLocal8Bit(argv[i]);
        return all;
    }();
    const int span = arguments.value(0, QStringLiteral("60")).toInt();
    const QString source = arguments.value(1, QStringLiteral("onchain"));
    const QStringList options = arguments.mid(2);
    const bool screenReader = options.contains(QLatin1String("screen-reader"));
    const bool desktop = options.contains(QLatin1String("desktop"));
    const QStringList sources{QStringLiteral("onchain"), QStringLiteral("spot"), QStringLiteral("futures"),
                              QStringLiteral("spot-moving"), QStringLiteral("futures-moving")};
    if (span <= 0 || !sources.contains(source) || options.size() != int(screenReader) + int(desktop)) {
        std::fprintf(stderr,
                     "usage: talvix-idle-cpu [seconds] [onchain|spot|futures[-moving]] [screen-reader] "
                     "[desktop]\n");
        return 2;
    }
    if (desktop) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr, "talvix-idle-cpu: desktop needs an X server (bench/idle-desktop)\n");
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (geteuid() == 0) // the web engine's sandbox cannot run as root
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (screenReader) {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            std::fprintf(stderr, "talvix-idle-cpu: screen-reader needs a D-Bus session (dbus-run-session)\n");
            return 2;
        }
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    TimedApplication app(argc, argv);
    PaintCounter painted;
    app.installEventFilter(&painted);
    using namespace talvix;
    BusListener listener;
    if (screenReader && !listener.start()) {
        std::fprintf(stderr, "talvix-idle-cpu: the bus listener did not start\n");
        return 1;
    }

    bench::ThreadedStandIn threaded([](standin::StandIn &) {});
    standin::StandIn &service = threaded.standIn();
    if (service.origin().port() <= 0) {
        std::fprintf(stderr, "talvix-idle-cpu: the stand-in cannot listen\n");
        return 1;
    }
    ApiConfig::setOrigin(service.origin());
    ChartHost::instance().setGrace(kGrace);
    auto *window = new MainWindow;
    testing::FakePlatform fakes;
    Platform::registerScreenInfo(std::make_shared<DesktopScreenInfo>());
    Platform::registerWindowManager(std::make_shared<MainWindowManager>(window));
    if (desktop) {
        QElapsedTimer waited;
        waited.start();
        while (!QSystemTrayIcon::isSystemTrayAvailable() && waited.elapsed() < 10000)
            QThread::msleep(100);
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            std::fprintf(stderr, "talvix-idle-cpu: desktop needs a system tray (bench/idle-desktop)\n");
            return 1;
        }
        Platform::registerMenuBarItem(std::make_shared<TrayMenuBarItem>());
    }
    Runner runner(window);
    testing::signIn(service);
    if (source != QLatin1String("onchain")) {
        const QString label = source.startsWith(QLatin1String("spot")) ? QStringLiteral("Main spot")
                                                                       : QStringLiteral("Futures desk");
        QString id;
        threaded.run([&service, &id, &label] {
            for (const standin::DemoConnection &connection :
                 std::as_const(service.data().exchange.connections)) {
                if (connection.label == label)
                    id = connection.id;
            }
        });
        fakes.preferences->values.insert(kSourceKey, id);
    }
    if (source.endsWith(QLatin1String("-moving"))) {
        // On the service's thread, where its data lives.
        threaded.run([&service] {
            auto *steps = new QTimer(&service);
            QObject::connect(steps, &QTimer::timeout, &service, [&service] {
                standin::ExchangeData &exchange = service.data().exchange;
                for (standin::DemoMarket &market : exchange.markets)
                    exchange.move(market);
            });
            steps->start(kMarketStepMs);
        });
    }
    std::printf("dashboard source: %s; accessibility bridge %s; %s\n", qPrintable(source),
                screenReader ? "on, a screen reader listening" : "off",
                desktop ? "a desktop session with a tray" : qPrintable(QGuiApplication::platformName()));
    detach(talvix::main());

    const auto shell = [window] { return window->findChild<HomeShell *>(); };
    QList<std::pair<int, std::function<void()>>> steps;
    int delay = kWarmUpMs;
    if (desktop) {
        // As a user leaves it: a size of their own, not the one the App opens at.
        steps.append({delay, [window] { window->resize(kUserWindowSize); }});
        delay = 0;
    }
    for (const TabInfo &info : kTabs) {
        steps.append({delay, [shell, tab = info.tab] {
                          if (HomeShell *home = shell())
                              home->select(tab);
                      }});
        delay = kPerTabMs;
    }
    steps.append({kPerTabMs, [shell] {
                      if (HomeShell *home = shell())
                          home->select(Tab::dashboard);
                  }});

    double cpuAtStart = 0;
    double uiCpuAtStart = 0;
    double serviceCpuAtStart = 0;
    const auto serviceCpuMs = [&threaded] {
        double ms = 0;
        threaded.run([&ms] { ms = bench::threadCpuMs(); });
        return ms;
    };
    QElapsedTimer wall;
    steps.append({kSettleMs, [&] {
                      if (!shell() || shell()->currentTab() != Tab::dashboard) {
                          std::fprintf(stderr, "talvix-idle-cpu: the App is not signed in on its tabs\n");
                          QCoreApplication::exit(1);
                          return;
                      }
                      std::printf("the window: %d by %d\n", window->width(), window->height());
                      printMemory("after visiting every tab, before any chart page");
                      threaded.run([&service] { service.clearRequests(); });
                      if (screenReader)
                          listener.startCounting();
                      app.setTiming(true);
                      painted.setCounting(true);
                      serviceCpuAtStart = serviceCpuMs();
                      uiCpuAtStart = bench::threadCpuMs();
                      cpuAtStart = cpuSeconds();
                      wall.start();
                  }});
    steps.append(
        {span * 1000, [&] {
             const double used = cpuSeconds() - cpuAtStart;
             const double uiUsed = (bench::threadCpuMs() - uiCpuAtStart) / 1000;
             const double serviceUsed = (serviceCpuMs() - serviceCpuAtStart) / 1000;
             const double seconds = double(wall.elapsed()) / 1000;
             app.setTiming(false);
             painted.setCounting(false);
             const auto share = [seconds](double cpu) { return cpu / seconds * 100; };
             std::printf("idle on the Overview tab for %.1f s, every tab visited: %.3f s of processor "
                         "time, %.2f %% of one core\n",
                         seconds, used, share(used));
             std::printf("  the stand-in's thread %.2f %%; the App %.2f %%, its UI thread %.2f %%\n",
                         share(serviceUsed), share(used - serviceUsed), share(uiUsed));
             std::printf("UI thread, stretches on one event while idle: %d over %.1f ms of its processor "
                         "time; the longest:\n",
                         app.overOneFrame(), kFrameMs);
             for (const Stretch &stretch : app.longest())
                 std::printf("  %7.2f ms (%.2f ms passed) %s\n", stretch.ms, stretch.wallMs,
                             qPrintable(stretch.what));
             QList<standin::RecordedRequest> requests;
             threaded.run([&service, &requests] { requests = service.requests(); });
             QMap<QString, int> paths;
             for (const standin::RecordedRequest &request : std::as_const(requests))
                 ++paths[request.path];
             std::printf("requests per minute while idle: %.1f\n", double(requests.size()) * 60 / seconds);
             for (auto it = paths.cbegin(); it != paths.cend(); ++it)
                 std::printf("  %5.1f %s\n", it.value() * 60 / seconds, qPrintable(it.key()));
             painted.print(seconds);
             if (screenReader)
                 printTold(listener.stop(), seconds);
             MarketAsset bitcoin;
             bitcoin.name = QStringLiteral("Bitcoin");
             bitcoin.symbol = QStringLiteral("BTC");
             openAssetChart(shell(), bitcoin);
         }});
    steps.append({kWebViewMs, [window] {
                      printMemory("with a chart page open");
                      if (auto *back = window->findChild<QAbstractButton *>(QStringLiteral("chartBack")))
                          back->click();
                  }});
    steps.append({kClosedMs, [] { printMemory("after the chart page closed"); }});
    // Once the host has ended, or at once where the pages ran in the App.
    const std::function<void()> afterHost = [&afterHost] {
        if (ChartHost::instance().processId() != 0) {
            QTimer::singleShot(500, afterHost);
            return;
        }
        QTimer::singleShot(kHostGoneMs, [] {
            printMemory("after the chart host's grace period");
            QCoreApplication::exit(0);
        });
    };
    steps.append({0, afterHost});
    runSteps(steps);

    const int code = QApplication::exec();
    delete window;
    return code;
}
