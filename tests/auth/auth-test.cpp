#include <QDateTime>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include "core/detach.h"
#include "core/errors.h"
#include "jwt.h"
#include "screens/account/login-screen.h"
#include "services/account/auth.service.h"
#include "services/account/session.h"
#include "services/api-client.h"
#include "services/notifications/notification.service.h"
#include "services/shell/api-config.h"
#include "services/shell/poller.h"
#include "stand-in.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/service.h"
#include "trading-app.h"
#include "widgets/navigator.h"
#include "widgets/snack-bar.h"

#include <limits>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace talvix {

using standin::Jwt;
using standin::RecordedRequest;
using standin::Reply;
using standin::StandIn;
using Token = std::optional<QString>;

namespace {
// These paths both install overrides and look up recorded requests, so they must match the
// service's routes exactly. With a stale path, a check that no request was sent would pass without
// testing anything.
const QString kRefreshPath = QStringLiteral("/api/3001/auth/refresh");
const QString kLogoutPath = QStringLiteral("/api/3001/auth/logout");
const QString kLoginPath = QStringLiteral("/api/3001/auth/login");
const QString kUnreadPath = QStringLiteral("/api/3003/notifications/unread-count");
// Stands for a claim that is left out. Zero or a small negative number would not do, because the
// rows use exp 0 and offsets such as -5 as real values.
constexpr qint64 kNoClaim = std::numeric_limits<qint64>::min();

// Whole seconds, as JWT times are. Two calls in one test may fall on either side of a second,
// which is why the session window checks allow a difference of 1.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// An access token whose claims hold only what is given.
QString token(qint64 exp, qint64 iat = kNoClaim, const QString &session = QStringLiteral("s-1"))
{
    // The subject is the one claim that is present in each token; the three below depend on the
    // arguments.
    QJsonObject claims{{QStringLiteral("sub"), QStringLiteral("u-1")}};
    if (exp != kNoClaim)
        claims.insert(QStringLiteral("exp"), exp);
    if (iat != kNoClaim)
        claims.insert(QStringLiteral("iat"), iat);
    // An empty session leaves session_state out. Logout then has no session to name and sends no
    // request, which two tests rely on.
    if (!session.isEmpty())
        claims.insert(QStringLiteral("session_state"), session);
    return Jwt::sign(claims);
}

// The answer of a refresh that succeeds. The default refresh-2 differs from the refresh-1 that the
// tests store first, so a pair that was not replaced shows up in a comparison.
Reply refreshed(const QString &access, const QString &refresh = QStringLiteral("refresh-2"))
{
    return Reply::json(
        QJsonObject{{QStringLiteral("access_token"), access}, {QStringLiteral("refresh_token"), refresh}});
}

// What getValidToken gives `count` callers that ask at the same time.
QList<Token> callTogether(int count)
{
    // A QCoro task starts running when it is created, so this loop gets the calls under way before
    // the first one is awaited. Awaiting inside the loop would run them one after another and test
    // no sharing.
    std::vector<QCoro::Task<Token>> callers;
    for (int i = 0; i < count; ++i)
        callers.push_back(AuthService::getValidToken());
    QList<Token> tokens;
    // Results are collected in the order of the calls, not in the order they finish. A task can't
    // be copied, so it is moved into await().
    for (auto &caller : callers)
        tokens << await(std::move(caller));
    return tokens;
}

// A window with the app's navigator and notices, a page open, and the app's session-expired handler, which
// also counts its runs.
struct AppWindow
{
    // Takes the counter by reference and keeps that reference in the hook, so the counter must
    // outlive the hook. The tests pass _hookRuns, a member of the test object.
    explicit AppWindow(int &hookRuns)
    {
        // The size is set before the navigator copies it, since no layout does this for the child
        // widget.
        window.resize(1000, 700);
        navigator->resize(window.size());
        // The keys are reached through global functions, so code that holds no pointer to this
        // window can still find its navigator and notices.
        navigatorKey().attach(navigator);
        scaffoldMessengerKey().attach(snackBars);
        window.show();
        // The page stays open, so the push is detached rather than awaited. It gives the stack a
        // route that the expiry handler has to replace.
        detach(navigator->push(new PageRoute(new QWidget)));
        // Replaces the plain counting hook from init() instead of adding to it, so one expiry
        // still counts as 1. It stays set after this window is gone, until init() clears it for
        // the next test.
        AuthService::setOnSessionExpired([&hookRuns] {
            ++hookRuns;
            handleSessionExpired();
        });
    }
    ~AppWindow()
    {
        // The destructor body runs before the members are destroyed, so the keys let go of the
        // widgets while these still exist.
        navigatorKey().attach(nullptr);
        scaffoldMessengerKey().attach(nullptr);
    }

    // Must stay the first member: the two below are created with &window as parent, and members
    // are initialised in the order they are declared. As the parent, it also deletes both.
    QWidget window;
    Navigator *navigator = new Navigator(&window);
    SnackBarHost *snackBars = new SnackBarHost(&window);
};

// The ways a refresh can fail without the service having refused it. The value picks the setup in
// refreshWithoutAnswerKeepsTheSession, where each of them must leave the session in place.
enum class Unanswered
{
    status,      // the service answers with a status that is no refusal
    pastTimeout, // the service answers too late
    noReply,     // nothing listens
};

// Runs one account call by name and drops its result; a call without any reply throws.
QCoro::Task<> runAccountCall(QString call)
{
    // Lives in the coroutine's frame, so it is still there when a call resumes after its wait. The
    // name of the call is taken by value for the same reason.
    AuthService auth;
    const QString name = QStringLiteral("demo");
    const QString password = QStringLiteral("demo1234");
    const QString code = QStringLiteral("123456");
    // The names match the rows of accountCallsHaveADeadline_data. The last branch takes "disable"
    // and whatever else is not listed, so a new row needs a branch of its own here.
    if (call == QLatin1String("login"))
        co_await auth.login(name, password, false);
    else if (call == QLatin1String("verify"))
        co_await AuthService::verifyTwoFactor(code, code);
    else if (call == QLatin1String("register"))
        co_await auth.registerAccount(name, name, password);
    else if (call == QLatin1String("forgot"))
        co_await auth.forgotPassword(name);
    else if (call == QLatin1String("otp"))
        co_await auth.verifyResetOtp(name, code);
    else if (call == QLatin1String("reset"))
        co_await auth.resetPassword(code, password);
    else if (call == QLatin1String("status"))
        co_await AuthService::twoFactorStatus();
    else if (call == QLatin1String("setup"))
        co_await AuthService::setupTwoFactor();
    else if (call == QLatin1String("enable"))
        co_await AuthService::enableTwoFactor(code, code);
    else
        co_await AuthService::disableTwoFactor(password);
}
} // namespace

