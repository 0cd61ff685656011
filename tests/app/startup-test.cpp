#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>

#include "account/auth-tokens.h"
#include "core/detach.h"
#include "core/method-channel.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "main-window.h"
#include "main.h"
#include "platform/platform.h"
#include "screens/account/login-screen.h"
#include "screens/dashboard/net-worth-views.h"
#include "screens/shell/home-shell.h"
#include "services/shared-texts.h"
#include "services/shell/currency.h"
#include "services/shell/theme-controller.h"
#include "state/biometric-lock.h"
#include "state/session.h"
#include "trading-app.h"

using namespace talvix;
using namespace talvix::testing;
using talvix::standin::Reply;

namespace {
const QString kSummaryPath = QStringLiteral("/api/3005/web3/wallets/summary");

// Lets a test decide when a coroutine may finish: whoever awaits opened() stays suspended until
// the test emits it.
class Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

// A QCoro task runs at once up to its first suspension, so `started` is set before the caller gets
// the task back. The arguments are references, so the gate and both flags must outlive the
// coroutine.
QCoro::Task<> waitAtGate(Gate &gate, bool &started, bool &finished)
{
    started = true;
    co_await qCoro(&gate, &Gate::opened);
    finished = true;
}
} // namespace

class StartupTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Method names received on the app channel since init(), in order of arrival;
    // closeHidesToTheMenuBar() compares the whole list, so a repeated call shows up too.
    QStringList _appCalls;

    void listenOnAppChannel()
    {
        _appCalls.clear();
        MethodChannel(QString::fromLatin1(MethodChannel::kApp))
            .setMethodCallHandler([this](const QString &method, const QVariant &) {
                _appCalls << method;
                return QVariant();
            });
    }

