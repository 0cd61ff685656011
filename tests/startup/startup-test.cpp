#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "core/detach.h"
#include "core/method-channel.h"
#include "main.h"
#include "screens/account/login-screen.h"
#include "services/shell/api-config.h"
#include "services/shell/biometric-lock.h"
#include "services/shell/currency.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "support/fakes.h"
#include "support/shots.h"
#include "trading-app.h"

using namespace talvix;
using namespace talvix::testing;
using talvix::standin::Reply;

class StartupTest : public QObject
{
    Q_OBJECT

private:
    standin::StandIn _service;
    QStringList _appCalls;

    // Replaces the handler of the app channel with one that only notes the method names and
    // answers with an empty variant.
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
    void initTestCase()
    {
        // Listening comes first, because the origin handed to ApiConfig belongs to the running
        // server. One server serves all the tests; init() clears its overrides and recorded
        // requests.
        QVERIFY(_service.listen());
        ApiConfig::setOrigin(_service.origin());
    }

    void init()
    {
        _service.clearOverrides();
        _service.clearRequests();
        Currency::reset();
        listenOnAppChannel();
    }

    // Awaited steps hold the sequence; started steps do not.
    void startsInOrder()
    {
        FakePlatform platform;
        platform.preferences->values.insert("theme_mode", "light");
        platform.preferences->values.insert("display_currency", "toman");
        platform.preferences->values.insert("biometric_lock_enabled", true);
        // The rate arrives late: start-up must not wait for it.
        _service.override(
            "GET", "/api/3004/assets/fiat-rate",
            Reply{.body = R"({"data":{"tmnPerUsd":500}})", .delay = std::chrono::milliseconds(400)});
        // Stops start-up at its first window call, so the checks below see exactly what was done
        // before any window work.
        platform.windows->hold = "ensureInitialized";

        // Runs main() up to the held call and returns, so the next checks need no waiting: the
        // stored theme and lock are already in force.
        detach(talvix::main());

        QCOMPARE(ThemeController::instance().isDark(), false);
        QCOMPARE(BiometricLock::locked(), true);
        QCOMPARE(platform.windows->calls, QStringList{"ensureInitialized"});

        // Showing the window is started, not awaited: a "show" still pending does not hold the sequence.
        platform.windows->release();
        // Set right after the release, before the sequence gets as far as "show".
        platform.windows->hold = "show";
        QTRY_COMPARE(platform.windows->calls.last(), QString("setRootView"));
        QCOMPARE(platform.windows->calls, (QStringList{"ensureInitialized", "waitUntilReadyToShow", "show",
                                                       "setPreventClose", "setRootView"}));
        QCOMPARE(platform.windows->options.size, QSize(1400, 900));
        QCOMPARE(platform.windows->options.minimumSize, QSize(800, 600));
        QVERIFY(platform.windows->options.center);
        // Alpha 0 makes the window background fully transparent.
        QCOMPARE(platform.windows->options.backgroundColor.alpha(), 0);
        QCOMPARE(platform.windows->options.title, QString("Talvix"));
        QVERIFY(platform.windows->preventClose);
        platform.windows->release();
        // "focus" arrives only once "show" has been released, so those two do wait for each other,
        // apart from the main sequence.
        QTRY_COMPARE(platform.windows->calls.last(), QString("focus"));

        // The menu-bar item was started.
        QCOMPARE(platform.menuBar->title, QString("Talvix"));
        QVERIFY(std::any_of(platform.menuBar->menu.cbegin(), platform.menuBar->menu.cend(),
                            [](const MenuItem &item) { return item.label == "Quit Talvix"; }));

        // The display currency came up before the rate; the rate then redraws money in Toman.
        QVERIFY(Currency::isToman());
        // The reply is held back 400 ms, so there is no rate yet and Toman amounts fall back to
        // dollars. With the rate of 500, the same 2 becomes 1,000 TMN.
        QCOMPARE(Currency::format(2), QString("$2.00"));
        QTRY_COMPARE(Currency::format(2), QString("1,000 TMN"));

        // Nobody is signed in: the splash clears the lock and routes to the sign-in screen.
        std::unique_ptr<QWidget> root(platform.windows->root);
        root->resize(1400, 900);
        root->show();
        QTRY_VERIFY(root->findChild<LoginScreen *>());
        QCOMPARE(BiometricLock::locked(), false);
        saveShot(root.get(), "startup-light");
        // Puts back the dark look, since the stored "light" changed a controller that later tests
        // share.
        detach(ThemeController::setDark(true));
    }

    void closeHidesToTheMenuBar()
    {
        FakePlatform platform;
        detach(talvix::main());
        // The root view is set after prevent-close, so once it is there the close request below
        // will be intercepted.
        QTRY_VERIFY(platform.windows->root);
        std::unique_ptr<QWidget> root(platform.windows->root);

        platform.windows->requestClose();
        QTRY_COMPARE(_appCalls, QStringList{"hide"});

        // With prevent-close off, the close event is left alone.
        platform.windows->preventClose = false;
        platform.windows->requestClose();
        // Gives a stray second "hide" time to arrive before the list is compared again.
        QTest::qWait(20);
        QCOMPARE(_appCalls, QStringList{"hide"});
    }

    void sessionExpiryClearsDialogsAndShowsTheNotice()
    {
        FakePlatform platform;
        TradingApp app;
        app.resize(1000, 700);
        app.show();
        Navigator *navigator = navigatorKey().current();
        QVERIFY(navigator);
        // Waits until the splash has routed to sign-in; otherwise its own navigation could still
        // come in and disturb the routes set up below.
        QTRY_VERIFY(app.findChild<LoginScreen *>());

        auto *home = new QLabel("home");
        detach(navigator->pushReplacement(new PageRoute(home)));
        auto *dialog = new QLabel("dialog");
        bool dialogEnded = false;
        // The values are passed as arguments, not captured: the lambda object is gone after this
        // statement, while arguments live on in the coroutine. The flag is a reference, so it has
        // to be a local of the test.
        [](Navigator *n, QWidget *panel, bool &ended) -> QCoro::Task<> {
            co_await n->push(new DialogRoute(panel));
            ended = true;
        }(navigator, dialog, dialogEnded);
        // The home page, which took the place of the sign-in screen, and the dialog on top of it.
        QCOMPARE(navigator->routes().size(), 2);

        handleSessionExpired();

        // Both routes are gone as soon as the call returns, with one sign-in route in their place.
        QCOMPARE(navigator->routes().size(), 1);
        QVERIFY(qobject_cast<LoginScreen *>(navigator->top()->content()));
        // Clearing the dialog must also end the push() that awaits it, or the code that opened it
        // would hang.
        QTRY_VERIFY(dialogEnded);
        QLabel *bar = scaffoldMessengerKey().current()->current();
        QVERIFY(bar);
        QCOMPARE(bar->text(), QString("Your session expired. Please sign in again."));
        saveShot(&app, "session-expired");
    }
};

QTEST_MAIN(StartupTest)
#include "startup-test.moc"