// The fixture and its tests. Qt Test runs initTestCase() once, then init() before each test
// function and again before each data row, so the service and the platform are shared while their
// contents start fresh.
class AuthTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void getValidToken_data();
    void getValidToken();
    void refreshAnswers_data();
    void refreshAnswers();
    void concurrentCallersShareOneRefresh();
    void failedRefreshEndsTheSessionOnce();
    void refreshAnsweringAfterLogoutIsDropped();
    void newSessionDoesNotJoinAnOldRefresh();
    void watchEndsALapsedRememberedSession();
    void refreshWithoutNewRefreshTokenEndsTheNextExpiry();
    void sessionWindow_data();
    void sessionWindow();
    void logoutNamesTheSession_data();
    void logoutNamesTheSession();
    void secureStoreRoundTrip();
    void sessionWithoutSecretService();
    void legacyPreferenceKeysMoveToTheSecureStore();
    void login_data();
    void login();
    void loginSendsWhatWasTyped();
    void accountCalls_data();
    void accountCalls();
    void accountCallsHaveADeadline_data();
    void accountCallsHaveADeadline();
    void refreshWithoutAnswerKeepsTheSession_data();
    void refreshWithoutAnswerKeepsTheSession();
    void signOutDoesNotWaitForTheService();
    void expiryShowsTheSignInScreenWhileTheSignOutIsOnItsWay();
    void sessionEvents();
    void sessionEndedAtTheServiceEndsOnTheNextPoll();

private:
    // Whether the stand-in received a request to `path` with this bearer token.
    bool sentWith(const QString &access, const QString &path) const
    {
        // The list is kept in a local so that both iterators come from the same copy.
        const auto sent = _service->requestsTo(path);
        // Matching on the token rather than the path alone keeps requests of an earlier test's
        // session, which may arrive late, out of the answer.
        return std::any_of(sent.cbegin(), sent.cend(), [&](const RecordedRequest &request) {
            return request.header("Authorization") == "Bearer " + access.toUtf8();
        });
    }

    // Holds the fake secure store and preferences. Tests write to them directly to set up what an
    // earlier run left behind, and read them to see what was kept.
    std::unique_ptr<testing::FakePlatform> _platform;
    std::unique_ptr<StandIn> _service;
    // Runs of the session-expired hook since init(). Both init()'s hook and the one of AppWindow
    // add to it.
    int _hookRuns = 0;
};

void AuthTest::initTestCase()
{
    _platform = std::make_unique<testing::FakePlatform>();
    _service = std::make_unique<StandIn>();
    QVERIFY(_service->listen() != 0);
    ApiConfig::setOrigin(_service->origin());
    AuthService::setSessionWatchInterval(1h); // tests that need the watch shorten it
}

void AuthTest::init()
{
    // The hook goes first: the one left by the last test may still drive a navigator, and the
    // sign-out below must not reach it.
    AuthService::setOnSessionExpired({});
    // Ends whatever session the last test left in the static state. It comes before the log and
    // the stores are cleared, so its own traces are wiped with the rest.
    QVERIFY(testing::signOut(*_service));
    AuthService::setSessionWatchInterval(1h);
    // Deadline tests shorten this to 100 or 300 ms. Left that way, it could turn a slow answer in
    // a later test into a failure.
    AuthService::timeout = 30s;
    ApiConfig::setOrigin(_service->origin());
    _service->clearOverrides();
    _service->clearRequests();
    _platform->secureStore->items.clear();
    // Undoes sessionWithoutSecretService, which makes the store unavailable.
    _platform->secureStore->available = true;
    _platform->preferences->values.clear();
    _hookRuns = 0;
    // Set last, after the cleanup and the reset of the counter, so each test starts counting at 0.
    AuthService::setOnSessionExpired([this] { ++_hookRuns; });
}

// Rows around the point where a token counts as due, then the answers a refresh may get. The last
// three columns say what the caller, the service and the hook should see.
void AuthTest::getValidToken_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<qint64>("expiresIn"); // seconds from now; kNoClaim leaves `exp` out
    QTest::addColumn<int>("refreshStatus");
    QTest::addColumn<bool>("givesFreshToken");
    QTest::addColumn<int>("refreshRequests");
    QTest::addColumn<int>("hookRuns");

    QTest::newRow("no token") << false << qint64(600) << 200 << false << 0 << 0;
    // Together with the next row this brackets the limit: 40 s left is used as it is and sends
    // nothing, 30 s left already costs one refresh.
    QTest::newRow("40 s left: as is") << true << qint64(40) << 200 << false << 0 << 0;
    QTest::newRow("30 s left: refreshed") << true << qint64(30) << 200 << true << 1 << 0;
    // Without exp the remaining life is unknown, and the token is treated as due rather than as
    // lasting.
    QTest::newRow("no exp: refreshed") << true << kNoClaim << 200 << true << 1 << 0;
    // This row and the next differ in the status alone. After 401 the hook runs once and the token
    // is gone; after 503 the caller gets nothing either, but the session stays.
    QTest::newRow("refresh refused: session ends") << true << qint64(10) << 401 << false << 1 << 1;
    QTest::newRow("refresh 503: session kept") << true << qint64(10) << 503 << false << 1 << 0;
    QTest::newRow("refresh 201 accepted") << true << qint64(-5) << 201 << true << 1 << 0;
}

void AuthTest::getValidToken()
{
    QFETCH(bool, signedIn);
    QFETCH(qint64, expiresIn);
    QFETCH(int, refreshStatus);
    QFETCH(bool, givesFreshToken);
    QFETCH(int, refreshRequests);
    QFETCH(int, hookRuns);

    // The marker must be checked before adding: now() + kNoClaim is some other large negative
    // number, so token() would write it as a real exp.
    const QString old = token(expiresIn == kNoClaim ? kNoClaim : now() + expiresIn);
    // Carries another session id and expiry than the old token, so the two strings can't be equal
    // by chance.
    const QString fresh = token(now() + 900, now(), QStringLiteral("s-2"));
    if (signedIn)
        await(AuthService::_storeSession(old, QStringLiteral("refresh-1"), false));
    // The body holds good tokens whatever the status, so a row that expects no token shows that
    // the status alone decides. The lambda refers to locals of this test; init() clears it before
    // the next row.
    _service->override("POST", kRefreshPath, [&](const RecordedRequest &) {
        Reply reply = refreshed(fresh);
        reply.status = refreshStatus;
        return reply;
    });

    const Token got = await(AuthService::getValidToken());

    QCOMPARE(_service->requestsTo(kRefreshPath).size(), refreshRequests);
    // Guards first(), which must not be called on an empty list. The request spells the field
    // refreshToken, while the answer uses refresh_token.
    if (refreshRequests)
        QCOMPARE(_service->requestsTo(kRefreshPath).first().body[QStringLiteral("refreshToken")].toString(),
                 QStringLiteral("refresh-1"));
    QCOMPARE(_hookRuns, hookRuns);
    // There are three outcomes: the renewed token, the old one untouched when no refresh was
    // needed, or nothing, both when signed out and when the refresh failed.
    if (givesFreshToken)
        QCOMPARE(got, fresh);
    else if (signedIn && refreshRequests == 0)
        QCOMPARE(got, old);
    else
        QVERIFY(!got);
    // Only a refused refresh signs out.
    if (signedIn)
        QCOMPARE(await(AuthService::getToken()).has_value(), hookRuns == 0);
}

