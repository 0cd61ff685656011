#include <QDateTime>
#include <QJsonObject>
#include <QTest>

#include "auth-tokens.h"
#include "core/errors.h"
#include "fixtures/await.h"
#include "fixtures/fakes.h"
#include "fixtures/service-fixture.h"
#include "fixtures/service.h"
#include "fixtures/test-run.h"
#include "services/account/auth.service.h"
#include "services/account/user.service.h"
#include "services/api-client.h"
#include "services/notifications/notification.service.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "state/poller.h"
#include "state/session.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;
using standin::StandIn;

namespace {
const QString kLoginPath = QStringLiteral("/api/3001/auth/login");

// Puts both tokens at the top level of the body. The default refresh token differs from the
// "refresh-1" that most tests store, so a renewed token can be told from the one it replaced.
Reply refreshed(const QString &access, const QString &refresh = QStringLiteral("refresh-2"))
{
    return Reply::json(
        QJsonObject{{QStringLiteral("access_token"), access}, {QStringLiteral("refresh_token"), refresh}});
}

// Ways a refresh can fail without the service turning the session down.
// refreshWithoutAnswerKeepsTheSession picks its setup by this value and uses the row's status
// number for the first one only.
enum class Unanswered
{
    status,      // the service answers with a status that is no refusal
    pastTimeout, // the service answers too late
    noReply,     // nothing listens
};

// Drops the value type, so calls with different results can share one return type in
// runAccountCall. A success of any kind becomes nullopt.
template <typename T> std::optional<ApiFailure> failureOf(const ApiResult<T> &result)
{
    return result ? std::nullopt : std::optional(result.failure());
}

// Runs one account call by name: its failure, none on success.
QCoro::Task<std::optional<ApiFailure>> runAccountCall(QString call)
{
    // Lives in the coroutine's frame, so it outlasts each co_await below. The call name is taken
    // by value for the same reason: the frame keeps its own copy while the request is pending.
    AuthService auth;
    const QString name = QStringLiteral("demo");
    const QString password = QStringLiteral("demo1234");
    const QString code = QStringLiteral("123456");
    // The names match the "call" column of accountCallsHaveADeadline_data.
    if (call == QLatin1String("login"))
        co_return failureOf(co_await auth.login(name, password, false));
    if (call == QLatin1String("verify"))
        co_return failureOf(co_await AuthService::verifyTwoFactor(code, code));
    if (call == QLatin1String("register"))
        co_return failureOf(co_await auth.registerAccount(name, name, password));
    if (call == QLatin1String("forgot"))
        co_return failureOf(co_await auth.forgotPassword(name));
    if (call == QLatin1String("otp"))
        co_return failureOf(co_await auth.verifyResetOtp(name, code));
    if (call == QLatin1String("reset"))
        co_return failureOf(co_await auth.resetPassword(code, password));
    if (call == QLatin1String("status"))
        co_return failureOf(co_await AuthService::twoFactorStatus());
    if (call == QLatin1String("setup"))
        co_return failureOf(co_await AuthService::setupTwoFactor());
    if (call == QLatin1String("enable"))
        co_return failureOf(co_await AuthService::enableTwoFactor(code, code));
    // Reached by "disable" and by any name not matched above. A misspelt name would therefore send
    // the wrong request, which the caller notices because it counts the requests to the row's own
    // path.
    co_return failureOf(co_await AuthService::disableTwoFactor(password));
}
} // namespace

// QObject has to stay the first base class, as moc requires. Qt Test runs the private slots in the
// order they are declared, calls initTestCase() once, and calls init() before each test and each
// data row.
class AuthTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void getValidToken_data();
    void getValidToken();
    void concurrentCallersShareOneRefresh();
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
    void sessionEvents();

private:
    // Counts runs of the session-expired hook since init(), which tells an expiry from a plain
    // sign-out.
    int _hookRuns = 0;
};

void AuthTest::initTestCase()
{
    AuthService::setSessionWatchInterval(1h); // tests that need the watch shorten it
}

// The order matters. The old hook goes first, so the sign-out cannot count as an expiry. The
// sign-out comes before the request log and the stores are cleared, so what it leaves there is
// wiped as well. The counting hook is attached last, on a count of zero. If the sign-out fails, Qt
// Test skips the test function.
void AuthTest::init()
{
    AuthService::setOnSessionExpired({});
    QVERIFY(signOut());
    AuthService::setSessionWatchInterval(1h);
    // Some tests cut this to 100 ms or 300 ms; without the reset, later tests would inherit the
    // short limit.
    AuthService::timeout = 30s;
    // Undoes reachNobody(), which the "no reply" row of refreshWithoutAnswerKeepsTheSession leaves
    // in force.
    reachStandIn();
    _service.clearOverrides();
    _service.clearRequests();
    _platform.secureStore->items.clear();
    _platform.secureStore->available = true;
    _platform.preferences->values.clear();
    _hookRuns = 0;
    AuthService::setOnSessionExpired([this] { ++_hookRuns; });
}

