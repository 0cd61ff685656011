#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>

#include "core/detach.h"
#include "fixtures/sample-asset.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "main-window.h"
#include "main.h"
#include "platform/desktop-screen-info.h"
#include "platform/platform.h"
#include "runner.h"
#include "screens/dashboard/dashboard-screen.h"
#include "screens/markets/asset-chart-screen.h"
#include "screens/markets/chart-view.h"
#include "screens/shell/home-shell.h"
#include "single-instance.h"
#include "tray-menu-bar-item.h"
#include "widgets/choice-menu.h"
#include "widgets/navigator.h"

namespace talvix {

namespace {
// What the compositor shows now, as its screenshooter saves it.
QImage screen()
{
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(testing::kPatience) || shooter.exitCode() != 0)
        return {};
    const QStringList shots = QDir(folder.path()).entryList({QStringLiteral("*.png")});
    return shots.isEmpty() ? QImage() : QImage(folder.filePath(shots.first()));
}

// Where a window lies on `shot`: the rows and columns with more than a pointer's worth of pixels off the
// desktop's background. Empty when none does.
QRect windowOn(const QImage &shot)
{
    const QRgb background = QColor(qEnvironmentVariable("TALVIX_DESKTOP_BACKGROUND")).rgb() & 0xffffff;
    QList<int> rows(shot.height());
    QList<int> columns(shot.width());
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if ((line[x] & 0xffffff) != background) {
                ++rows[y];
                ++columns[x];
            }
        }
    }
    constexpr int kPointer = 64;
    const auto first = [](const QList<int> &counts) {
        return int(std::find_if(counts.cbegin(), counts.cend(), [](int n) { return n > kPointer; }) -
                   counts.cbegin());
    };
    const auto last = [](const QList<int> &counts) {
        return int(counts.crend() -
                   std::find_if(counts.crbegin(), counts.crend(), [](int n) { return n > kPointer; })) -
               1;
    };
    return QRect(QPoint(first(columns), first(rows)), QPoint(last(columns), last(rows)));
}

// A key as a keyboard types it: through the X server, whose keys weston hands to the focused window.
bool type(const QStringList &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), keys) == 0;
}

// Whether a chart page's web view has put the surface it draws on (a QQuickWidget) into the window: what
// would have Qt make a raster window anew. It comes as the page starts, long before the page has loaded,
// which under a software renderer on a busy machine can take minutes.
bool webSurfaceIn(const QWidget *page)
{
    const QList<QWidget *> widgets = page->findChildren<QWidget *>();
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget *widget) {
        return widget->inherits("QQuickWidget") && widget->isVisible();
    });
}
} // namespace