void AuthTest::refreshAnswers_data()
{
    QTest::addColumn<int>("status"); // 0: nothing listens
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ends");

    const QByteArray message = R"({"message":"no"})";
    // A readable token with 900 s left, so the row that uses it can't be refused because of the
    // token itself.
    const QByteArray access = token(now() + 900).toUtf8();
    QTest::newRow("400") << 400 << message << true;
    QTest::newRow("401") << 401 << message << true;
    QTest::newRow("403") << 403 << message << true;
    QTest::newRow("404") << 404 << message << true;
    // 408, 429 and 503 say the service can't answer now, so they are kept apart from the other
    // error codes, which are taken as its decision.
    QTest::newRow("408: passing") << 408 << message << false;
    QTest::newRow("422") << 422 << message << true;
    QTest::newRow("429: passing") << 429 << message << false;
    QTest::newRow("503: passing") << 503 << message << false;
    QTest::newRow("no reply: passing") << 0 << QByteArray() << false;
    // Refused for its shape: access_token sits at the top level instead of inside data. The
    // missing refresh_token is not the reason, since
    // refreshWithoutNewRefreshTokenEndsTheNextExpiry has a refresh accepted without one.
    QTest::newRow("200 without data") << 200 << R"({"access_token":")" + access + R"("})" << true;
    // The envelope is complete here, but the number 12345 is not turned into the text "12345"; it
    // counts as no token.
    QTest::newRow("200 with a numeric access_token")
        << 200 << QByteArray(R"({"data":{"access_token":12345,"refresh_token":"refresh-2"}})") << true;
}

// Only a passing trouble keeps a session whose refresh failed, for the next try; every other answer that
// is not an accepted reply with a readable token is a refusal, and the session ends at once.
void AuthTest::refreshAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ends);
    AppWindow app(_hookRuns);
    // With 5 s left the token is still valid but already due, so getValidToken has to ask for a
    // new one.
    const QString lapsed = token(now() + 5);
    // Remembered, so the store holds items and the check below can tell kept from cleared.
    await(AuthService::_storeSession(lapsed, QStringLiteral("refresh-1"), true));
    // A failing QCOMPARE returns from the function at once. The guard puts the origin back on that
    // path too, so later tests don't talk to a dead address.
    const auto reachable = qScopeGuard([this] { ApiConfig::setOrigin(_service->origin()); });
    if (status == 0)
        ApiConfig::setOrigin(testing::deadOrigin());
    else
        _service->override("POST", kRefreshPath, Reply{.status = status, .body = body});

    // The caller gets no token in either case. What differs between the rows is what is left
    // afterwards.
    QVERIFY(!await(AuthService::getValidToken()));

    QCOMPARE(_hookRuns, ends ? 1 : 0);
    // A kept session still gives its old token here, because getToken returns what is held without
    // checking its age.
    QCOMPARE(await(AuthService::getToken()), ends ? Token() : Token(lapsed));
    QCOMPARE(_platform->secureStore->items.isEmpty(), ends);
    QCOMPARE(Session::instance().isSignedIn(), !ends);
    if (ends) { // the sign-in screen with the notice, instead of a home screen whose every call fails
        // The screen change may take some turns of the event loop, so it is polled. The test for a
        // null top() comes before its content is read.
        QTRY_VERIFY(app.navigator->top() && qobject_cast<LoginScreen *>(app.navigator->top()->content()));
        QCOMPARE(app.snackBars->current()->text(),
                 QStringLiteral("Your session expired. Please sign in again."));
    }
}

void AuthTest::concurrentCallersShareOneRefresh()
{
    await(AuthService::_storeSession(token(now() + 5), QStringLiteral("refresh-1"), false));
    const QString fresh = token(now() + 900);
    _service->override("POST", kRefreshPath, refreshed(fresh));

    // Each of the five callers must get the new token, not just the one that started the refresh.
    QCOMPARE(callTogether(5), QList<Token>(5, fresh));

    // One request for five callers. Separate refreshes would send refresh-1 five times.
    QCOMPARE(_service->requestsTo(kRefreshPath).size(), 1);
}

void AuthTest::failedRefreshEndsTheSessionOnce()
{
    AppWindow app(_hookRuns);
    Navigator *navigator = app.navigator;
    SnackBarHost *snackBars = app.snackBars;
    // Puts a dialog over the page, so the stack has two routes when the session ends and both have
    // to go.
    detach(navigator->push(new DialogRoute(new QLabel(QStringLiteral("open dialog")))));

    await(AuthService::_storeSession(token(now() + 5), QStringLiteral("refresh-1"), true));
    // The 50 ms delay keeps the refresh open long enough for the three callers to meet in it.
    _service->override("POST", kRefreshPath, Reply{.status = 401, .delay = 50ms});
    // QList<Token>(3) is three empty optionals, so the failure reaches every caller as "no token".
    QCOMPARE(callTogether(3), QList<Token>(3));

    // Three callers saw the same failure, yet the hook ran once. Three runs would stack sign-in
    // screens and notices.
    QCOMPARE(_hookRuns, 1);
    QCOMPARE(_service->requestsTo(kRefreshPath).size(), 1);
    QVERIFY(_platform->secureStore->items.isEmpty());
    // Down from two routes to one: neither the page nor the dialog may stay reachable under the
    // sign-in screen.
    QTRY_COMPARE(navigator->routes().size(), 1);
    QVERIFY(qobject_cast<LoginScreen *>(navigator->top()->content()));
    QVERIFY(snackBars->current());
    QCOMPARE(snackBars->current()->text(), QStringLiteral("Your session expired. Please sign in again."));

    // A new sign-in arms the hook again.
    await(AuthService::_storeSession(token(now() + 5), QStringLiteral("refresh-1"), false));
    // The 401 override is still in place, so the new session fails in the same way. The count then
    // goes from 1 to 2, as it is not reset within a test.
    QVERIFY(!await(AuthService::getValidToken()));
    QCOMPARE(_hookRuns, 2);
}

void AuthTest::refreshAnsweringAfterLogoutIsDropped()
{
    await(AuthService::_storeSession(token(now() + 5), QStringLiteral("refresh-1"), true));
    Reply late = refreshed(token(now() + 900));
    // Long enough for the logout below to finish while the refresh is still waiting for its
    // answer.
    late.delay = 200ms;
    _service->override("POST", kRefreshPath, late);

    // The call starts running here, before the logout, and its result is collected only
    // afterwards.
    QCoro::Task<Token> caller = AuthService::getValidToken();
    await(AuthService::logout());

    // The late answer is a success with a good token, but it belongs to a session that has ended,
    // so the caller must get nothing.
    QVERIFY(!await(std::move(caller)));
    QVERIFY(!await(AuthService::getToken()));
    // Checked after the caller has its result, so tokens written back on the way to that result
    // would show here.
    QVERIFY(_platform->secureStore->items.isEmpty());
    QCOMPARE(_hookRuns, 0); // signing out is not an expiry
}