// Each row gives the state of the stored token and the refresh reply, then the expected outcome.
// The rows at 40 s and 30 s bracket the renewal limit: with 40 s left the token is handed out as
// it is, with 30 s left it is renewed first.
void AuthTest::getValidToken_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<qint64>("expiresIn"); // seconds from now; kNoClaim leaves `exp` out
    QTest::addColumn<int>("refreshStatus");
    QTest::addColumn<bool>("givesFreshToken");
    QTest::addColumn<int>("refreshRequests");
    QTest::addColumn<int>("hookRuns");
    QTest::addColumn<QByteArray>("refreshBody"); // empty: the fresh tokens

    QTest::newRow("no token") << false << qint64(600) << 200 << false << 0 << 0 << QByteArray();
    QTest::newRow("40 s left: as is") << true << qint64(40) << 200 << false << 0 << 0 << QByteArray();
    QTest::newRow("30 s left: refreshed") << true << qint64(30) << 200 << true << 1 << 0 << QByteArray();
    QTest::newRow("no exp: refreshed") << true << kNoClaim << 200 << true << 1 << 0 << QByteArray();
    // A 401 is the service's refusal and ends the session, while the 503 in the next row says
    // nothing about the session and leaves it in place.
    QTest::newRow("refresh refused: session ends")
        << true << qint64(10) << 401 << false << 1 << 1 << QByteArray();
    QTest::newRow("refresh 503: session kept")
        << true << qint64(10) << 503 << false << 1 << 0 << QByteArray();
    // The token ran out 5 s ago, yet it can still be renewed, and a 201 counts as acceptance just
    // like a 200.
    QTest::newRow("refresh 201 accepted") << true << qint64(-5) << 201 << true << 1 << 0 << QByteArray();
    // An accepted reply that reads but holds no token is the service's answer; one that cannot be read was
    // spoilt on the way.
    QTest::newRow("accepted without a token: session ends")
        << true << qint64(10) << 200 << false << 1 << 1 << QByteArray(R"({"data":{"ok":true}})");
    QTest::newRow("accepted, cut JSON: session kept")
        << true << qint64(10) << 200 << false << 1 << 0 << QByteArray(R"({"data":{"access_tok)");
    QTest::newRow("accepted, no JSON: session kept")
        << true << qint64(10) << 200 << false << 1 << 0 << QByteArray("<html>gateway</html>");
}

