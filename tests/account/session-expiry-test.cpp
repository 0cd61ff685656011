#include <QLabel>
#include <QTest>

#include "auth-tokens.h"
#include "core/detach.h"
#include "screens/account/login-screen.h"
#include "services/account/auth.service.h"
#include "stand-in.h"
#include "support/await.h"
#include "support/screen-fixture.h"
#include "support/service.h"
#include "support/test-run.h"
#include "trading-app.h"
#include "widgets/navigator.h"
#include "widgets/snack-bar.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

// A session that ends by itself, seen from the window: the sign-in screen and the notice, once.
class SessionExpiryTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    int _hookRuns = 0;

    // A page in a window with the app's navigator and snack bars, and the app's session-expired handler,
    // which also counts its runs.
    void openApp()
    {
        openWindow({1000, 700}, SnackBars::shown);
        showPage(new QWidget, {1000, 700});
        AuthService::setOnSessionExpired([this] {
            ++_hookRuns;
            handleSessionExpired();
        });
    }

private slots:
    void init()
    {
        QVERIFY(signOut());
        AuthService::setSessionWatchInterval(1h);
        AuthService::timeout = 30s;
        _service.clearOverrides();
        _service.clearRequests();
        _hookRuns = 0;
    }

    void cleanup()
    {
        AuthService::setOnSessionExpired({});
        closeScreens();
    }

    void failedRefreshEndsTheSessionOnce()
    {
        openApp();
        Navigator *navigator = _navigator;
        SnackBarHost *snackBars = scaffoldMessengerKey().current();
        detach(navigator->push(new DialogRoute(new QLabel(QStringLiteral("open dialog")))));

        await(AuthService::_storeSession(token(now() + 5), QStringLiteral("refresh-1"), true));
        _service.override("POST", kRefreshPath, Reply{.status = 401, .delay = 50ms});
        QCOMPARE(callTogether(3), QList<Token>(3));

        QCOMPARE(_hookRuns, 1);
        QCOMPARE(_service.requestsTo(kRefreshPath).size(), 1);
        QVERIFY(_platform.secureStore->items.isEmpty());
        QTRY_COMPARE(navigator->routes().size(), 1);
        QVERIFY(qobject_cast<LoginScreen *>(navigator->top()->content()));
        QVERIFY(snackBars->current());
        QCOMPARE(snackBars->current()->text(), QStringLiteral("Your session expired. Please sign in again."));

        // A new sign-in arms the hook again.
        await(AuthService::_storeSession(token(now() + 5), QStringLiteral("refresh-1"), false));
        QVERIFY(!await(AuthService::getValidToken()));
        QCOMPARE(_hookRuns, 2);
    }

    // The watch ends a session whose refresh is refused while the service is slow to take the sign-out: the
    // sign-in screen comes up without waiting for it, and the watch sends no second sign-out.
    void expiryShowsTheSignInScreenWhileTheSignOutIsOnItsWay()
    {
        openApp();
        Navigator *navigator = _navigator;
        await(AuthService::_storeSession(token(now() + 5, now(), QStringLiteral("s-slow")),
                                         QStringLiteral("refresh-1"), true));
        _service.override("POST", kRefreshPath, Reply{.status = 401});
        _service.override("POST", kLogoutPath, Reply{.status = 200, .delay = 1h}); // never answered here
        AuthService::timeout = 300ms;

        AuthService::setSessionWatchInterval(20ms);

        QTRY_VERIFY(navigator->top() && qobject_cast<LoginScreen *>(navigator->top()->content()));
        QCOMPARE(navigator->routes().size(), 1);
        QTRY_COMPARE(testing::signOutsOf(_service, QStringLiteral("s-slow")).size(), 1);
        QTest::qWait(100); // several watch intervals
        QCOMPARE(testing::signOutsOf(_service, QStringLiteral("s-slow")).size(), 1);
        QCOMPARE(_hookRuns, 1);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::SessionExpiryTest);
#include "session-expiry-test.moc"