void AuthTest::newSessionDoesNotJoinAnOldRefresh()
{
    await(AuthService::_storeSession(token(now() + 5), QStringLiteral("refresh-old"), true));
    Reply late = refreshed(token(now() + 900));
    // Keeps the first refresh open while its session is ended and the next one begins.
    late.delay = 300ms;
    _service->override("POST", kRefreshPath, late);
    QCoro::Task<Token> oldCaller = AuthService::getValidToken();
    await(AuthService::logout());

    // A new sign-in whose token is already near its end refreshes on its own, and keeps its session.
    await(AuthService::_storeSession(token(now() + 5), QStringLiteral("refresh-new"), true));
    // The answer for the new session comes without delay, so it can overtake the old one.
    _service->override("POST", kRefreshPath, refreshed(token(now() + 900)));
    // Had this call joined the open refresh, it would share that one's fate and get nothing, as
    // the old caller does below.
    QVERIFY(await(AuthService::getValidToken()));
    QVERIFY(await(AuthService::getToken()));
    // The old caller ends empty-handed although a valid session exists by now: it must not be
    // given the token of another sign-in.
    QVERIFY(!await(std::move(oldCaller)));
    QCOMPARE(_hookRuns, 0);
    // The newest request carries the new session's refresh token, which shows that a second
    // refresh was really sent.
    QCOMPARE(_service->requestsTo(kRefreshPath).last().body.toObject().value("refreshToken").toString(),
             QStringLiteral("refresh-new"));
}

void AuthTest::watchEndsALapsedRememberedSession()
{
    // A remembered session whose refresh fails: the start-up check gives false without ending it, and the
    // watch ends it at its next tick.
    _platform->secureStore->items = {{AuthService::kAccessTokenItem, token(now() - 60)},
                                     {AuthService::kRefreshTokenItem, QStringLiteral("refresh-1")}};
    _service->override("POST", kRefreshPath, Reply{.status = 401});
    // Set before the session is loaded. With the 1 h from init() no tick would come within this
    // test.
    AuthService::setSessionWatchInterval(50ms);

    QVERIFY(!await(AuthService::isLoggedIn()));
    // Read right after the check, so the hook has not run because of the start-up check itself.
    QCOMPARE(_hookRuns, 0);
    QVERIFY(!_platform->secureStore->items.isEmpty());

    // Polled for up to 2 s, although a tick is due after 50 ms, to leave room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(_hookRuns, 1, 2000);
    QVERIFY(_platform->secureStore->items.isEmpty());
}

void AuthTest::refreshWithoutNewRefreshTokenEndsTheNextExpiry()
{
    // The watch's own tick ends the session here, without any request: a token without a session id
    // sends no sign-out, and an empty refresh token sends no refresh.
    await(AuthService::_storeSession(token(now() + 5, now(), {}), QStringLiteral("refresh-only"), true));
    // With 10 s left this token is itself within the refresh limit, so the next look at it asks
    // for another refresh.
    const QString shortLived = token(now() + 10, now(), {});
    _service->override("POST", kRefreshPath,
                       Reply::json(QJsonObject{{QStringLiteral("access_token"), shortLived}}));

    // The new token is handed out as it came. Its short life does not start a second refresh in
    // the same call.
    QCOMPARE(await(AuthService::getValidToken()), shortLived);
    // The used refresh-only is not kept when the answer brings no successor. value() also gives an
    // empty string for a missing item, so both forms pass.
    QCOMPARE(_platform->secureStore->items.value(AuthService::kRefreshTokenItem), QString());

    // Shortened only now, so no tick races the refresh above.
    AuthService::setSessionWatchInterval(50ms);
    QTRY_COMPARE_WITH_TIMEOUT(_hookRuns, 1, 2000);
    // Counted by token: a refresh the previous test's watch left in flight may still land in the log.
    const auto ours = [this] {
        // The copy keeps both iterators on the same list while the log may still grow.
        const auto log = _service->requests();
        return std::count_if(log.cbegin(), log.cend(), [](const auto &r) {
            return r.body.toObject().value("refreshToken").toString() == QStringLiteral("refresh-only");
        });
    };
    // The one request is the refresh above; the watch added none before it ended the session.
    QCOMPARE(ours(), 1);
    QVERIFY(!sentWith(shortLived, kLogoutPath));
    QVERIFY(!await(AuthService::getToken()));
    QTest::qWait(150); // the stopped watch stays quiet
    QCOMPARE(_hookRuns, 1);
}

void AuthTest::sessionWindow_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<qint64>("remaining"); // -1: none
    QTest::addColumn<double>("progress");  // -1: none

    // Progress is the time left divided by the token's whole life, exp minus iat: 900 / 900 gives
    // 1.0.
    QTest::newRow("fresh") << token(now() + 900, now()) << qint64(900) << 1.0;
    // Issued 300 s ago with 300 s to go, so its life is 600 s and 300 / 600 gives 0.5.
    QTest::newRow("half way") << token(now() + 300, now() - 300) << qint64(300) << 0.5;
    // Without iat the whole life is unknown and the last 300 s serve as the scale. 600 / 300 would
    // be 2, so the share is capped at 1.0; in the next row 150 / 300 gives 0.5.
    QTest::newRow("no iat: last 300 s") << token(now() + 600) << qint64(600) << 1.0;
    QTest::newRow("no iat, 150 s left") << token(now() + 150) << qint64(150) << 0.5;
    // Ten seconds past its end, yet the time left is 0 and not -10. An expired token still has a
    // window, unlike one without a usable exp.
    QTest::newRow("expired") << token(now() - 10, now() - 900) << qint64(0) << 0.0;
    QTest::newRow("no exp") << token(kNoClaim, now()) << qint64(-1) << -1.0;
    // An exp of 0 is read as no expiry time at all, not as a token that ran out in 1970.
    QTest::newRow("exp 0") << token(0, now()) << qint64(-1) << -1.0;
    QTest::newRow("not a JWT") << QStringLiteral("opaque-token") << qint64(-1) << -1.0;
}

void AuthTest::sessionWindow()
{
    QFETCH(QString, access);
    QFETCH(qint64, remaining);
    QFETCH(double, progress);

    // The window comes from the access token alone, so an empty refresh token will do.
    await(AuthService::_storeSession(access, {}, false));

    const auto left = AuthService::sessionRemaining();
    const auto share = AuthService::sessionProgress();
    // A negative value in the row means no window. Both calls must then agree on giving nothing,
    // since a screen would use them together.
    if (remaining < 0) {
        QVERIFY(!left);
        QVERIFY(!share);
        return;
    }
    QVERIFY(left && share);
    // The rows' tokens are made before the first row runs, and the clock may pass a second until
    // this point.
    QVERIFY(qAbs(left->count() - remaining) <= 1);
    // One second of drift on the 300 s scale changes the share by about 0.003, well inside 0.01.
    QVERIFY2(qAbs(*share - progress) < 0.01, qPrintable(QString::number(*share)));
}

void AuthTest::logoutNamesTheSession_data()
{
    QTest::addColumn<QString>("session");
    QTest::newRow("with session_state") << QStringLiteral("s-42");
    // An empty id makes token() leave the claim out, so logout finds no session to name.
    QTest::newRow("without session_state: no request") << QString();
}