void AuthTest::getValidToken()
{
    QFETCH(bool, signedIn);
    QFETCH(qint64, expiresIn);
    QFETCH(int, refreshStatus);
    QFETCH(bool, givesFreshToken);
    QFETCH(int, refreshRequests);
    QFETCH(int, hookRuns);
    QFETCH(QByteArray, refreshBody);

    // kNoClaim is passed on unchanged; adding it to the current time would turn the marker into an
    // ordinary expiry.
    const QString old = token(expiresIn == kNoClaim ? kNoClaim : now() + expiresIn);
    const QString fresh = token(now() + 900, now(), QStringLiteral("s-2"));
    if (signedIn)
        await(AuthService::storeSession(old, QStringLiteral("refresh-1"), false));
    // The reply is built when the request arrives. It starts as a full set of fresh tokens, and
    // the row then changes its status and, if given, its body. The 401 and 503 rows thus still
    // carry good tokens, so the status alone must make the refresh fail.
    _service.override("POST", kRefreshPath, [&](const RecordedRequest &) {
        Reply reply = refreshed(fresh);
        reply.status = refreshStatus;
        if (!refreshBody.isEmpty())
            reply.body = refreshBody;
        return reply;
    });

    const Token got = await(AuthService::getValidToken());

    QCOMPARE(_service.requestsTo(kRefreshPath).size(), refreshRequests);
    // The request names the field refreshToken, while the reply spells it refresh_token. The value
    // must be the one stored above.
    if (refreshRequests)
        QCOMPARE(_service.requestsTo(kRefreshPath).first().body[QStringLiteral("refreshToken")].toString(),
                 QStringLiteral("refresh-1"));
    QCOMPARE(_hookRuns, hookRuns);
    // Three outcomes are possible: the fresh token after a good refresh, the old token if no
    // refresh was needed, and none otherwise. With 40 s left, for example, givesFreshToken is
    // false and no request is made, so the old token is expected.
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

// With 5 s left the token is below the renewal limit, so each of the five callers needs a refresh.
// They must share one request and all get its token. Separate requests would send the same refresh
// token several times.
void AuthTest::concurrentCallersShareOneRefresh()
{
    await(AuthService::storeSession(token(now() + 5), QStringLiteral("refresh-1"), false));
    const QString fresh = token(now() + 900);
    _service.override("POST", kRefreshPath, refreshed(fresh));

    QCOMPARE(callTogether(5), QList<Token>(5, fresh));

    QCOMPARE(_service.requestsTo(kRefreshPath).size(), 1);
}

void AuthTest::refreshAnsweringAfterLogoutIsDropped()
{
    // Remembered on purpose: if the late reply were still applied, its tokens would show up in the
    // secure store.
    await(AuthService::storeSession(token(now() + 5), QStringLiteral("refresh-1"), true));
    Reply late = refreshed(token(now() + 900));
    // Holds the reply back long enough for the logout below to come first.
    late.delay = 200ms;
    _service.override("POST", kRefreshPath, late);

    // A QCoro task starts when it is called, not when it is awaited, so this refresh is already
    // under way when logout runs.
    QCoro::Task<Token> caller = AuthService::getValidToken();
    await(AuthService::logout());

    // The reply held a usable token, but it belongs to a session that has ended, so the waiting
    // caller gets none.
    QVERIFY(!await(std::move(caller)));
    QVERIFY(!await(AuthService::getToken()));
    QVERIFY(_platform.secureStore->items.isEmpty());
    QCOMPARE(_hookRuns, 0); // signing out is not an expiry
}

void AuthTest::newSessionDoesNotJoinAnOldRefresh()
{
    await(AuthService::storeSession(token(now() + 5), QStringLiteral("refresh-old"), true));
    Reply late = refreshed(token(now() + 900));
    // Keeps the old refresh open while the next session signs in and renews its own token.
    late.delay = 300ms;
    _service.override("POST", kRefreshPath, late);
    QCoro::Task<Token> oldCaller = AuthService::getValidToken();
    await(AuthService::logout());

    // A new sign-in whose token is already near its end refreshes on its own, and keeps its session.
    await(AuthService::storeSession(token(now() + 5), QStringLiteral("refresh-new"), true));
    // Answers without delay, so the new session can finish its refresh while the old one is still
    // held back. If it joined the old refresh instead, it would get the outcome of a session that
    // is gone.
    _service.override("POST", kRefreshPath, refreshed(token(now() + 900)));
    QVERIFY(await(AuthService::getValidToken()));
    QVERIFY(await(AuthService::getToken()));
    // Awaited last, so the old reply has been dealt with before the hook count is checked. The
    // task is moved because it cannot be copied.
    QVERIFY(!await(std::move(oldCaller)));
    QCOMPARE(_hookRuns, 0);
    // The last refresh request carries the new session's token, which shows that the new session
    // sent a request of its own.
    QCOMPARE(_service.requestsTo(kRefreshPath).last().body.toObject().value("refreshToken").toString(),
             QStringLiteral("refresh-new"));
}

void AuthTest::watchEndsALapsedRememberedSession()
{
    // A remembered session whose refresh fails: the start-up check gives false without ending it, and the
    // watch ends it at its next tick.
    _platform.secureStore->items = {{AuthService::kAccessTokenItem, token(now() - 60)},
                                    {AuthService::kRefreshTokenItem, QStringLiteral("refresh-1")}};
    _service.override("POST", kRefreshPath, Reply{.status = 401});
    AuthService::setSessionWatchInterval(50ms);

    QVERIFY(!await(AuthService::isLoggedIn()));
    // The hook count and the stored items stay as they were until the watch ticks, so no wait may
    // be added between the call above and these two checks.
    QCOMPARE(_hookRuns, 0);
    QVERIFY(!_platform.secureStore->items.isEmpty());

    // Runs the event loop until the count matches, which gives the watch's timer the chance to
    // fire.
    QTRY_COMPARE(_hookRuns, 1);
    QVERIFY(_platform.secureStore->items.isEmpty());
}

void AuthTest::refreshWithoutNewRefreshTokenEndsTheNextExpiry()
{
    // The watch's own tick ends the session here, without any request: a token without a session id
    // sends no sign-out, and an empty refresh token sends no refresh.
    await(AuthService::storeSession(token(now() + 5, now(), {}), QStringLiteral("refresh-only"), true));
    // With 10 s left this token is below the renewal limit from the start, so the watch finds it
    // due at its first tick.
    const QString shortLived = token(now() + 10, now(), {});
    // Built by hand because refreshed() always adds a refresh token, and this reply must have
    // none.
    _service.override("POST", kRefreshPath,
                      Reply::json(QJsonObject{{QStringLiteral("access_token"), shortLived}}));

    QCOMPARE(await(AuthService::getValidToken()), shortLived);
    // The used refresh token must not be kept when the reply brings no new one. The lookup gives
    // an empty string both for an empty item and for a missing one, so either form passes.
    QCOMPARE(_platform.secureStore->items.value(AuthService::kRefreshTokenItem), QString());

    // Shortened only now, so no tick races the refresh above.
    AuthService::setSessionWatchInterval(50ms);
    QTRY_COMPARE(_hookRuns, 1);
    // Counted by token: a refresh the previous test's watch left in flight may still land in the log.
    const auto ours = [this] {
        // One copy of the log serves both iterators, so they belong to the same list even if
        // requests arrive meanwhile.
        const auto log = _service.requests();
        return std::count_if(log.cbegin(), log.cend(), [](const auto &r) {
            return r.body.toObject().value("refreshToken").toString() == QStringLiteral("refresh-only");
        });
    };
    // The one request is the refresh made by getValidToken() above; the watch's tick added none.
    QCOMPARE(ours(), 1);
    QVERIFY(!sentWith(_service, shortLived, kLogoutPath));
    QVERIFY(!await(AuthService::getToken()));
    QTest::qWait(150); // the stopped watch stays quiet
    QCOMPARE(_hookRuns, 1);
}

// Progress is the time left divided by the token's whole life, exp minus iat. Half way, that is
// 300 s left of 300 + 300, or 0.5. All rows are built before the first one runs, so the times are
// slightly old by the time they are checked.
void AuthTest::sessionWindow_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<qint64>("remaining"); // -1: none
    QTest::addColumn<double>("progress");  // -1: none

    QTest::newRow("fresh") << token(now() + 900, now()) << qint64(900) << 1.0;
    QTest::newRow("half way") << token(now() + 300, now() - 300) << qint64(300) << 0.5;
    // Without iat the life is taken as 300 s and the share is capped at 1: 600 / 300 gives 1.0,
    // while 150 / 300 in the next row gives 0.5.
    QTest::newRow("no iat: last 300 s") << token(now() + 600) << qint64(600) << 1.0;
    QTest::newRow("no iat, 150 s left") << token(now() + 150) << qint64(150) << 0.5;
    // Both values stop at zero and do not go negative, although the token ran out 10 s ago.
    QTest::newRow("expired") << token(now() - 10, now() - 900) << qint64(0) << 0.0;
    QTest::newRow("no exp") << token(kNoClaim, now()) << qint64(-1) << -1.0;
    // An expiry of zero counts as no expiry at all, not as a token that ran out long ago.
    QTest::newRow("exp 0") << token(0, now()) << qint64(-1) << -1.0;
    // 1e300 is a valid JSON number but does not fit a 64-bit integer, so it has to be treated as
    // no expiry before any conversion.
    QTest::newRow("exp beyond integers")
        << standin::Jwt::sign(QJsonObject{{QStringLiteral("exp"), 1e300}}) << qint64(-1) << -1.0;
    QTest::newRow("not a JWT") << QStringLiteral("opaque-token") << qint64(-1) << -1.0;
}