private slots:
    // QTest runs this before every test function and every data row. The overrides, recorded
    // requests and currency would otherwise carry over from the row before.
    void init()
    {
        renewPlatform();
        _service.clearOverrides();
        _service.clearRequests();
        Currency::reset();
        listenOnAppChannel();
    }

    // The QVERIFY turns a failed teardown into a failure of the test that just ran.
    void cleanup() { QVERIFY(tearDown()); }

    // Awaited steps hold the sequence; started steps do not.
    void startsInOrder()
    {
        // The preferences have to be in place before main() runs, since start-up reads them.
        _platform.preferences->values.insert("theme_mode", "light");
        _platform.preferences->values.insert("display_currency", "toman");
        _platform.preferences->values.insert("biometric_lock_enabled", true);
        // The rate arrives late: start-up must not wait for it.
        _service.override(
            "GET", "/api/3004/assets/fiat-rate",
            Reply{.body = R"({"data":{"tmnPerUsd":500}})", .delay = std::chrono::milliseconds(400)});
        // Holding the first window call parks start-up there, so the checks that follow see what
        // was done before any window work completed.
        _platform.windows->hold = "ensureInitialized";

        detach(talvix::main());

        // No event loop turn separates this from main(): theme and lock setting must already be
        // loaded when the first window call is made.
        QCOMPARE(ThemeController::instance().isDark(), false);
        QVERIFY(BiometricLock::enabled());
        QCOMPARE(BiometricLock::locked(), false); // nobody is signed in yet: nothing to lock
        QCOMPARE(_platform.windows->calls, QStringList{"ensureInitialized"});

        // Showing the window is started, not awaited: a "show" still pending does not hold the sequence.
        _platform.windows->release();
        // With "show" held, setPreventClose and setRootView can still appear in the list only if
        // the sequence does not wait for it.
        _platform.windows->hold = "show";
        QTRY_COMPARE(_platform.windows->calls.last(), QString("setRootView"));
        QCOMPARE(_platform.windows->calls, (QStringList{"ensureInitialized", "waitUntilReadyToShow", "show",
                                                        "setPreventClose", "setRootView"}));
        QCOMPARE(_platform.windows->options.size, QSize(1400, 900));
        QCOMPARE(_platform.windows->options.minimumSize, QSize(800, 600));
        QVERIFY(_platform.windows->options.center);
        QCOMPARE(_platform.windows->options.backgroundColor.alpha(), 0);
        QCOMPARE(_platform.windows->options.title, QString("Talvix"));
        QVERIFY(_platform.windows->preventClose);
        _platform.windows->release();
        // "focus" was absent from the list while "show" was pending, and follows once that is
        // released.
        QTRY_COMPARE(_platform.windows->calls.last(), QString("focus"));

        // The menu-bar item was started.
        QCOMPARE(_platform.menuBar->title, QString("Talvix"));
        QVERIFY(std::any_of(_platform.menuBar->menu.cbegin(), _platform.menuBar->menu.cend(),
                            [](const MenuItem &item) { return item.label == "Quit Talvix"; }));
        // So was the desktop notifier, with the app's name; nothing seen before, so the present.
        QTRY_COMPARE(_platform.notifications->setups, QStringList{"Talvix"});
        QVERIFY(_platform.preferences->values.contains("desktop_notif_last_seen"));

        // The display currency came up before the rate; the rate then redraws money in Toman.
        QVERIFY(Currency::isToman());
        // The delayed rate is not in yet, so the amount falls back to dollars although Toman is
        // the chosen currency.
        QCOMPARE(Currency::format(2), QString("$2.00"));
        // With the rate at 500 Toman per dollar, 2 dollars become 2 × 500 = 1,000 TMN.
        QTRY_COMPARE(Currency::format(2), QString("1,000 TMN"));

        // Nobody is signed in: the splash routes to the sign-in screen, and the lock never came on.
        std::unique_ptr<QWidget> root(_platform.windows->root);
        root->resize(1400, 900);
        root->show();
        QTRY_VERIFY(root->findChild<LoginScreen *>());
        QCOMPARE(BiometricLock::locked(), false);
        saveShot(root.get(), "startup-light");
        detach(ThemeController::setDark(true));
    }

    void readyToShowAppliesTheOptionsInOrder_data()
    {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimumSize");
        QTest::newRow("normal") << Qt::WindowNoState << QSize(1400, 900) << QSize(800, 600);
        QTest::newRow("minimised") << Qt::WindowMinimized << QSize(1400, 900) << QSize(800, 600);
        QTest::newRow("maximised") << Qt::WindowMaximized << QSize(1400, 900) << QSize(800, 600);
        QTest::newRow("full screen") << Qt::WindowFullScreen << QSize(1400, 900) << QSize(800, 600);
        // Centred at the size it was given; the larger minimum then grows it from that corner.
        QTest::newRow("smaller than the minimum") << Qt::WindowNoState << QSize(700, 500) << QSize(800, 600);
    }

    // Whatever state the window starts in, it must end up normal, with the geometry, minimum size
    // and title of the options.
    void readyToShowAppliesTheOptionsInOrder()
    {
        QFETCH(Qt::WindowState, state);
        QFETCH(QSize, size);
        QFETCH(QSize, minimumSize);
        MainWindow window;
        MainWindowManager windows(&window);
        window.setWindowState(state);
        WindowOptions options{size, true, minimumSize, QColor(0, 0, 0, 0), QStringLiteral("Talvix")};
        await(windows.waitUntilReadyToShow(options, {}));
        QCOMPARE(window.windowState(), Qt::WindowNoState);
        const QRect centred = _platform.screens->centredFrame(size);
        // For the last row the corner comes from centring 700 by 500, while the size grows to 800
        // by 600, so the window's middle ends 50 pixels right of and below the centre.
        QCOMPARE(window.geometry(), QRect(centred.topLeft(), size.expandedTo(minimumSize)));
        QCOMPARE(window.minimumSize(), minimumSize);
        QCOMPARE(window.windowTitle(), QString("Talvix"));
    }

    void readyToShowStartsReadyWithoutWaitingForIt()
    {
        MainWindow window;
        MainWindowManager windows(&window);
        Gate gate;
        bool started = false;
        bool finished = false;
        WindowOptions options;
        // The gate opens only further down, so if the manager awaited the callback this call could
        // not complete.
        await(windows.waitUntilReadyToShow(options, [&] { return waitAtGate(gate, started, finished); }));
        QVERIFY(started);
        QVERIFY(!finished);
        // A signal emitted before anyone waits on it is lost; the check on `started` shows that
        // the coroutine had already run up to its wait.
        emit gate.opened();
        QTRY_VERIFY(finished);
    }

    void startsInTheRealWindow_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimised") << true;
    }

    void startsInTheRealWindow()
    {
        QFETCH(bool, minimised);
        MainWindow window;
        auto windows = std::make_shared<MainWindowManager>(&window);
        Platform::registerWindowManager(windows);
        if (minimised)
            window.showMinimized();

        detach(talvix::main());
        QTRY_VERIFY(window.findChild<TradingApp *>());
        // Polled separately from the root view, because showing the window is not awaited by
        // start-up.
        QTRY_VERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.size(), QSize(1400, 900));
        QCOMPARE(window.minimumSize(), QSize(800, 600));
        QCOMPARE(window.windowTitle(), QString("Talvix"));
        QVERIFY(window.preventClose());
        // Centred frame and all, as far as this platform draws a frame.
        const QPoint offset = window.frameGeometry().center() - _platform.screens->areas.first().center();
        // QRect::center() rounds to whole pixels, so two centred rectangles can differ by one
        // pixel on either axis.
        QVERIFY(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1);

        // Minimised later, the window comes back the way the App shows it.
        window.showMinimized();
        QVERIFY(await(windows->isMinimized()));
        await(windows->restore());
        QVERIFY(!window.isMinimized());
    }

    void closeHidesToTheMenuBar()
    {
        detach(talvix::main());
        // Start-up sets prevent-close before the root view, so once the root exists a close
        // request is already intercepted.
        QTRY_VERIFY(_platform.windows->root);
        std::unique_ptr<QWidget> root(_platform.windows->root);

        _platform.windows->requestClose();
        QTRY_COMPARE(_appCalls, QStringList{"hide"});

        // With prevent-close off, the close event is left alone.
        _platform.windows->preventClose = false;
        _platform.windows->requestClose();
        // There is no event to wait for when nothing should happen; the pause gives an unwanted
        // second "hide" time to arrive.
        QTest::qWait(20);
        QCOMPARE(_appCalls, QStringList{"hide"});
    }

    // Launched at login before the network is up, with the access token expired overnight: the remembered
    // session stays signed in, so the home screen opens; its loads say the service cannot be reached and
    // load by themselves once the session is renewed, and a net worth that came without some of its parts
    // meanwhile loads again, so that it is whole.
    void renewalTroubleAtStartOpensTheHome()
    {
        standin::AuthData &auth = _service.data().auth;
        const standin::IssuedTokens issued =
            auth.signIn(*auth.accountByLogin(QStringLiteral("demo")), QStringLiteral("overnight"));
        // The access token ran out 60 seconds ago while the refresh token is freshly issued, so
        // start-up has to renew. The 503 below makes that renewal fail without the service
        // rejecting the token.
        _platform.secureStore->items = {{AuthService::kAccessTokenItem, token(now() - 60)},
                                        {AuthService::kRefreshTokenItem, issued.refreshToken}};
        _service.override("POST", kRefreshPath, Reply::message(503, QStringLiteral("busy")));
        // An hour between checks keeps the session watch from retrying while the unreachable state
        // is examined.
        AuthService::setSessionWatchInterval(std::chrono::hours(1));

        QVERIFY(openApp({1100, 800}));
        // Waiting for either screen lets a wrong turn to sign-in fail on the next line instead of
        // by timeout.
        QTRY_VERIFY(_app->findChild<HomeShell *>() || _app->findChild<LoginScreen *>());
        QVERIFY(!_app->findChild<LoginScreen *>());
        QVERIFY(Session::instance().isSignedIn());
        const auto saysUnreachable = [this] {
            return testing::findAccessible(_app.get(), [](const testing::AccessibleNode &node) {
                       return node.name == kConnectionErrorText && !node.state.invisible;
                   }).object != nullptr;
        };
        QTRY_VERIFY(saysUnreachable());
        // The summary is not requested while the session lacks a valid access token.
        QVERIFY(_service.requestsTo(kSummaryPath).isEmpty());

        // The 503 is lifted before the interval is shortened, so the watch's next attempt, at most
        // about 50 ms away, can succeed.
        _service.clearOverrides();
        AuthService::setSessionWatchInterval(std::chrono::milliseconds(50));
        QTRY_VERIFY(!_service.requestsTo(kSummaryPath).isEmpty());
        QTRY_VERIFY(!saysUnreachable());
        auto *netWorth = _app->findChild<NetWorthStrip *>();
        QVERIFY(netWorth);
        QTRY_VERIFY(netWorth->total() && netWorth->total()->isWhole());
        // The interval is set through a static call, so it is lengthened again rather than left at
        // 50 ms.
        AuthService::setSessionWatchInterval(std::chrono::hours(1));
    }

    void sessionExpiryClearsDialogsAndShowsTheNotice()
    {
        QVERIFY(openApp({1000, 700}));
        Navigator *navigator = navigatorKey().current();
        QVERIFY(navigator);
        // Waits until the splash has routed, so that its navigation cannot disturb the routes set
        // up below.
        QTRY_VERIFY(_app->findChild<LoginScreen *>());

        auto *home = new QLabel("home");
        // Replaces the sign-in screen, so the one found after the expiry must be new.
        detach(navigator->pushReplacement(new PageRoute(home)));
        auto *dialog = new QLabel("dialog");
        bool dialogEnded = false;
        // The lambda takes parameters instead of captures because the closure is a temporary:
        // captures would be gone when the coroutine resumes, whereas parameters live in its frame.
        [](Navigator *n, QWidget *panel, bool &ended) -> QCoro::Task<> {
            co_await n->push(new DialogRoute(panel));
            ended = true;
        }(navigator, dialog, dialogEnded);
        QCOMPARE(navigator->routes().size(), 2);

        handleSessionExpired();

        QCOMPARE(navigator->routes().size(), 1);
        QVERIFY(qobject_cast<LoginScreen *>(navigator->top()->content()));
        // Clearing the dialog must also complete its push(), or code awaiting the dialog's result
        // would stay suspended.
        QTRY_VERIFY(dialogEnded);
        QLabel *bar = scaffoldMessengerKey().current()->current();
        QVERIFY(bar);
        QCOMPARE(bar->text(), QString("Your session expired. Please sign in again."));
        saveShot(_app.get(), "session-expired");
    }
};

// The .moc include that follows is needed because Gate and StartupTest declare Q_OBJECT in a
// source file rather than a header.
TALVIX_TEST(StartupTest);
#include "startup-test.moc"
