#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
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

// Whether the process has mapped a library whose file name starts so.
bool mapped(const QString &library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(("/" + library).toUtf8());
}

// A key as a keyboard types it: through the X server, whose keys weston hands to the focused window.
bool type(const QStringList &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), keys) == 0;
}

// The surface a chart page's web view shows and draws on (a QQuickWidget): what would have Qt make a raster
// window anew, were it put into that window.
QWidget *webSurfaceShown()
{
    const QList<QWidget *> widgets = QApplication::allWidgets();
    const auto found = std::find_if(widgets.cbegin(), widgets.cend(), [](const QWidget *widget) {
        return widget->inherits("QQuickWidget") && widget->isVisible();
    });
    return found == widgets.cend() ? nullptr : *found;
}

// Whether `area` of `shot` holds a link's blue, as a web page draws a link it does not style.
bool linkIn(const QImage &shot, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            const QColor colour = shot.pixelColor(x, y);
            if (colour.blue() > 150 && colour.red() < 60 && colour.green() < 60)
                return true;
        }
    }
    return false;
}

// What reaches a widget of the keyboard: whether it was told it has it, and the Tab keys pressed in it.
class KeyboardSeen : public QObject
{
public:
    bool focused = false;
    int tabs = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            focused = true;
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab)
            ++tabs;
        return false;
    }
};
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
        // The compositor tells the app that it lost the keyboard a few milliseconds after the screen shows it
        // gone; a person's later launch comes long after that.
        QTRY_VERIFY(!_window->isActiveWindow());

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

    // At rest before any chart page, the window is painted without the GPU: composited through OpenGL, every
    // repaint went through the graphics driver, and the OpenGL widgets were mapped for it.
    void windowIsPaintedWithoutTheGpuBeforeAChart()
    {
        QTRY_VERIFY(windowShown());
        QCOMPARE(_window->windowHandle()->surfaceType(), QSurface::RasterSurface);
        QVERIFY(!mapped(QStringLiteral("libQt6OpenGLWidgets.so")));
        QVERIFY(!mapped(QStringLiteral("libQt6WebEngineCore.so")));
    }

    // The first chart page brings the web engine into the app's process; the window stays the one it was,
    // where it was, still painted without the GPU: the page's web view has a surface of its own inside it.
    // Tab goes into the chart and, past its controls, back to the page's.
    void chartPageLeavesTheWindowWhereItIs()
    {
        QVERIFY(ChartView::isAvailable());
        QVERIFY(activate());
        QTRY_VERIFY(windowShown());
        const QRect before = windowOn(screen());
        const QPointer<QWindow> shown = _window->windowHandle(); // Qt makes a window anew as a new QWindow

        auto *page = new AssetChartScreen(testing::bitcoin());
        detach(navigatorKey().current()->push(new PageRoute(page)));
        auto *view = page->findChild<ChartView *>();
        QTRY_VERIFY(view->hasFinished());
        view->pageFinished(true); // as when the provider's chart came: offline it never does
        QTRY_VERIFY(webSurfaceShown());
        KeyboardSeen seen;
        webSurfaceShown()->installEventFilter(&seen);
        QVERIFY(shown);
        QCOMPARE(_window->windowHandle(), shown.data());
        QCOMPARE(_window->windowHandle()->surfaceType(), QSurface::RasterSurface);
        QTRY_COMPARE(windowOn(screen()), before);
        // The web view fills the chart's place.
        QTRY_COMPARE(webSurfaceShown()->size(), view->size());
        // The page's link at the foot of the chart's place, drawn by the web view where the window shows it.
        const QPoint client =
            before.topLeft() + _window->geometry().topLeft() - _window->frameGeometry().topLeft();
        const QRect foot(client + view->mapTo(_window, QPoint(0, view->height() - 32)),
                         QSize(view->width(), 32));
        QTRY_VERIFY(linkIn(screen(), foot));

        QWidget *back = page->findChild<QWidget *>(QStringLiteral("chartBack"));
        back->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(back->hasFocus());
        QVERIFY(type({QStringLiteral("key"), QStringLiteral("Tab")}));
        QTRY_VERIFY(view->hasFocus());
        // The web view is told it has the keyboard, which the compositor gave the window.
        QTRY_VERIFY(seen.focused);
        // The chart's controls, then out of it: past the last one, the keyboard is the page's again. The keys
        // go to the web view, through the page.
        const auto backInPage = [back] { return back->hasFocus(); };
        for (int key = 0; key < 5; ++key) {
            QVERIFY(type({QStringLiteral("key"), QStringLiteral("Tab")}));
            if (QTest::qWaitFor(backInPage, 3000))
                break;
        }
        QVERIFY(backInPage());
        QVERIFY(seen.tabs > 0);

        // A click into the chart gives it the keyboard again.
        seen.focused = false;
        const QPoint chart = client + view->mapTo(_window, view->rect().center());
        QVERIFY(type({QStringLiteral("mousemove"), QString::number(chart.x()), QString::number(chart.y()),
                      QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(view->hasFocus());
        QTRY_VERIFY(seen.focused);
        QVERIFY(type({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
        navigatorKey().current()->popRoute(Navigator::routeOf(page));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::WaylandDesktopTest);
#include "desktop-test.moc"