void AuthTest::sessionWindow()
{
    QFETCH(QString, access);
    QFETCH(qint64, remaining);
    QFETCH(double, progress);

    await(AuthService::storeSession(access, {}, false));

    const auto left = AuthService::sessionRemaining();
    const auto share = AuthService::sessionProgress();
    // A negative value in the row means that neither figure may exist; they are present or absent
    // together.
    if (remaining < 0) {
        QVERIFY(!left);
        QVERIFY(!share);
        return;
    }
    QVERIFY(left && share);
    // Allows for the clock moving on between building the row and reading it. One second on a 300
    // s life shifts the share by about 0.003, well inside the 0.01 allowed below.
    QVERIFY(qAbs(left->count() - remaining) <= 1);
    QVERIFY2(qAbs(*share - progress) < 0.01, qPrintable(QString::number(*share)));
}

// The session id inside the access token decides whether the service is told of the sign-out.
// Without one there is nothing to name, so no request goes out.
void AuthTest::logoutNamesTheSession_data()
{
    QTest::addColumn<QString>("session");
    QTest::newRow("with session_state") << QStringLiteral("s-42");
    QTest::newRow("without session_state: no request") << QString();
}

void AuthTest::logoutNamesTheSession()
{
    QFETCH(QString, session);
    const QString access = token(now() + 900, now(), session);
    await(AuthService::storeSession(access, QStringLiteral("refresh-1"), true));
    // Leaves only what logout itself sends in the log.
    _service.clearRequests();

    await(AuthService::logout());

    // The local session is gone at once; the service hears of it in the background.
    QVERIFY(!await(AuthService::getToken()));
    if (session.isEmpty()) {
        QVERIFY(!sentWith(_service, access, kLogoutPath));
    } else {
        // Waits, because the sign-out request may be recorded only after logout has returned.
        QTRY_COMPARE(testing::signOutsOf(_service, session).size(), 1);
        // The request still carries the token of the ended session, although the local copy is
        // already gone.
        QCOMPARE(testing::signOutsOf(_service, session).first().header("Authorization"),
                 "Bearer " + access.toUtf8());
    }
    QVERIFY(_platform.secureStore->items.isEmpty());
    QVERIFY(!AuthService::currentSessionId());
    QVERIFY(!await(AuthService::persistCurrentSession())); // nothing left to remember
    QVERIFY(_platform.secureStore->items.isEmpty());
}