void AuthTest::logoutNamesTheSession()
{
    QFETCH(QString, session);
    const QString access = token(now() + 900, now(), session);
    await(AuthService::_storeSession(access, QStringLiteral("refresh-1"), true));
    // Starts the log at the logout, without anything that init()'s sign-out may have left.
    _service->clearRequests();

    await(AuthService::logout());

    // The local session is gone at once; the service hears of it in the background.
    QVERIFY(!await(AuthService::getToken()));
    if (session.isEmpty()) {
        QVERIFY(!sentWith(access, kLogoutPath));
    } else {
        // Polled, because logout returns before the request has to arrive. Counting by session id
        // leaves out sign-outs of other tests.
        QTRY_COMPARE(testing::signOutsOf(*_service, session).size(), 1);
        // The request needs the token of the ended session, so logout has to take it along before
        // forgetting it.
        QCOMPARE(testing::signOutsOf(*_service, session).first().header("Authorization"),
                 "Bearer " + access.toUtf8());
    }
    QVERIFY(_platform->secureStore->items.isEmpty());
    // The id comes from the current token's claims and must go together with the token.
    QVERIFY(!AuthService::currentSessionId());
    QVERIFY(!await(AuthService::persistCurrentSession())); // nothing left to remember
    QVERIFY(_platform->secureStore->items.isEmpty());
}

void AuthTest::secureStoreRoundTrip()
{
    // Only 5 s left, so the restored session below has to be refreshed when a valid token is asked
    // for.
    const QString access = token(now() + 5, now(), QStringLiteral("s-7"));
    await(AuthService::_storeSession(access, QStringLiteral("refresh-1"), true));
    // A copy taken before the logout, which empties the store. Putting it back later imitates a
    // new start of the app.
    const auto remembered = _platform->secureStore->items;
    QCOMPARE(remembered.value(AuthService::kAccessTokenItem), access);
    QCOMPARE(remembered.value(AuthService::kRefreshTokenItem), QStringLiteral("refresh-1"));
    // The tokens go to the secure store alone and leave no trace in the plain preferences.
    QVERIFY(_platform->preferences->values.isEmpty());

    // Next run: the same items are found and the session is remembered again after its refresh.
    await(AuthService::logout());
    _platform->secureStore->items = remembered;
    const QString fresh = token(now() + 900);
    _service->override("POST", kRefreshPath, refreshed(fresh, QStringLiteral("refresh-2")));

    // Nothing is held in memory after the logout, so this call has to load the pair from the
    // store. It returns the token as found, although it is due.
    QCOMPARE(await(AuthService::getToken()), access);
    // Asked after getToken, as this call is not awaited and depends on the session being loaded by
    // then.
    QCOMPARE(AuthService::currentSessionId(), QStringLiteral("s-7"));
    QCOMPARE(await(AuthService::getValidToken()), fresh);
    // The renewed pair replaces the stored one, because a session loaded from the store counts as
    // remembered. The used refresh-1 would be of no help at the next start.
    QCOMPARE(_platform->secureStore->items.value(AuthService::kAccessTokenItem), fresh);
    QCOMPARE(_platform->secureStore->items.value(AuthService::kRefreshTokenItem),
             QStringLiteral("refresh-2"));

    // Not remembered: nothing stays behind, until the session is made to last.
    await(AuthService::_storeSession(access, QStringLiteral("refresh-1"), false));
    // The store still held the renewed pair from above, so a sign-in that is not remembered has to
    // clear it, not merely write nothing.
    QVERIFY(_platform->secureStore->items.isEmpty());
    // Writes the pair now in memory and reports success. No new sign-in is needed to make a
    // session last.
    QVERIFY(await(AuthService::persistCurrentSession()));
    QCOMPARE(_platform->secureStore->items.value(AuthService::kAccessTokenItem), access);
    QCOMPARE(_platform->secureStore->items.value(AuthService::kRefreshTokenItem),
             QStringLiteral("refresh-1"));
}

void AuthTest::sessionWithoutSecretService()
{
    // Imitates a desktop on which the secret store can't be used.
    _platform->secureStore->available = false;
    const QString access = token(now() + 900);

    // Asks to be remembered, which can't be done here. The sign-in must still go through.
    await(AuthService::_storeSession(access, QStringLiteral("refresh-1"), true));

    QCOMPARE(await(AuthService::getValidToken()), access); // this run only
    QVERIFY(_platform->secureStore->items.isEmpty());
    // There is no fallback to the preferences, where the tokens would lie in plain text.
    QVERIFY(_platform->preferences->values.isEmpty());
    // The caller learns that the session will not last, so false here is a result and not an
    // error.
    QVERIFY(!await(AuthService::persistCurrentSession()));
}

void AuthTest::legacyPreferenceKeysMoveToTheSecureStore()
{
    const QString access = token(now() + 900);
    // The plain keys are set by hand, as a profile that kept its tokens in the preferences would
    // have them.
    _platform->preferences->setValue(QStringLiteral("access_token"), access);
    _platform->preferences->setValue(QStringLiteral("refresh_token"), QStringLiteral("refresh-1"));

    // Reading the token is what starts the move; no separate call is needed.
    QCOMPARE(await(AuthService::getToken()), access);

    QCOMPARE(_platform->secureStore->items.value(AuthService::kAccessTokenItem), access);
    QCOMPARE(_platform->secureStore->items.value(AuthService::kRefreshTokenItem),
             QStringLiteral("refresh-1"));
    // Checks for the key and not its value, since an emptied entry would not count as moved.
    QVERIFY(!_platform->preferences->values.contains(QStringLiteral("access_token")));
    QVERIFY(!_platform->preferences->values.contains(QStringLiteral("refresh_token")));
}

void AuthTest::login_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("twoFactor");
    QTest::addColumn<QString>("message");

    const QString access = token(now() + 900);
    // The two fields without braces, so the first two rows can put the same pair inside data and
    // at the top level. Login takes both forms.
    const QByteArray tokens = "\"access_token\":\"" + access.toUtf8() + "\",\"refresh_token\":\"r\"";
    QTest::newRow("200 in data") << 200 << "{\"data\":{" + tokens + "}}" << false << true << false
                                 << QString();
    QTest::newRow("201 at top level") << 201 << "{" + tokens + "}" << false << true << false << QString();
    // Success here means that the password was accepted. Nothing is stored yet, as the test
    // derives below.
    QTest::newRow("second factor") << 200
                                   << QByteArray(R"({"data":{"requiresTwoFactor":true,"tempToken":"t-1"}})")
                                   << false << true << true << QString();
    // Without the temporary token the second step can't be made, so the answer counts as malformed
    // and throws. The columns after throws are not read in this row.
    QTest::newRow("second factor without temp token")
        << 200 << QByteArray(R"({"data":{"requiresTwoFactor":true}})") << true << false << false << QString();
    // The service's own words are replaced by a fixed text on 401, while a 429 shows them, as they
    // may say how long to wait.
    QTest::newRow("401") << 401 << QByteArray(R"({"message":"Bad credentials"})") << false << false << false
                         << QStringLiteral("Invalid email or password.");
    QTest::newRow("429 with message") << 429 << QByteArray(R"({"message":"Slow down for 60 s"})") << false
                                      << false << false << QStringLiteral("Slow down for 60 s");
    // An empty message counts as none, so the user gets the standard text and not a blank notice.
    QTest::newRow("429 empty message") << 429 << QByteArray(R"({"message":""})") << false << false << false
                                       << QStringLiteral("Too many attempts. Please wait and try again.");
}