// The app on a Wayland desktop without tray or taskbar, seen on the compositor's screen (a Wayland client
// is not told whether its window is minimised): a later launch brings a closed or minimised window back,
// the space bar opens a pop-up menu, and a chart page leaves the window where it is.
class WaylandDesktopTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    MainWindow *_window = nullptr;
    std::unique_ptr<Runner> _runner;
    std::unique_ptr<SingleInstance> _instance;

    QSize windowSize() const { return _window->frameGeometry().size(); }

    // Whether the screen shows the window: from where the compositor placed it, whole or to the screen's
    // edge (weston lets a window run off the screen).
    bool windowShown() const
    {
        const QImage shot = screen();
        const QRect shown = windowOn(shot);
        return !shown.isEmpty() && shown.width() >= qMin(windowSize().width(), shot.width() - shown.left()) &&
               shown.height() >= qMin(windowSize().height(), shot.height() - shown.top());
    }

    bool windowGone() const { return windowOn(screen()).isEmpty(); }

    // The window active, as a click on its title bar makes it: the compositor need not give a new window the
    // keyboard.
    bool activate() const
    {
        if (_window->isActiveWindow())
            return true;
        const QPoint bar = windowOn(screen()).topLeft() + QPoint(40, 10);
        return type({QStringLiteral("mousemove"), QString::number(bar.x()), QString::number(bar.y()),
                     QStringLiteral("click"), QStringLiteral("1")}) &&
               type({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}) &&
               testing::waitFor([this] { return _window->isActiveWindow(); });
    }

    // The program launched again, as from the desktop's menu: it hands over to this copy and ends.
    static bool launchAgain()
    {
        QProcess later;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The Wayland client library keeps a few objects until the process ends, which LeakSanitizer takes
        // for leaks.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        later.setProcessEnvironment(environment);
        later.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../runner/talvix"), {});
        return later.waitForFinished(testing::kPatience) && later.exitStatus() == QProcess::NormalExit &&
               later.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        testing::keepWebEngineOffline();
        QVERIFY(type({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
        signInAfresh();
        _instance = std::make_unique<SingleInstance>();
        QVERIFY(_instance->claim());
        _window = new MainWindow;
        Platform::registerScreenInfo(std::make_shared<DesktopScreenInfo>());
        Platform::registerMenuBarItem(std::make_shared<TrayMenuBarItem>());
        Platform::registerWindowManager(std::make_shared<MainWindowManager>(_window));
        _runner = std::make_unique<Runner>(_window);
        _runner->answerLaterLaunches(*_instance);
        detach(talvix::main());
        QTRY_VERIFY(_window->findChild<HomeShell *>());
        QTRY_VERIFY(windowShown());
    }

    void cleanupTestCase()
    {
        testing::keepLoadedLibraries();
        _runner.reset();
        delete _window;
        QVERIFY(tearDown());
    }

    // No tray: closing the window (Ctrl+Q, which hides as the close button does) takes it off the screen,
    // and launching the program again brings it back.
    void closedWindowComesBackWithALaterLaunch()
    {
        QVERIFY(activate());
        QVERIFY(type({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        QTRY_VERIFY(!_window->isVisible());
        QTRY_VERIFY(windowGone());

        QVERIFY(launchAgain());
        QTRY_VERIFY(_window->isVisible());
        QTRY_VERIFY(windowShown());
    }

    // Minimised by the compositor (its title-bar button), which Qt never hears of: a later launch brings it
    // back too.
    void minimisedWindowComesBackWithALaterLaunch()
    {
        _window->windowHandle()->showMinimized();
        QTRY_VERIFY(windowGone());
        QVERIFY(_window->isVisible());

        QVERIFY(launchAgain());
        QTRY_VERIFY(windowShown());
    }

    // The space bar, typed through the compositor, opens the dashboard's source menu, which then takes the
    // arrow keys.
    void spaceOpensTheSourceMenu()
    {
        QVERIFY(activate());
        auto *dashboard = _window->findChild<DashboardScreen *>();
        QVERIFY(dashboard);
        auto *pill = dashboard->findChild<QWidget *>(QStringLiteral("sourcePill"));
        QTRY_VERIFY(pill->isVisible() && pill->isEnabled());
        pill->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pill->hasFocus());

        // Held down until the menu shows, as a person's key stays down longer than the app takes.
        QVERIFY(type({QStringLiteral("keydown"), QStringLiteral("space")}));
        QTRY_VERIFY(dashboard->sourceMenu() && dashboard->sourceMenu()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dashboard->sourceMenu()));
        QVERIFY(type({QStringLiteral("keyup"), QStringLiteral("space")}));
        QVERIFY(type({QStringLiteral("key"), QStringLiteral("Down")}));
        QTRY_VERIFY(dashboard->sourceMenu() && dashboard->sourceMenu()->activeAction());
        QVERIFY(type({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!dashboard->sourceMenu());
    }

    // The first chart page brings the web engine into the app's process; the window stays the one it was,
    // where it was.
    void chartPageLeavesTheWindowWhereItIs()
    {
        QVERIFY(ChartView::isAvailable());
        QTRY_VERIFY(windowShown());
        const QRect before = windowOn(screen());
        const QPointer<QWindow> shown = _window->windowHandle(); // Qt makes a window anew as a new QWindow

        auto *page = new AssetChartScreen(testing::bitcoin());
        detach(navigatorKey().current()->push(new PageRoute(page)));
        QTRY_VERIFY(webSurfaceIn(page));
        QVERIFY(shown);
        QCOMPARE(_window->windowHandle(), shown.data());
        QTRY_COMPARE(windowOn(screen()), before);
        navigatorKey().current()->popRoute(Navigator::routeOf(page));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::WaylandDesktopTest);
#include "desktop-test.moc"