void AuthTest::secureStoreRoundTrip()
{
    // With 5 s left, getToken() still returns this token but getValidToken() has to renew it. The
    // second part of the test relies on that difference.
    const QString access = token(now() + 5, now(), QStringLiteral("s-7"));
    await(AuthService::storeSession(access, QStringLiteral("refresh-1"), true));
    // A copy, taken before logout empties the store, so the items can be put back as the next run
    // would find them.
    const auto remembered = _platform.secureStore->items;
    QCOMPARE(remembered.value(AuthService::kAccessTokenItem), access);
    QCOMPARE(remembered.value(AuthService::kRefreshTokenItem), QStringLiteral("refresh-1"));
    // The tokens must not be written to the ordinary preferences as well.
    QVERIFY(_platform.preferences->values.isEmpty());

    // Next run: the same items are found and the session is remembered again after its refresh.
    await(AuthService::logout());
    _platform.secureStore->items = remembered;
    const QString fresh = token(now() + 900);
    _service.override("POST", kRefreshPath, refreshed(fresh, QStringLiteral("refresh-2")));

    // Read before getValidToken(), since getToken() hands out the stored token without renewing
    // it. After the refresh the old token could no longer be seen.
    QCOMPARE(await(AuthService::getToken()), access);
    QCOMPARE(AuthService::currentSessionId(), QStringLiteral("s-7"));
    QCOMPARE(await(AuthService::getValidToken()), fresh);
    // A session found in the store stays a remembered one, so its renewed tokens replace the
    // stored pair.
    QCOMPARE(_platform.secureStore->items.value(AuthService::kAccessTokenItem), fresh);
    QCOMPARE(_platform.secureStore->items.value(AuthService::kRefreshTokenItem), QStringLiteral("refresh-2"));

    // Not remembered: nothing stays behind, until the session is made to last.
    await(AuthService::storeSession(access, QStringLiteral("refresh-1"), false));
    // Storing a session that is not remembered also removes the items of the remembered one before
    // it. persistCurrentSession() then writes the current pair from memory.
    QVERIFY(_platform.secureStore->items.isEmpty());
    QVERIFY(await(AuthService::persistCurrentSession()));
    QCOMPARE(_platform.secureStore->items.value(AuthService::kAccessTokenItem), access);
    QCOMPARE(_platform.secureStore->items.value(AuthService::kRefreshTokenItem), QStringLiteral("refresh-1"));
}

void AuthTest::sessionWithoutSecretService()
{
    // Stands for a desktop without a usable secret store. The session then lives in memory only:
    // it must not fall back to the preferences, and a later attempt to persist it reports false.
    _platform.secureStore->available = false;
    const QString access = token(now() + 900);

    await(AuthService::storeSession(access, QStringLiteral("refresh-1"), true));

    QCOMPARE(await(AuthService::getValidToken()), access); // this run only
    QVERIFY(_platform.secureStore->items.isEmpty());
    QVERIFY(_platform.preferences->values.isEmpty());
    QVERIFY(!await(AuthService::persistCurrentSession()));
}

void AuthTest::legacyPreferenceKeysMoveToTheSecureStore()
{
    const QString access = token(now() + 900);
    // Older key names in the preferences. init() has emptied the secure store, so this is the only
    // place where the session can be found.
    _platform.preferences->setValue(QStringLiteral("access_token"), access);
    _platform.preferences->setValue(QStringLiteral("refresh_token"), QStringLiteral("refresh-1"));

    // This first read performs the move: it returns the token, writes both tokens to the secure
    // store and removes both from the preferences.
    QCOMPARE(await(AuthService::getToken()), access);

    QCOMPARE(_platform.secureStore->items.value(AuthService::kAccessTokenItem), access);
    QCOMPARE(_platform.secureStore->items.value(AuthService::kRefreshTokenItem), QStringLiteral("refresh-1"));
    QVERIFY(!_platform.preferences->values.contains(QStringLiteral("access_token")));
    QVERIFY(!_platform.preferences->values.contains(QStringLiteral("refresh_token")));
}

void AuthTest::login_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // True for an accepted reply that lacks what the sign-in needs, which is expected to fail as
    // wrongShape.
    QTest::addColumn<bool>("throws");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("twoFactor");
    QTest::addColumn<QString>("message");

    const QString access = token(now() + 900);
    // Kept without braces so that the same text fits both under "data" and at the top level, the
    // two shapes a sign-in reply may have.
    const QByteArray tokens = "\"access_token\":\"" + access.toUtf8() + "\",\"refresh_token\":\"r\"";
    QTest::newRow("200 in data") << 200 << "{\"data\":{" + tokens + "}}" << false << true << false
                                 << QString();
    QTest::newRow("201 at top level") << 201 << "{" + tokens + "}" << false << true << false << QString();
    QTest::newRow("second factor") << 200
                                   << QByteArray(R"({"data":{"requiresTwoFactor":true,"tempToken":"t-1"}})")
                                   << false << true << true << QString();
    QTest::newRow("second factor without temp token")
        << 200 << QByteArray(R"({"data":{"requiresTwoFactor":true}})") << true << false << false << QString();
    // For a 401 the service's own message is replaced by a fixed text. For a 429 that message is
    // shown, and the fixed text steps in only when it is empty.
    QTest::newRow("401") << 401 << QByteArray(R"({"message":"Bad credentials"})") << false << false << false
                         << QStringLiteral("Invalid email or password.");
    QTest::newRow("429 with message") << 429 << QByteArray(R"({"message":"Slow down for 60 s"})") << false
                                      << false << false << QStringLiteral("Slow down for 60 s");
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
    _service.override("POST", kLoginPath, Reply{status, body});

    AuthService auth;
    const ApiResult<LoginResult> result =
        await(auth.login(QStringLiteral("demo"), QStringLiteral("x"), true));

    if (throws) {
        QVERIFY(result.failedWith(ApiFailureKind::wrongShape));
        QCOMPARE(result.error(), QStringLiteral("Unexpected response. Please try again."));
    } else {
        // A success has no error, which reads here as the empty message of its row.
        QCOMPARE(result.error().value_or(QString()), message);
    }
    QCOMPARE(result.ok(), success);
    // The ok() test comes first because the result holds a value to look into only on success.
    QCOMPARE(result.ok() && result->tempToken.has_value(), twoFactor);
    // A reply asking for the second factor is a success, but there is no session yet, so nothing
    // may be stored. A finished sign-in leaves two items, the access and the refresh token,
    // because it was made with remember set to true.
    const bool stored = success && !twoFactor;
    QCOMPARE(await(AuthService::getToken()).has_value(), stored);
    QCOMPARE(_platform.secureStore->items.size(), stored ? 2 : 0);
}