void AuthTest::login()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, throws);
    QFETCH(bool, success);
    QFETCH(bool, twoFactor);
    QFETCH(QString, message);
    _service->override("POST", kLoginPath, Reply{status, body});

    AuthService auth;
    if (throws) {
        // The call is made inside the macro, and the return keeps the test from making a second
        // one.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 await(auth.login(QStringLiteral("demo"), QStringLiteral("x"), true)));
        return;
    }
    const LoginResult result = await(auth.login(QStringLiteral("demo"), QStringLiteral("x"), true));

    QCOMPARE(result.success, success);
    QCOMPARE(result.requiresTwoFactor, twoFactor);
    // The temporary token is present exactly when a second factor is wanted.
    QCOMPARE(result.tempToken.has_value(), twoFactor);
    // No message and an empty one are treated alike here, since a row has just one way to say
    // "nothing".
    QCOMPARE(result.message.value_or(QString()), message);
    // For the second factor row success is true, but stored is false: no session may exist before
    // the code is checked.
    const bool stored = success && !twoFactor;
    QCOMPARE(await(AuthService::getToken()).has_value(), stored);
    // Two items, the access and the refresh token, because the call above asked to be remembered.
    QCOMPARE(_platform->secureStore->items.size(), stored ? 2 : 0);
}

void AuthTest::loginSendsWhatWasTyped()
{
    AuthService auth;
    const LoginResult result =
        await(auth.login(QStringLiteral("demo@talvix.app"), QStringLiteral("demo1234"), false));
    QVERIFY(result.success);

    // init() emptied the log, so the first request to this path is the one made above.
    const RecordedRequest sent = _service->requestsTo(kLoginPath).first();
    QCOMPARE(sent.header("User-Agent"), QByteArray("Talvix/1.0 (X11; Linux)"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.body[QStringLiteral("username")].toString(), QStringLiteral("demo@talvix.app"));
    QCOMPARE(sent.body[QStringLiteral("password")].toString(), QStringLiteral("demo1234"));
    // Compared as a JSON value, so the text "false" would not pass for the boolean.
    QCOMPARE(sent.body[QStringLiteral("rememberMe")], QJsonValue(false));
    // A real token from the service: its session is named and its window is 15 minutes.
    QVERIFY(AuthService::currentSessionId());
    QVERIFY(qAbs(AuthService::sessionRemaining()->count() - 900) <= 1);
    // rememberMe was false, so a successful sign-in leaves nothing in the store.
    QVERIFY(_platform->secureStore->items.isEmpty());
}

// The calls whose answer is "none" on success, else a text to show, and the reset-code and factor checks.
void AuthTest::accountCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // "-": none

    // A list of messages becomes one text with a line break between the parts.
    QTest::newRow("register: list joined")
        << "register"
        << "/api/3001/auth/register" << 400 << QByteArray(R"({"message":["too short","taken"]})")
        << QStringLiteral("too short\ntaken");
    // The expected value is an empty text and not "-": the call failed, and its empty message is
    // passed on. The forgot row with the same body gets a standard text instead.
    QTest::newRow("register: empty text kept")
        << "register"
        << "/api/3001/auth/register" << 409 << QByteArray(R"({"message":""})") << QString();
    // The body is not JSON, so there is no message to read and the standard text is used.
    QTest::newRow("register: no message") << "register"
                                          << "/api/3001/auth/register" << 500 << QByteArray("oops")
                                          << QStringLiteral("Registration failed. Please try again.");
    QTest::newRow("register: created")
        << "register"
        << "/api/3001/auth/register" << 201 << QByteArray("{}") << QStringLiteral("-");
    QTest::newRow("forgot: empty message")
        << "forgot"
        << "/api/3001/auth/forgot-password" << 400 << QByteArray(R"({"message":""})")
        << QStringLiteral("Could not send the code. Please try again.");
    QTest::newRow("otp: refused") << "otp"
                                  << "/api/3001/auth/verify-otp" << 400
                                  << QByteArray(R"({"message":"Code expired"})")
                                  << QStringLiteral("Code expired");
    // A 200 alone is not enough: without a reset token the next step can't be made, so an empty
    // one gives an error.
    QTest::newRow("otp: empty reset token")
        << "otp"
        << "/api/3001/auth/verify-otp" << 200 << QByteArray(R"({"data":{"resetToken":""}})")
        << QStringLiteral("Unexpected response. Please try again.");
    QTest::newRow("otp: accepted") << "otp"
                                   << "/api/3001/auth/verify-otp" << 200
                                   << QByteArray(R"({"data":{"resetToken":"rt-1"}})")
                                   << QStringLiteral("token rt-1");
    QTest::newRow("reset: refused") << "reset"
                                    << "/api/3001/auth/reset-password" << 400 << QByteArray("{}")
                                    << QStringLiteral("Could not reset the password. Please try again.");
    // The message is the number 7. It is not shown as text and counts as missing.
    QTest::newRow("disable: refused") << "disable"
                                      << "/api/3001/auth/2fa/disable" << 400 << QByteArray(R"({"message":7})")
                                      << QStringLiteral("Failed to disable 2FA.");
    // This call takes 200 alone, whereas login and refresh also accept 201. The body carries a
    // token to show that the status decides.
    QTest::newRow("second factor: 201 is a refusal")
        << "verify"
        << "/api/3001/auth/2fa/verify" << 201 << QByteArray(R"({"data":{"access_token":"a"}})")
        << QStringLiteral("off");
    QTest::newRow("status: on at top level")
        << "status"
        << "/api/3001/auth/2fa/status" << 200 << QByteArray(R"({"enabled":true})") << QStringLiteral("on");
    // Only a JSON true means on; the text "true" does not.
    QTest::newRow("status: \"true\" is off")
        << "status"
        << "/api/3001/auth/2fa/status" << 200 << QByteArray(R"({"data":{"enabled":"true"}})")
        << QStringLiteral("off");
}

