#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include "auth-tokens.h"
#include "core/detach.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/service.h"
#include "fixtures/test-run.h"
#include "screens/account/login-screen.h"
#include "services/account/auth.service.h"
#include "services/api-client.h"
#include "services/notifications/notification.service.h"
#include "stand-in.h"
#include "state/poller.h"
#include "state/session.h"
#include "trading-app.h"
#include "widgets/navigator.h"
#include "widgets/snack-bar.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
const QString kUnreadPath = QStringLiteral("/api/3003/notifications/unread-count");
} // namespace

// A session that ends by itself, seen from the window: the sign-in screen and the notice, once.
class SessionExpiryTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    int _hookRuns = 0;

    // A page in a window with the app's navigator and snack bars, and the app's session-expired handler,
    // which also counts its runs.
    void openPage()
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
        openPage();
        Navigator *navigator = _navigator;
        SnackBarHost *snackBars = scaffoldMessengerKey().current();
        detach(navigator->push(new DialogRoute(new QLabel(QStringLiteral("open dialog")))));

        await(AuthService::storeSession(token(now() + 5), QStringLiteral("refresh-1"), true));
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
        await(AuthService::storeSession(token(now() + 5), QStringLiteral("refresh-1"), false));
        QVERIFY(!await(AuthService::getValidToken()));
        QCOMPARE(_hookRuns, 2);
    }

    // The watch ends a session whose refresh is refused while the service is slow to take the sign-out: the
    // sign-in screen comes up without waiting for it, and the watch sends no second sign-out.
    void expiryShowsTheSignInScreenWhileTheSignOutIsOnItsWay()
    {
        openPage();
        Navigator *navigator = _navigator;
        await(AuthService::storeSession(token(now() + 5, now(), QStringLiteral("s-slow")),
                                        QStringLiteral("refresh-1"), true));
        _service.override("POST", kRefreshPath, Reply{.status = 401});
        _service.override("POST", kLogoutPath, Reply{.status = 200, .delay = 1h}); // never answered here

        AuthService::setSessionWatchInterval(20ms);

        // Well within the sign-out's deadline (AuthService::timeout, 30 s), which the refresh has as well: a
        // short one would let a busy machine miss it and keep the session.
        QTRY_VERIFY_WITH_TIMEOUT(navigator->top() && qobject_cast<LoginScreen *>(navigator->top()->content()),
                                 20000);
        QCOMPARE(navigator->routes().size(), 1);
        QTRY_COMPARE(testing::signOutsOf(_service, QStringLiteral("s-slow")).size(), 1);
        QTest::qWait(100); // several watch intervals
        QCOMPARE(testing::signOutsOf(_service, QStringLiteral("s-slow")).size(), 1);
        QCOMPARE(_hookRuns, 1);
    }

    void refreshAnswers_data();
    void refreshAnswers();

    // "Sign out this device" elsewhere: the service refuses this session's token from then on. The next poll
    // gets a 401, the refresh it leads to is refused as well, and the session ends there: the sign-in screen
    // with the expiry notice, and no further call.
    void sessionEndedAtTheServiceEndsOnTheNextPoll()
    {
        openPage();
        signIn();
        const QString ours = AuthService::currentSessionId().value_or(QString());
        const QString access = await(AuthService::getToken()).value_or(QString());
        QVERIFY(!ours.isEmpty());
        Poller poller(50ms, [] { return NotificationService::refreshUnreadCount(); });
        poller.start();
        QTRY_VERIFY(sentWith(_service, access, kUnreadPath));
        QVERIFY(Session::instance().isSignedIn());

        // Between two polls, another device of the account ends this session at the service.
        poller.stop();
        QTRY_VERIFY(!poller.isLoading());
        standin::AuthData &auth = _service.data().auth;
        const standin::IssuedTokens other =
            auth.signIn(*auth.accountByLogin(QStringLiteral("demo")), QStringLiteral("another device"));
        const ApiRequest revoke = ApiRequest::remove({QStringLiteral("user"), QStringLiteral("me"),
                                                      QStringLiteral("sessions"), ours})
                                      .bearer(other.accessToken);
        QCOMPARE(await(ApiClient::account().send(revoke)).status, 200);
        _service.clearRequests();
        poller.start();

        QTRY_COMPARE(_hookRuns, 1);
        QTRY_VERIFY(_navigator->top() && qobject_cast<LoginScreen *>(_navigator->top()->content()));
        QCOMPARE(scaffoldMessengerKey().current()->current()->text(),
                 QStringLiteral("Your session expired. Please sign in again."));
        QVERIFY(!await(AuthService::getToken()));
        QVERIFY(!Session::instance().isSignedIn());
        QTest::qWait(250);                                     // five poll intervals
        QCOMPARE(_service.requestsTo(kUnreadPath).size(), 1);  // the one refused call
        QCOMPARE(_service.requestsTo(kRefreshPath).size(), 1); // and its refused renewal
        QCOMPARE(_hookRuns, 1);
    }
};

void SessionExpiryTest::refreshAnswers_data()
{
    QTest::addColumn<int>("status"); // 0: nothing listens
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ends");

    const QByteArray message = R"({"message":"no"})";
    const QByteArray access = token(now() + 900).toUtf8();
    QTest::newRow("400") << 400 << message << true;
    QTest::newRow("401") << 401 << message << true;
    QTest::newRow("403") << 403 << message << true;
    QTest::newRow("404") << 404 << message << true;
    QTest::newRow("408: passing") << 408 << message << false;
    QTest::newRow("422") << 422 << message << true;
    QTest::newRow("429: passing") << 429 << message << false;
    QTest::newRow("503: passing") << 503 << message << false;
    QTest::newRow("no reply: passing") << 0 << QByteArray() << false;
    QTest::newRow("200 without data") << 200 << R"({"access_token":")" + access + R"("})" << true;
    QTest::newRow("200 with a numeric access_token")
        << 200 << QByteArray(R"({"data":{"access_token":12345,"refresh_token":"refresh-2"}})") << true;
}

// Only a passing trouble keeps a session whose refresh failed, for the next try; every other answer that
// is not an accepted reply with a readable token is a refusal, and the session ends at once.
void SessionExpiryTest::refreshAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ends);
    openPage();
    const QString lapsed = token(now() + 5);
    await(AuthService::storeSession(lapsed, QStringLiteral("refresh-1"), true));
    const auto reachable = qScopeGuard([this] { reachStandIn(); });
    if (status == 0)
        reachNobody();
    else
        _service.override("POST", kRefreshPath, Reply{.status = status, .body = body});

    QVERIFY(!await(AuthService::getValidToken()));

    QCOMPARE(_hookRuns, ends ? 1 : 0);
    QCOMPARE(await(AuthService::getToken()), ends ? Token() : Token(lapsed));
    QCOMPARE(_platform.secureStore->items.isEmpty(), ends);
    QCOMPARE(Session::instance().isSignedIn(), !ends);
    if (ends) { // the sign-in screen with the notice, instead of a home screen whose every call fails
        QTRY_VERIFY(_navigator->top() && qobject_cast<LoginScreen *>(_navigator->top()->content()));
        QCOMPARE(scaffoldMessengerKey().current()->current()->text(),
                 QStringLiteral("Your session expired. Please sign in again."));
    }
}

} // namespace talvix

TALVIX_TEST(talvix::SessionExpiryTest);
#include "session-expiry-test.moc"