void AuthTest::loginSendsWhatWasTyped()
{
    AuthService auth;
    const ApiResult<LoginResult> result =
        await(auth.login(QStringLiteral("demo@talvix.app"), QStringLiteral("demo1234"), false));
    QVERIFY(result);

    const RecordedRequest sent = _service.requestsTo(kLoginPath).first();
    QCOMPARE(sent.header("User-Agent"), QByteArray("Talvix/1.0 (X11; Linux)"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.body[QStringLiteral("username")].toString(), QStringLiteral("demo@talvix.app"));
    QCOMPARE(sent.body[QStringLiteral("password")].toString(), QStringLiteral("demo1234"));
    // Compared as a JSON value, so the field has to be there as a boolean. toBool() would also
    // give false for a missing field.
    QCOMPARE(sent.body[QStringLiteral("rememberMe")], QJsonValue(false));
    // A real token from the service: its session is named and its window is 15 minutes.
    QVERIFY(AuthService::currentSessionId());
    QVERIFY(qAbs(AuthService::sessionRemaining()->count() - 900) <= 1);
    QVERIFY(_platform.secureStore->items.isEmpty());
}

// The calls whose answer is "none" on success, else a text to show, and the reset-code and factor checks.
void AuthTest::accountCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // "-": none

    // Several messages in a list are shown one per line.
    QTest::newRow("register: list joined")
        << "register"
        << "/api/3001/auth/register" << 400 << QByteArray(R"({"message":["too short","taken"]})")
        << QStringLiteral("too short\ntaken");
    // Registration passes an empty message on as an empty error, which is not the same as "-", no
    // error. The "forgot" row below falls back to its own text for the same body.
    QTest::newRow("register: empty text kept")
        << "register"
        << "/api/3001/auth/register" << 409 << QByteArray(R"({"message":""})") << QString();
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
    // The status is a success, but an empty reset token would be useless in the next step, so it
    // counts as a wrong reply.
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
    // The message is a number, not text, so the fixed text is shown.
    QTest::newRow("disable: refused") << "disable"
                                      << "/api/3001/auth/2fa/disable" << 400 << QByteArray(R"({"message":7})")
                                      << QStringLiteral("Failed to disable 2FA.");
    // Only this check turns down a 201, which sign-in, registration and refresh accept. The body
    // holds an access token, so the status alone must decide.
    QTest::newRow("second factor: 201 is a refusal")
        << "verify"
        << "/api/3001/auth/2fa/verify" << 201 << QByteArray(R"({"data":{"access_token":"a"}})")
        << QStringLiteral("off");
    QTest::newRow("status: on at top level")
        << "status"
        << "/api/3001/auth/2fa/status" << 200 << QByteArray(R"({"enabled":true})") << QStringLiteral("on");
    // Only a real JSON true switches the state on; the string "true" does not.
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
    // Puts a session in place for the second-factor calls, which act on a signed-in account.
    await(AuthService::storeSession(token(now() + 900), QStringLiteral("refresh-1"), false));
    // Reading the factor status is the one GET among the calls tested here.
    _service.override(call == QLatin1String("status") ? "GET" : "POST", path, Reply{status, body});

    AuthService auth;
    // Each branch reduces its call to one text: the error, or a marker such as "on" or "token
    // rt-1". It stays empty when a call succeeds with nothing to show, and the last line turns
    // that into "-".
    std::optional<QString> got;
    if (call == QLatin1String("register"))
        got = await(auth.registerAccount(QStringLiteral("neo"), QStringLiteral("neo@x.io"),
                                         QStringLiteral("pw")))
                  .error();
    else if (call == QLatin1String("forgot"))
        got = await(auth.forgotPassword(QStringLiteral("neo@x.io"))).error();
    else if (call == QLatin1String("reset"))
        got = await(auth.resetPassword(QStringLiteral("rt-1"), QStringLiteral("new password"))).error();
    else if (call == QLatin1String("disable"))
        got = await(AuthService::disableTwoFactor(QStringLiteral("pw"))).error();
    else if (call == QLatin1String("status"))
        got = await(AuthService::twoFactorStatus()).toOptional().value_or(false) ? QStringLiteral("on")
                                                                                 : QStringLiteral("off");
    else if (call == QLatin1String("verify"))
        got = await(AuthService::verifyTwoFactor(QStringLiteral("t-1"), QStringLiteral("123456"))).ok()
                  ? QStringLiteral("on")
                  : QStringLiteral("off");
    else {
        // Handles "otp". The "token " prefix keeps a returned reset token apart from an error
        // text.
        const ApiResult<QString> result =
            await(auth.verifyResetOtp(QStringLiteral("neo@x.io"), QStringLiteral("123456")));
        got = result ? QStringLiteral("token ") + *result : result.error();
    }

    QCOMPARE(got.value_or(QStringLiteral("-")), expected);
}