void AuthTest::accountCalls()
{
    QFETCH(QString, call);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    // Calls that need a signed-in user find a token here, and its 900 s keep a refresh out of the
    // way.
    await(AuthService::_storeSession(token(now() + 900), QStringLiteral("refresh-1"), false));
    _service->override(call == QLatin1String("status") ? "GET" : "POST", path, Reply{status, body});

    AuthService auth;
    // The results have different types, so each branch turns its own into an optional text that
    // one comparison can check.
    std::optional<QString> got;
    if (call == QLatin1String("register"))
        got = await(
            auth.registerAccount(QStringLiteral("neo"), QStringLiteral("neo@x.io"), QStringLiteral("pw")));
    else if (call == QLatin1String("forgot"))
        got = await(auth.forgotPassword(QStringLiteral("neo@x.io")));
    else if (call == QLatin1String("reset"))
        got = await(auth.resetPassword(QStringLiteral("rt-1"), QStringLiteral("new password")));
    else if (call == QLatin1String("disable"))
        got = await(AuthService::disableTwoFactor(QStringLiteral("pw")));
    else if (call == QLatin1String("status"))
        got = await(AuthService::twoFactorStatus()) ? QStringLiteral("on") : QStringLiteral("off");
    else if (call == QLatin1String("verify"))
        got = await(AuthService::verifyTwoFactor(QStringLiteral("t-1"), QStringLiteral("123456")))
                  ? QStringLiteral("on")
                  : QStringLiteral("off");
    else {
        // Reached by the otp rows, whose result holds either a token or an error.
        const ResetOtpResult result =
            await(auth.verifyResetOtp(QStringLiteral("neo@x.io"), QStringLiteral("123456")));
        // Exactly one of the two is set. Both or neither would fail here, before the text is
        // built.
        QCOMPARE(result.error.has_value(), !result.token.has_value());
        got = result.token ? QStringLiteral("token ") + *result.token : result.error;
    }

    // Turns "no text" into "-", so that it stays distinct from the empty text of the row
    // "register: empty text kept".
    QCOMPARE(got.value_or(QStringLiteral("-")), expected);
}

void AuthTest::accountCallsHaveADeadline_data()
{
    QTest::addColumn<QString>("call");
    // Needed because two of the calls, the factor status and the set-up, use GET and the rest
    // POST.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");

    QTest::newRow("sign-in") << "login" << QByteArray("POST") << "/api/3001/auth/login";
    QTest::newRow("second factor") << "verify" << QByteArray("POST") << "/api/3001/auth/2fa/verify";
    QTest::newRow("registration") << "register" << QByteArray("POST") << "/api/3001/auth/register";
    QTest::newRow("reset code") << "forgot" << QByteArray("POST") << "/api/3001/auth/forgot-password";
    QTest::newRow("code check") << "otp" << QByteArray("POST") << "/api/3001/auth/verify-otp";
    QTest::newRow("new password") << "reset" << QByteArray("POST") << "/api/3001/auth/reset-password";
    QTest::newRow("factor status") << "status" << QByteArray("GET") << "/api/3001/auth/2fa/status";
    QTest::newRow("factor set-up") << "setup" << QByteArray("GET") << "/api/3001/auth/2fa/setup";
    QTest::newRow("factor on") << "enable" << QByteArray("POST") << "/api/3001/auth/2fa/enable";
    QTest::newRow("factor off") << "disable" << QByteArray("POST") << "/api/3001/auth/2fa/disable";
}

// A service that never answers ends every account call with a NetworkError, which the screens show as
// their connection text.
void AuthTest::accountCallsHaveADeadline()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    await(AuthService::_storeSession(token(now() + 900), QStringLiteral("refresh-1"), false));
    // The answer would be a good one, but it comes after 5 s against a deadline of 100 ms. What
    // fails is the waiting alone.
    _service->override(method, path, Reply{.status = 200, .delay = 5s});
    AuthService::timeout = 100ms;

    QVERIFY_THROWS_EXCEPTION(NetworkError, await(runAccountCall(call)));
    // One request shows that the call reached this path and was not repeated after its deadline.
    QCOMPARE(_service->requestsTo(path).size(), 1);
}

void AuthTest::refreshWithoutAnswerKeepsTheSession_data()
{
    QTest::addColumn<Unanswered>("unanswered");
    QTest::addColumn<int>("status");

    QTest::newRow("503") << Unanswered::status << 503;
    QTest::newRow("500") << Unanswered::status << 500;
    QTest::newRow("429") << Unanswered::status << 429;
    // The 0 only fills the column; the status is read in the rows of kind Unanswered::status.
    QTest::newRow("past the deadline") << Unanswered::pastTimeout << 0;
    QTest::newRow("no reply") << Unanswered::noReply << 0;
}

// Starting offline, or a blip of the service: the remembered session stays, and the next watch tick renews
// it once the service answers again.
void AuthTest::refreshWithoutAnswerKeepsTheSession()
{
    QFETCH(Unanswered, unanswered);
    QFETCH(int, status);
    // Already 60 s past its end, so each check has to try a refresh.
    const QString lapsed = token(now() - 60);
    _platform->secureStore->items = {{AuthService::kAccessTokenItem, lapsed},
                                     {AuthService::kRefreshTokenItem, QStringLiteral("refresh-1")}};
    // Kept whole for comparison, so a change to either item would be noticed.
    const auto remembered = _platform->secureStore->items;
    if (unanswered == Unanswered::status)
        _service->override("POST", kRefreshPath, Reply::message(status, QStringLiteral("busy")));
    if (unanswered == Unanswered::pastTimeout) {
        // The late answer holds good tokens, so this row shows that they are not taken after the
        // deadline.
        Reply late = refreshed(token(now() + 900));
        late.delay = 5s;
        _service->override("POST", kRefreshPath, late);
        AuthService::timeout = 100ms;
    }
    if (unanswered == Unanswered::noReply)
        ApiConfig::setOrigin(testing::deadOrigin());

    QVERIFY(!await(AuthService::isLoggedIn())); // the start-up check
    // A second try after the failed start-up check: repeated failures must not add up to a
    // sign-out.
    QVERIFY(!await(AuthService::getValidToken()));

    QCOMPARE(_hookRuns, 0);
    // The token is still held although it has expired. A session's presence and its token's
    // validity are separate questions.
    QCOMPARE(await(AuthService::getToken()), lapsed);
    QCOMPARE(_platform->secureStore->items, remembered);
    QVERIFY(Session::instance().isSignedIn());

    const QString fresh = token(now() + 900);
    // The service can be reached again from here on, whichever way it failed before.
    ApiConfig::setOrigin(_service->origin());
    _service->override("POST", kRefreshPath, refreshed(fresh));
    // Shortened only after the good answer is in place, so no tick falls into the failing part
    // above.
    AuthService::setSessionWatchInterval(50ms);
    // No caller asks for a valid token here, so the change in the store is the work of the watch.
    QTRY_COMPARE(_platform->secureStore->items.value(AuthService::kAccessTokenItem), fresh);
    QCOMPARE(await(AuthService::getToken()), fresh);
    QCOMPARE(_hookRuns, 0);
}

void AuthTest::signOutDoesNotWaitForTheService()
{
    const QString access = token(now() + 900, now(), QStringLiteral("s-slow"));
    await(AuthService::_storeSession(access, QStringLiteral("refresh-1"), true));
    _service->override("POST", kLogoutPath, Reply{.status = 200, .delay = 1h}); // never answered here
    AuthService::timeout = 300ms;

    // Must return although the service will not answer within this test. Waiting for the reply
    // would leave the user on a screen that hangs.
    await(AuthService::logout());

    QVERIFY(!await(AuthService::getToken()));
    QVERIFY(!Session::instance().isSignedIn());
    QVERIFY(_platform->secureStore->items.isEmpty());
    // Sent all the same, with the token of the session it ends.
    QTRY_COMPARE(testing::signOutsOf(*_service, QStringLiteral("s-slow")).size(), 1);
    // The local session is gone by now, so the request must have carried its own copy of the
    // token.
    QVERIFY(sentWith(access, kLogoutPath));
}