void AuthTest::accountCallsHaveADeadline_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");

    // Three wordings for the same failure, depending on the call. The rows fix which call uses
    // which.
    const QString server = QStringLiteral("Connection error. Check your server.");
    const QString again = QStringLiteral("Connection error. Please try again.");
    const QString brief = QStringLiteral("Connection error.");
    QTest::newRow("sign-in") << "login" << QByteArray("POST") << "/api/3001/auth/login" << server;
    QTest::newRow("second factor") << "verify" << QByteArray("POST") << "/api/3001/auth/2fa/verify" << again;
    QTest::newRow("registration") << "register" << QByteArray("POST") << "/api/3001/auth/register" << server;
    QTest::newRow("reset code") << "forgot" << QByteArray("POST") << "/api/3001/auth/forgot-password"
                                << server;
    QTest::newRow("code check") << "otp" << QByteArray("POST") << "/api/3001/auth/verify-otp" << server;
    QTest::newRow("new password") << "reset" << QByteArray("POST") << "/api/3001/auth/reset-password"
                                  << server;
    QTest::newRow("factor status") << "status" << QByteArray("GET") << "/api/3001/auth/2fa/status" << server;
    QTest::newRow("factor set-up") << "setup" << QByteArray("GET") << "/api/3001/auth/2fa/setup" << brief;
    QTest::newRow("factor on") << "enable" << QByteArray("POST") << "/api/3001/auth/2fa/enable" << brief;
    QTest::newRow("factor off") << "disable" << QByteArray("POST") << "/api/3001/auth/2fa/disable" << server;
}

// A service that never answers ends every account call without a reply, read as the screen's connection
// text.
void AuthTest::accountCallsHaveADeadline()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    await(AuthService::storeSession(token(now() + 900), QStringLiteral("refresh-1"), false));
    // The reply takes 5 s against a limit of 100 ms, so the deadline passes long before it comes.
    _service.override(method, path, Reply{.status = 200, .delay = 5s});
    AuthService::timeout = 100ms;

    const std::optional<ApiFailure> failure = await(runAccountCall(call));
    QVERIFY(failure);
    // Compared as integers so that a mismatch prints both numbers.
    QCOMPARE(int(failure->kind), int(ApiFailureKind::noReply));
    // QTEST compares with the row's "text" column directly, which is why that column is not
    // fetched above.
    QTEST(failure->text, "text");
    // Shows that the call went to the row's path and was not repeated after the deadline.
    QCOMPARE(_service.requestsTo(path).size(), 1);
}

void AuthTest::refreshWithoutAnswerKeepsTheSession_data()
{
    QTest::addColumn<Unanswered>("unanswered");
    QTest::addColumn<int>("status");

    // Server errors and a 429 say nothing about whether the session is still good, unlike the 401
    // in getValidToken_data. The last two rows involve no status, so theirs is 0 and goes unused.
    QTest::newRow("503") << Unanswered::status << 503;
    QTest::newRow("500") << Unanswered::status << 500;
    QTest::newRow("429") << Unanswered::status << 429;
    QTest::newRow("past the deadline") << Unanswered::pastTimeout << 0;
    QTest::newRow("no reply") << Unanswered::noReply << 0;
}