// The watch ends a session whose refresh is refused while the service is slow to take the sign-out: the
// sign-in screen comes up without waiting for it, and the watch sends no second sign-out.
void AuthTest::expiryShowsTheSignInScreenWhileTheSignOutIsOnItsWay()
{
    AppWindow app(_hookRuns);
    Navigator *navigator = app.navigator;
    await(AuthService::_storeSession(token(now() + 5, now(), QStringLiteral("s-slow")),
                                     QStringLiteral("refresh-1"), true));
    _service->override("POST", kRefreshPath, Reply{.status = 401});
    _service->override("POST", kLogoutPath, Reply{.status = 200, .delay = 1h}); // never answered here
    AuthService::timeout = 300ms;

    // Set after the session and both overrides, so the first tick already meets the refused
    // refresh and the slow sign-out.
    AuthService::setSessionWatchInterval(20ms);

    QTRY_VERIFY(navigator->top() && qobject_cast<LoginScreen *>(navigator->top()->content()));
    // The sign-in screen is the only route left; the page that AppWindow opened is gone.
    QCOMPARE(navigator->routes().size(), 1);
    QTRY_COMPARE(testing::signOutsOf(*_service, QStringLiteral("s-slow")).size(), 1);
    QTest::qWait(100); // several watch intervals
    // The same count as before the wait: the ticks in between found no session to end.
    QCOMPARE(testing::signOutsOf(*_service, QStringLiteral("s-slow")).size(), 1);
    QCOMPARE(_hookRuns, 1);
}

void AuthTest::sessionEvents()
{
    QStringList events;
    // The context object of the connections. Declared after the list, it is destroyed first, which
    // cuts the connections before the list they write to is gone. Session outlives this test, so
    // without it later signals would reach a dead list.
    QObject watcher;
    Session &session = Session::instance();
    connect(&session, &Session::signedIn, &watcher, [&events] { events << QStringLiteral("in"); });
    connect(&session, &Session::signedOut, &watcher, [&events] { events << QStringLiteral("out"); });
    connect(&session, &Session::expired, &watcher, [&events] { events << QStringLiteral("expired"); });
    // A count other than 0, so the reset at sign-out can be seen.
    NotificationService::unreadCount().setValue(4);

    // A sign-in, then a refresh of the same session.
    await(AuthService::_storeSession(token(now() + 5), QStringLiteral("refresh-1"), true));
    _service->override("POST", kRefreshPath, refreshed(token(now() + 900)));
    QVERIFY(await(AuthService::getValidToken()));
    // Still a single "in": renewing the tokens of a session is not a new sign-in to its listeners.
    QCOMPARE(events, QStringList{"in"});
    QVERIFY(session.isSignedIn());

    await(AuthService::logout());
    // "out" without "expired", because the user ended this session.
    QCOMPARE(events, (QStringList{"in", "out"}));
    QCOMPARE(NotificationService::unreadCount().value(), 0); // the count was the last user's

    // A remembered session found at start-up.
    _platform->secureStore->items = {{AuthService::kAccessTokenItem, token(now() + 5)},
                                     {AuthService::kRefreshTokenItem, QStringLiteral("refresh-9")}};
    // Loading the stored pair is what announces the session, so listeners need no separate path
    // for the start of the app.
    QVERIFY(await(AuthService::getToken()));
    QCOMPARE(events, (QStringList{"in", "out", "in"}));

    // It ends by itself, three callers failing together: one sign-out, one expiry.
    _service->override("POST", kRefreshPath, Reply{.status = 401, .delay = 50ms});
    QCOMPARE(callTogether(3), QList<Token>(3));
    // The order matters: "out" comes before "expired", so listeners have dropped the user's data
    // by the time the expiry is told.
    QCOMPARE(events, (QStringList{"in", "out", "in", "out", "expired"}));
    QCOMPARE(_hookRuns, 1);
    QVERIFY(!session.isSignedIn());
}

// "Sign out this device" elsewhere: the service refuses this session's token from then on. The next poll
// gets a 401, the refresh it leads to is refused as well, and the session ends there: the sign-in screen
// with the expiry notice, and no further call.
void AuthTest::sessionEndedAtTheServiceEndsOnTheNextPoll()
{
    AppWindow app(_hookRuns);
    testing::signIn(*_service);
    const QString ours = AuthService::currentSessionId().value_or(QString());
    const QString access = await(AuthService::getToken()).value_or(QString());
    QVERIFY(!ours.isEmpty());
    // Each poll asks for the unread count with the session's token, which makes it the first to
    // notice a refusal.
    Poller poller(50ms, [] { return NotificationService::refreshUnreadCount(); });
    poller.start();
    // Waits for a poll that still succeeds, so the refusal below can be put down to the ended
    // session.
    QTRY_VERIFY(sentWith(access, kUnreadPath));
    QVERIFY(Session::instance().isSignedIn());

    // Between two polls, another device of the account ends this session at the service.
    poller.stop();
    // stop() does not take back a poll that is already under way. Waiting for it keeps a late
    // request out of the log cleared below.
    QTRY_VERIFY(!poller.isLoading());
    standin::AuthData &auth = _service->data().auth;
    const standin::IssuedTokens other =
        auth.signIn(*auth.accountByLogin(QStringLiteral("demo")), QStringLiteral("another device"));
    // Names the app's session in the path but carries the other session's token, as the request of
    // another device would.
    const ApiRequest revoke =
        ApiRequest::remove({QStringLiteral("user"), QStringLiteral("me"), QStringLiteral("sessions"), ours})
            .bearer(other.accessToken);
    QCOMPARE(await(ApiClient::account().send(revoke)).status, 200);
    // The exact counts below must cover just what happens after the session was ended.
    _service->clearRequests();
    poller.start();

    QTRY_COMPARE(_hookRuns, 1);
    QTRY_VERIFY(app.navigator->top() && qobject_cast<LoginScreen *>(app.navigator->top()->content()));
    QCOMPARE(app.snackBars->current()->text(), QStringLiteral("Your session expired. Please sign in again."));
    QVERIFY(!await(AuthService::getToken()));
    QVERIFY(!Session::instance().isSignedIn());
    QTest::qWait(250);                                      // five poll intervals
    // One and not five: the polls after the expiry send nothing, as there is no token left to
    // send.
    QCOMPARE(_service->requestsTo(kUnreadPath).size(), 1);  // the one refused call
    QCOMPARE(_service->requestsTo(kRefreshPath).size(), 1); // and its refused renewal
    QCOMPARE(_hookRuns, 1);
}

} // namespace talvix

// Supplies main() with an application object, which the widgets above need. The include that
// follows brings in the meta-object code, as the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(talvix::AuthTest)
#include "auth-test.moc"