// Starting offline, or a blip of the service: the remembered session stays, and the next watch tick renews
// it once the service answers again.
void AuthTest::refreshWithoutAnswerKeepsTheSession()
{
    QFETCH(Unanswered, unanswered);
    QFETCH(int, status);
    // Already expired, so it cannot be used without a refresh and the failing reply is sure to
    // matter.
    const QString lapsed = token(now() - 60);
    _platform.secureStore->items = {{AuthService::kAccessTokenItem, lapsed},
                                    {AuthService::kRefreshTokenItem, QStringLiteral("refresh-1")}};
    // A copy to compare with later: the failed refreshes must leave the stored items exactly as
    // they were.
    const auto remembered = _platform.secureStore->items;
    if (unanswered == Unanswered::status)
        _service.override("POST", kRefreshPath, Reply::message(status, QStringLiteral("busy")));
    if (unanswered == Unanswered::pastTimeout) {
        Reply late = refreshed(token(now() + 900));
        late.delay = 5s;
        _service.override("POST", kRefreshPath, late);
        AuthService::timeout = 100ms;
    }
    if (unanswered == Unanswered::noReply)
        reachNobody();

    // The start-up check finds the user signed in: the window opens the home screen, as the tray shows the
    // session, and the session's calls say the service cannot be reached.
    QVERIFY(await(AuthService::isLoggedIn()));
    // Being signed in and having a usable token are separate here: the session counts, but no
    // token can be handed out until a refresh succeeds.
    QVERIFY(!await(AuthService::getValidToken()));
    QVERIFY(await(UserService().fetchMe()).failedWith(ApiFailureKind::noReply));

    QCOMPARE(_hookRuns, 0);
    // getToken() does not look at the expiry, so it still returns the lapsed token of the session
    // that was kept.
    QCOMPARE(await(AuthService::getToken()), lapsed);
    QCOMPARE(_platform.secureStore->items, remembered);
    QVERIFY(Session::instance().isSignedIn());

    int renewed = 0;
    // The context object of the connection. It is declared after the counter and so destroyed
    // before it, which ends the connection while the counter still exists.
    QObject watcher;
    connect(&Session::instance(), &Session::renewed, &watcher, [&renewed] { ++renewed; });
    const QString fresh = token(now() + 900);
    // The service is made to answer again before the watch is sped up, so the first quick tick
    // meets a good reply.
    reachStandIn();
    _service.override("POST", kRefreshPath, refreshed(fresh));
    AuthService::setSessionWatchInterval(50ms);
    QTRY_COMPARE(_platform.secureStore->items.value(AuthService::kAccessTokenItem), fresh);
    QCOMPARE(await(AuthService::getToken()), fresh);
    QCOMPARE(_hookRuns, 0);
    // The new token has 900 s left, so further ticks find nothing to renew and the signal comes
    // just once.
    QCOMPARE(renewed, 1); // what failed for want of it may load again
}

void AuthTest::signOutDoesNotWaitForTheService()
{
    const QString access = token(now() + 900, now(), QStringLiteral("s-slow"));
    await(AuthService::storeSession(access, QStringLiteral("refresh-1"), true));
    _service.override("POST", kLogoutPath, Reply{.status = 200, .delay = 1h}); // never answered here
    AuthService::timeout = 300ms;

    await(AuthService::logout());

    // The service's reply is an hour away, yet the token, the signed-in state and the stored items
    // are already gone when logout returns.
    QVERIFY(!await(AuthService::getToken()));
    QVERIFY(!Session::instance().isSignedIn());
    QVERIFY(_platform.secureStore->items.isEmpty());
    // Sent all the same, with the token of the session it ends.
    QTRY_COMPARE(testing::signOutsOf(_service, QStringLiteral("s-slow")).size(), 1);
    QVERIFY(sentWith(_service, access, kLogoutPath));
}

void AuthTest::sessionEvents()
{
    QStringList events;
    // Declared after the event list, so it is destroyed first and no later signal can write to a
    // list that is gone.
    QObject watcher;
    Session &session = Session::instance();
    connect(&session, &Session::signedIn, &watcher, [&events] { events << QStringLiteral("in"); });
    connect(&session, &Session::signedOut, &watcher, [&events] { events << QStringLiteral("out"); });
    connect(&session, &Session::expired, &watcher, [&events] { events << QStringLiteral("expired"); });
    // Any count above zero would do; it makes the reset at sign-out visible.
    NotificationService::unreadCount().setValue(4);

    // A sign-in, then a refresh of the same session.
    await(AuthService::storeSession(token(now() + 5), QStringLiteral("refresh-1"), true));
    _service.override("POST", kRefreshPath, refreshed(token(now() + 900)));
    QVERIFY(await(AuthService::getValidToken()));
    // One "in" for both steps: renewing the tokens of a running session is not a new sign-in.
    QCOMPARE(events, QStringList{"in"});
    QVERIFY(session.isSignedIn());

    await(AuthService::logout());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(events, (QStringList{"in", "out"}));
    QCOMPARE(NotificationService::unreadCount().value(), 0); // the count was the last user's

    // A remembered session found at start-up.
    _platform.secureStore->items = {{AuthService::kAccessTokenItem, token(now() + 5)},
                                    {AuthService::kRefreshTokenItem, QStringLiteral("refresh-9")}};
    // Reading the token loads the session from the store, and that alone raises the sign-in event.
    QVERIFY(await(AuthService::getToken()));
    QCOMPARE(events, (QStringList{"in", "out", "in"}));

    // It ends by itself, three callers failing together: one sign-out, one expiry.
    _service.override("POST", kRefreshPath, Reply{.status = 401, .delay = 50ms});
    // Three default-made tokens, so each caller must come back with none.
    QCOMPARE(callTogether(3), QList<Token>(3));
    // An expiry is reported as a sign-out followed by "expired", and only once although three
    // callers failed. A plain logout, as above, gives "out" alone.
    QCOMPARE(events, (QStringList{"in", "out", "in", "out", "expired"}));
    QCOMPARE(_hookRuns, 1);
    QVERIFY(!session.isSignedIn());
}

} // namespace talvix

// The name is qualified because the namespace is already closed. The moc file has to be included
// after the class because a class with Q_OBJECT is defined in this source file and not in a
// header.
TALVIX_TEST(talvix::AuthTest);
#include "auth-service-test.moc"
