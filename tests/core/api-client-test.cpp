#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "core/detach.h"
#include "core/errors.h"
#include "fixtures/await.h"
#include "fixtures/cut-reply-server.h"
#include "fixtures/fakes.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "jwt.h"
#include "services/account/auth.service.h"
#include "services/api-client.h"
#include "stand-in.h"
#include "state/api-config.h"

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;
using standin::StandIn;

namespace {
const QString kProbe = QStringLiteral("/api/3001/probe");
const ApiPath kProbePath{"probe"};
const QString kFallback = QStringLiteral("fallback");
const QString kRefreshPath = QStringLiteral("/api/3001/auth/refresh");

// An access token good for 15 more minutes by its own claims; the stand-in's probe decides what it takes.
QString token(const QString &name)
{
    // The jti claim keeps tokens apart: two made in the same second have the same expiry, and
    // without a name of their own "old" and "fresh" could be the same text.
    return standin::Jwt::sign(QJsonObject{{QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + 900},
                                          {QStringLiteral("jti"), name}});
}

QByteArray bearerOf(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

// The answer of a successful renewal. It brings a new refresh token along with the access token.
Reply renewedTo(const QString &access)
{
    return Reply::json(QJsonObject{{QStringLiteral("access_token"), access},
                                   {QStringLiteral("refresh_token"), QStringLiteral("refresh-2")}});
}

// The probe as a service that takes only `accepted` and refuses any other token with 401.
standin::Handler takesOnly(const QString &accepted)
{
    // The token is captured by value, because the handler runs later, when the argument is gone.
    return [accepted](const RecordedRequest &request) {
        // The whole header is compared, so a missing "Bearer " counts as a refusal too.
        if (request.header("Authorization") == bearerOf(accepted))
            return Reply::json(QStringLiteral("done"));
        return Reply::message(401, QStringLiteral("Token expired"));
    };
}

// What a reader gave, as compact JSON (a single value inside a list); "throws" when it threw JsonTypeError,
// "-" for missing.
template <typename Read> QString shown(Read read)
{
    // Only JsonTypeError is turned into text. Any other exception leaves this function and fails
    // the test, as a reader should not throw it.
    try {
        const JsonValue value = read();
        if (value.type() == JsonValue::Type::missing)
            return QStringLiteral("-");
        if (value.isList() || value.isObject())
            return value.toText();
        // The list is there for the quoting: a JSON document needs a list or an object at its top,
        // so the text abc comes out as ["abc"].
        if (value.isText())
            return QString::fromUtf8(
                QJsonDocument(QJsonArray{value.toString()}).toJson(QJsonDocument::Compact));
        // Numbers, booleans and null get the brackets by hand: 5 becomes [5], and null becomes
        // [null], which stays distinct from the "-" of a missing value.
        return '[' + value.toText() + ']';
    } catch (const JsonTypeError &) {
        return QStringLiteral("throws");
    }
}

// Any method not named here gives a GET, so a new row with another method needs a branch of its
// own.
ApiRequest requestFor(const QByteArray &method, const ApiPath &path)
{
    if (method == "POST")
        return ApiRequest::post(path);
    if (method == "PUT")
        return ApiRequest::put(path);
    if (method == "PATCH")
        return ApiRequest::patch(path);
    if (method == "DELETE")
        return ApiRequest::remove(path);
    return ApiRequest::get(path);
}

// How a request in authentication() gets its token: session leaves the request as it is made, none
// calls noAuth(), and token gives it a bearer token of its own.
enum class Auth
{
    session,
    none,
    token,
};

// A record of the probe's reply: `data` must be an object whose `id` is a number.
struct ProbeRecord
{
    qint64 id = 0;
    // A reader like this reports a wrong shape by throwing; the client turns that into a
    // wrongShape failure, as the rows with data of another type show.
    static ProbeRecord read(const JsonReader &json) { return {json.integer(QStringLiteral("id"))}; }
};

// The texts not given here keep their defaults, and resultOfEveryCall() expects those defaults for
// a call without a reply, an ended session and a wrong shape.
const CallTexts kProbeTexts{.what = QStringLiteral("Probe"), .refused = kFallback};
} // namespace

class ApiTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void statusesAndReaders_data();
    void statusesAndReaders();
    void messageRules_data();
    void messageRules();
    void logFormat_data();
    void logFormat();
    void authentication_data();
    void authentication();
    void keepSessionOnExpiry_data();
    void keepSessionOnExpiry();
    void refusedTokenIsRenewedAndTheCallRepeated_data();
    void refusedTokenIsRenewedAndTheCallRepeated();
    void refusalsTogetherShareOneRenewal();
    void refusedRenewalAfterA401_data();
    void refusedRenewalAfterA401();
    void renewalWithoutAnswerKeepsTheSession();
    void repeatRefusedAgainIsTheAnswer();
    void onlyTheSessionsOwnTokenIsRenewed_data();
    void onlyTheSessionsOwnTokenIsRenewed();
    void eachSegmentIsEncodedAlone_data();
    void eachSegmentIsEncodedAlone();
    void segmentThatNamesAnotherResourceIsNotSent_data();
    void segmentThatNamesAnotherResourceIsNotSent();
    void queryItems();
    void methodsBodiesAndHeaders_data();
    void methodsBodiesAndHeaders();
    void deadline();
    void noReplyThrowsNetworkError();
    void resultOfEveryCall_data();
    void resultOfEveryCall();
    void cutReplyWithoutLengthIsNoReply_data();
    void cutReplyWithoutLengthIsNoReply();
    void cutRenewalKeepsTheSession();

private:
    ApiReply probe(int status, const QByteArray &body);

    int _expiries = 0; // runs of the session-expired hook
};

void ApiTest::initTestCase()
{
    // The session is also checked on a timer. An hour between checks keeps the timer from adding
    // refreshes of its own to the requests counted here.
    AuthService::setSessionWatchInterval(1h);
}

void ApiTest::init()
{
    // Comes first, because the test before may have left the clients pointed at a closed port or
    // at a server that cuts its replies.
    reachStandIn();
    QVERIFY(signOut());
    // The counter is reset after the sign-out, and the requests are cleared last, so nothing done
    // here shows in the numbers of the test.
    _expiries = 0;
    // The hook is one for the whole process and a test may replace it, so it is set again each
    // time.
    AuthService::setOnSessionExpired([this] { ++_expiries; });
    _service.clearOverrides();
    _service.clearRequests();
}

// Sent without a token, so a 401 comes back as a plain reply; with the session's token it would
// set off a renewal.
ApiReply ApiTest::probe(int status, const QByteArray &body)
{
    _service.override("GET", kProbe, Reply{.status = status, .body = body});
    const ApiRequest request = ApiRequest::get(kProbePath).noAuth();
    return await(ApiClient::account().send(request));
}

void ApiTest::statusesAndReaders_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("dataOrBody");
    QTest::addColumn<QString>("dataObject");
    QTest::addColumn<QString>("dataList");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("bodyObject");

    // The readers do not fail softly: asked for a list or an object they do not find, they throw,
    // and this word stands for that in the rows.
    const QString t = QStringLiteral("throws");
    QTest::newRow("200, data object") << 200 << QByteArray(R"({"data":{"id":7}})") << true << R"({"id":7})"
                                      << R"({"id":7})"
                                      << R"({"id":7})" << t << R"({"id":7})"
                                      << R"({"data":{"id":7}})";
    // payload() takes an object only, so it throws for a list in data, while dataOrBody() gives
    // that list.
    QTest::newRow("201, data list") << 201 << QByteArray(R"({"data":[1,2]})") << true << "[1,2]"
                                    << "[1,2]" << t << "[1,2]" << t << R"({"data":[1,2]})";
    // Being in the 200s is not enough for ok(): a 204 is not ok, the 200 and 201 rows are. With no
    // body data() is missing rather than an error.
    QTest::newRow("204, no body") << 204 << QByteArray() << false << "-"
                                  << "-" << t << t << t << t;
    // A null in data is still a value to data(), but dataOrBody() and payload() pass over it and
    // read the whole body, as they do when data is missing.
    QTest::newRow("200, data null") << 200 << QByteArray(R"({"data":null,"id":3})") << true << "[null]"
                                    << R"({"data":null,"id":3})" << t << t << R"({"data":null,"id":3})"
                                    << R"({"data":null,"id":3})";
    QTest::newRow("200, data missing") << 200 << QByteArray(R"({"id":3})") << true << "-"
                                       << R"({"id":3})" << t << t << R"({"id":3})"
                                       << R"({"id":3})";
    // The number counts as data, so dataOrBody() gives 5. payload() does not go back to the body
    // for it and throws.
    QTest::newRow("200, data a number") << 200 << QByteArray(R"({"data":5})") << true << "[5]"
                                        << "[5]" << t << t << t << R"({"data":5})";
    // A list at the top has no data member. dataOrBody() gives the list itself, but dataList()
    // looks only under data and throws.
    QTest::newRow("200, top-level list") << 200 << QByteArray("[1]") << true << "-"
                                         << "[1]" << t << t << t << t;
    QTest::newRow("400") << 400 << QByteArray(R"({"message":"bad"})") << false << "-"
                         << R"({"message":"bad"})" << t << t << R"({"message":"bad"})"
                         << R"({"message":"bad"})";
    QTest::newRow("401") << 401 << QByteArray(R"({"message":"Unauthorized"})") << false << "-"
                         << R"({"message":"Unauthorized"})" << t << t << R"({"message":"Unauthorized"})"
                         << R"({"message":"Unauthorized"})";
    // The readers pay no heed to the status: data sent with a refusal is read as with a 200, so
    // callers have to look at ok() themselves.
    QTest::newRow("404, data kept") << 404 << QByteArray(R"({"data":{"id":1}})") << false << R"({"id":1})"
                                    << R"({"id":1})"
                                    << R"({"id":1})" << t << R"({"id":1})"
                                    << R"({"data":{"id":1}})";
    QTest::newRow("429") << 429 << QByteArray(R"({"message":"slow down"})") << false << "-"
                         << R"({"message":"slow down"})" << t << t << R"({"message":"slow down"})"
                         << R"({"message":"slow down"})";
    // A body that is no JSON reads as missing through data() and dataOrBody(); the readers of a
    // list or an object throw.
    QTest::newRow("500, not JSON") << 500 << QByteArray("<html>Bad Gateway</html>") << false << "-"
                                   << "-" << t << t << t << t;
}

void ApiTest::statusesAndReaders()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const ApiReply reply = probe(status, body);

    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body, body);
    // False for the 401 row too: the call carried no session, so its refusal says nothing of one.
    QVERIFY(!reply.signedOut);
    QTEST(reply.ok(), "ok");
    // The reader is passed as a lambda so that it runs inside the try block of shown(); called
    // here directly, it would throw past it.
    QTEST(shown([&] { return reply.data(); }), "data");
    QTEST(shown([&] { return reply.dataOrBody(); }), "dataOrBody");
    // A reader of an object, when it reads at all, reads the value it is named for.
    QTEST(shown([&] { return reply.dataObject(), reply.data(); }), "dataObject");
    QTEST(shown([&] { return reply.dataList(); }), "dataList");
    // The comma runs payload() first for its check alone, which throws on a wrong shape. Its
    // result is dropped, and the text compared comes from dataOrBody().
    QTEST(shown([&] { return reply.payload(), reply.dataOrBody(); }), "payload");
    QTEST(shown([&] { return reply.bodyObject(), reply.json(); }), "bodyObject");
}

void ApiTest::messageRules_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");         // empty text kept
    QTest::addColumn<QString>("nonEmptyMessage"); // empty text falls back
    QTest::addColumn<QString>("messageText");     // "-": none

    QTest::newRow("text") << QByteArray(R"({"message":"Insufficient balance"})")
                          << QStringLiteral("Insufficient balance") << QStringLiteral("Insufficient balance")
                          << QStringLiteral("Insufficient balance");
    // The entries are joined with line breaks, and the number 3 is written out as text.
    // messageText() gives a message only when it is a single text, so here it has none.
    QTest::newRow("list") << QByteArray(R"({"message":["amount too small","address invalid",3]})")
                          << QStringLiteral("amount too small\naddress invalid\n3")
                          << QStringLiteral("amount too small\naddress invalid\n3") << QStringLiteral("-");
    // The three readers part here: message() keeps the empty text, nonEmptyMessage() takes the
    // fallback, and messageText() has a text that is empty, which is not the same as none.
    QTest::newRow("empty text") << QByteArray(R"({"message":""})") << QString() << kFallback << QString();
    // A list without entries joins to an empty text, and nonEmptyMessage() keeps that, unlike the
    // empty text in the row above.
    QTest::newRow("empty list") << QByteArray(R"({"message":[]})") << QString() << QString()
                                << QStringLiteral("-");
    // A number by itself is no message, although a number inside a list is written out.
    QTest::newRow("number") << QByteArray(R"({"message":42})") << kFallback << kFallback
                            << QStringLiteral("-");
    QTest::newRow("object") << QByteArray(R"({"message":{"text":"x"}})") << kFallback << kFallback
                            << QStringLiteral("-");
    QTest::newRow("null") << QByteArray(R"({"message":null})") << kFallback << kFallback
                          << QStringLiteral("-");
    QTest::newRow("missing") << QByteArray(R"({"error":"x"})") << kFallback << kFallback
                             << QStringLiteral("-");
    // A list at the top has no message member; its text is not taken for one.
    QTest::newRow("top-level list") << QByteArray(R"(["x"])") << kFallback << kFallback
                                    << QStringLiteral("-");
    QTest::newRow("not JSON") << QByteArray("<html>Bad Gateway</html>") << kFallback << kFallback
                              << QStringLiteral("-");
    QTest::newRow("empty body") << QByteArray() << kFallback << kFallback << QStringLiteral("-");
}

void ApiTest::messageRules()
{
    QFETCH(QByteArray, body);

    const ApiReply reply = probe(400, body);

    QTEST(reply.message(kFallback), "message");
    QTEST(reply.nonEmptyMessage(kFallback), "nonEmptyMessage");
    // The dash stands for "no text", so that the empty text in the rows stays a result of its own.
    QTEST(reply.messageText().value_or(QStringLiteral("-")), "messageText");
}

void ApiTest::logFormat_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<LoggedBody>("logged");
    QTest::addColumn<QString>("line");

    // The body is logged byte for byte as it came, after the name of the call and the status.
    QTest::newRow("whole body") << 500 << QByteArray(R"({"message":"down","trace":"x"})") << LoggedBody::whole
                                << QStringLiteral(R"(❌ Probe failed: 500 {"message":"down","trace":"x"})");
    // With messageOnly the other members stay out of the log, here the token that the reply
    // carries.
    QTest::newRow("message only") << 401 << QByteArray(R"({"message":"Invalid token","token":"secret"})")
                                  << LoggedBody::messageOnly
                                  << QStringLiteral("❌ Probe failed: 401 Invalid token");
}

void ApiTest::logFormat()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(LoggedBody, logged);
    QFETCH(QString, line);
    const ApiReply reply = probe(status, body);

    // The expected message has to be announced before the call that logs it. The whole line must
    // match, and the test fails if the line does not come.
    QTest::ignoreMessage(QtWarningMsg, line.toUtf8().constData());
    reply.logRefused(QStringLiteral("Probe"), logged);

    QTest::ignoreMessage(QtWarningMsg, "❌ Probe error: no reply");
    logCallError(QStringLiteral("Probe"), NetworkError("no reply"));
}

void ApiTest::authentication_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<Auth>("auth");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("authorization"); // "session": the session's own token

    QTest::newRow("signed in") << true << Auth::session << true << QStringLiteral("session");
    // Without a session such a request does not leave the client; the reply is signed out with
    // status 0.
    QTest::newRow("signed out: nothing sent") << false << Auth::session << false << QString();
    QTest::newRow("no auth, signed in") << true << Auth::none << true << QString();
    QTest::newRow("no auth, signed out") << false << Auth::none << true << QString();
    // A token given with the request needs no session and goes out just as it is.
    QTest::newRow("given token, signed out") << false << Auth::token << true << QStringLiteral("Bearer t-1");
}

void ApiTest::authentication()
{
    QFETCH(bool, signedIn);
    QFETCH(Auth, auth);
    QFETCH(bool, sent);
    QFETCH(QString, authorization);
    if (signedIn)
        signIn();
    // Read before the call, so that the header can be compared with the token held when the
    // request was made.
    const std::optional<QString> token = await(AuthService::getToken());
    if (authorization == QLatin1String("session"))
        authorization = QStringLiteral("Bearer ") + token.value_or(QString());
    _service.override("GET", kProbe, Reply::json(QStringLiteral("seen")));
    ApiRequest request = ApiRequest::get(kProbePath);
    if (auth == Auth::none)
        request.noAuth();
    else if (auth == Auth::token)
        request.bearer(QStringLiteral("t-1"));

    const ApiReply reply = await(ApiClient::account().send(request));

    QCOMPARE(reply.signedOut, !sent);
    // Status 0 marks a call that was not sent, as no HTTP reply has that status.
    QCOMPARE(reply.status, sent ? 200 : 0);
    QCOMPARE(_service.requestsTo(kProbe).size(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(QString::fromUtf8(_service.requestsTo(kProbe).first().header("Authorization")),
                 authorization);
}

void ApiTest::keepSessionOnExpiry_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("ends the session") << false;
    QTest::newRow("keeps the session") << true;
}

// A token that needs a refresh the service refuses: the call is not sent, and only a request that does
// not ask to keep the session ends it.
void ApiTest::keepSessionOnExpiry()
{
    QFETCH(bool, keep);
    // A counter of the test's own, in place of the one that init() hooks up.
    int expiries = 0;
    AuthService::setOnSessionExpired([&expiries] { ++expiries; });
    // An expiry one second after the start of 1970 is long past, so the token needs a refresh
    // before the call can go out, without any 401 from the probe.
    const QString lapsed = standin::Jwt::sign(QJsonObject{{QStringLiteral("exp"), 1}});
    await(AuthService::storeSession(lapsed, QStringLiteral("refresh-1"), false));
    _service.override("POST", QStringLiteral("/api/3001/auth/refresh"), Reply{.status = 401});
    ApiRequest request = ApiRequest::get(kProbePath);
    if (keep)
        request.keepSessionOnExpiry();

    const ApiReply reply = await(ApiClient::account().send(request));

    QVERIFY(reply.signedOut);
    QVERIFY(_service.requestsTo(kProbe).isEmpty());
    QCOMPARE(expiries, keep ? 0 : 1);
    // With keepSessionOnExpiry() the lapsed token is still stored after the refusal; otherwise the
    // session and its token are gone.
    QCOMPARE(await(AuthService::getToken()).has_value(), keep);
    // The hook refers to the local counter, so it is taken off before the counter goes out of
    // scope.
    AuthService::setOnSessionExpired({});
}

void ApiTest::refusedTokenIsRenewedAndTheCallRepeated_data()
{
    QTest::addColumn<QByteArray>("method");
    for (const char *method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        QTest::newRow(method) << QByteArray(method);
}

// The service refuses the session's token before the token's own expiry (clock skew, a new signing key):
// a 401 means it did nothing, so the session is renewed and the call goes once more with the new token,
// whatever its method.
void ApiTest::refusedTokenIsRenewedAndTheCallRepeated()
{
    QFETCH(QByteArray, method);
    const QString old = token(QStringLiteral("old"));
    const QString fresh = token(QStringLiteral("fresh"));
    await(AuthService::storeSession(old, QStringLiteral("refresh-1"), false));
    // Taken after the session is stored, so only the call and its renewal lie between this value
    // and the check at the end.
    const quint64 session = AuthService::sessionEpoch();
    _service.override("POST", kRefreshPath, renewedTo(fresh));
    // The first sending, with the old token, gets a 401 and the second, with the fresh one, a 200.
    // A reply of 200 thus proves that the call was repeated.
    _service.override(method, kProbe, takesOnly(fresh));
    ApiRequest request = requestFor(method, kProbePath);
    // The methods that carry a body get one, so that the repeat can be compared with the first
    // sending: the body must still be there for the second.
    if (method != "GET" && method != "DELETE")
        request.body(QJsonObject{{QStringLiteral("amount"), 2}});

    const ApiReply reply = await(ApiClient::account().send(request));

    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.signedOut);
    const QList<RecordedRequest> sent = _service.requestsTo(kProbe);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].header("Authorization"), bearerOf(old));
    QCOMPARE(sent[1].header("Authorization"), bearerOf(fresh));
    QCOMPARE(sent[1].method, method);
    QCOMPARE(sent[1].body, sent[0].body);
    // One renewal serves the call; the repeat goes straight out with its result.
    QCOMPARE(_service.requestsTo(kRefreshPath).size(), 1);
    QCOMPARE(await(AuthService::getToken()), fresh);
    QCOMPARE(AuthService::sessionEpoch(), session); // the same session, renewed
    QCOMPARE(_expiries, 0);
}

// Calls refused together lead to one refresh; a refusal that comes after the renewal repeats its call
// with the new token without another refresh.
void ApiTest::refusalsTogetherShareOneRenewal()
{
    const QString old = token(QStringLiteral("old"));
    const QString fresh = token(QStringLiteral("fresh"));
    await(AuthService::storeSession(old, QStringLiteral("refresh-1"), false));
    Reply renewal = renewedTo(fresh);
    // The renewal takes long enough for the first refusals to arrive while it runs, which is when
    // they have to join it instead of starting another.
    renewal.delay = 100ms;
    _service.override("POST", kRefreshPath, renewal);
    // Shared between the handler and the test, so that the count can be read when the calls are
    // done.
    auto refusals = std::make_shared<int>(0);
    _service.override("GET", kProbe, [fresh, refusals](const RecordedRequest &request) {
        Reply reply = takesOnly(fresh)(request);
        // The order of the two conditions matters: the count goes up only for a refusal, not for a
        // repeat that succeeds. Refusals 1 to 4 go out at once; 5 and 6 wait 400 ms, well past the
        // 100 ms of the renewal.
        if (reply.status == 401 && ++*refusals > 4)
            reply.delay = 400ms; // this one comes when the renewal is done
        return reply;
    });
    const ApiRequest request = ApiRequest::get(kProbePath);

    // A QCoro task starts when it is made, so all six calls are under way before the first is
    // awaited. Awaiting each in turn inside the first loop would let one call renew the session
    // for the rest.
    std::vector<QCoro::Task<ApiReply>> calls;
    for (int i = 0; i < 6; ++i)
        calls.push_back(ApiClient::account().send(request));
    for (auto &call : calls) {
        // A task can be moved but not copied, hence the reference in the loop and the move here.
        const ApiReply reply = await(std::move(call));
        QCOMPARE(reply.status, 200);
    }

    QCOMPARE(_service.requestsTo(kRefreshPath).size(), 1);
    // Six calls go out twice each, 6 refused and 6 repeated, and no call needs a third try.
    QCOMPARE(_service.requestsTo(kProbe).size(), 12);
    QCOMPARE(*refusals, 6);
}

void ApiTest::refusedRenewalAfterA401_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("ends the session") << false;
    QTest::newRow("keeps the session for now") << true;
}

// The session was ended at the service: the call's 401 leads to a refresh that is refused too, and the
// session ends as for any refused refresh; the call reads as one of a signed-out user. A request that keeps
// the session leaves that to the next caller that may end it, without giving the refused token out again.
void ApiTest::refusedRenewalAfterA401()
{
    QFETCH(bool, keep);
    await(AuthService::storeSession(token(QStringLiteral("old")), QStringLiteral("refresh-1"), false));
    // A 401 from the refresh is a verdict on the session, unlike the 503 in
    // renewalWithoutAnswerKeepsTheSession().
    _service.override("POST", kRefreshPath, Reply::message(401, QStringLiteral("Session ended")));
    _service.override("GET", kProbe, Reply::message(401, QStringLiteral("Session has ended")));
    ApiRequest request = ApiRequest::get(kProbePath);
    if (keep)
        request.keepSessionOnExpiry();

    const ApiReply reply = await(ApiClient::account().send(request));

    QVERIFY(reply.signedOut);
    // The reply keeps the 401 it got, which tells it from a signed-out call that was not sent and
    // has status 0.
    QCOMPARE(reply.status, 401);
    // Without a new token there is nothing to repeat the call with, so it goes out once.
    QCOMPARE(_service.requestsTo(kProbe).size(), 1);
    QCOMPARE(_service.requestsTo(kRefreshPath).size(), 1);
    QCOMPARE(_expiries, keep ? 0 : 1);
    // A kept session still holds its token, although the service has refused it.
    QCOMPARE(await(AuthService::getToken()).has_value(), keep);
    if (keep) {
        // Cleared so that the count below takes in the next caller's refresh alone.
        _service.clearRequests();
        // This caller does not ask to keep the session. It gets no token: the refused one is put
        // through a second refresh, that is refused too, and the session ends, which takes the
        // expiries from 0 to 1.
        QVERIFY(!await(AuthService::getValidToken()));
        QCOMPARE(_expiries, 1);
        QCOMPARE(_service.requestsTo(kRefreshPath).size(), 1);
        QVERIFY(!await(AuthService::getToken()));
    }
}

// A refresh that gets no answer after a 401 keeps the session, and the call reads as one that got no reply:
// not as a refusal, which a caller would take for the end of the session. The refused token is renewed
// before it goes out again.
void ApiTest::renewalWithoutAnswerKeepsTheSession()
{
    const QString old = token(QStringLiteral("old"));
    const QString fresh = token(QStringLiteral("fresh"));
    await(AuthService::storeSession(old, QStringLiteral("refresh-1"), false));
    // A 503 says nothing about the session, so it counts as no answer rather than as a refusal.
    _service.override("POST", kRefreshPath, Reply::message(503, QStringLiteral("busy")));
    _service.override("GET", kProbe, takesOnly(fresh));
    const ApiRequest request = ApiRequest::get(kProbePath);

    // The 401 of the probe itself is not handed to the caller, who would read it as the end of the
    // session; an exception for a missing reply comes instead.
    QVERIFY_THROWS_EXCEPTION(NetworkError, await(ApiClient::account().send(request)));
    static const CallTexts texts{.what = QStringLiteral("probe")};
    // The same outcome through call(), which returns a failure where send() throws. This second
    // call tries the refresh first and stops there, which is why the probe was asked only once in
    // all.
    QVERIFY(await(ApiClient::account().call(request, texts)).failedWith(ApiFailureKind::noReply));
    QCOMPARE(_service.requestsTo(kProbe).size(), 1); // not sent again with the refused token
    QCOMPARE(_expiries, 0);
    QCOMPARE(await(AuthService::getToken()), old);

    // The service renews again, and the session picks up where it was without a new sign-in.
    _service.override("POST", kRefreshPath, renewedTo(fresh));
    _service.clearRequests();
    // The client remembers that the old token was refused and renews it before sending, although
    // by its own expiry the token would still do.
    const ApiReply next = await(ApiClient::account().send(request));
    QCOMPARE(next.status, 200);
    const QList<RecordedRequest> sent = _service.requestsTo(kProbe);
    QCOMPARE(sent.size(), 1); // the refused token did not go out again
    QCOMPARE(sent.first().header("Authorization"), bearerOf(fresh));
    QCOMPARE(_expiries, 0);
}

// A call that is refused again with the renewed token gets that refusal: it is sent twice at most, and the
// renewed session stays.
void ApiTest::repeatRefusedAgainIsTheAnswer()
{
    const QString fresh = token(QStringLiteral("fresh"));
    await(AuthService::storeSession(token(QStringLiteral("old")), QStringLiteral("refresh-1"), false));
    _service.override("POST", kRefreshPath, renewedTo(fresh));
    // The status alone does not tell a refused token from a 401 that the route gives for its own
    // reasons. The client renews once to find out, and the second 401 is the answer.
    _service.override("POST", kProbe, Reply::message(401, QStringLiteral("Incorrect password")));
    const ApiRequest request =
        ApiRequest::post(kProbePath).body(QJsonObject{{QStringLiteral("password"), 1}});

    const ApiReply reply = await(ApiClient::account().send(request));

    QCOMPARE(reply.status, 401);
    // The renewal worked, so the user is still signed in, and the message of the refusal reaches
    // the caller unchanged.
    QVERIFY(!reply.signedOut);
    QCOMPARE(reply.message(kFallback), QStringLiteral("Incorrect password"));
    QCOMPARE(_service.requestsTo(kProbe).size(), 2);
    QCOMPARE(_service.requestsTo(kRefreshPath).size(), 1);
    // The session keeps the renewed token after the second refusal; that refusal does not lead to
    // another renewal.
    QCOMPARE(await(AuthService::getToken()), fresh);
}

void ApiTest::onlyTheSessionsOwnTokenIsRenewed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("signedOut");
    QTest::newRow("without a token") << QStringLiteral("none") << false;
    QTest::newRow("with a token of its own") << QStringLiteral("bearer") << false;
    QTest::newRow("session replaced meanwhile") << QStringLiteral("replaced") << true;
    QTest::newRow("signed out meanwhile") << QStringLiteral("signed out") << true;
}

// A request with its own token or none is never sent again; the 401 to the token of a session signed out
// or replaced while the call ran says nothing of the session held now, which is neither renewed nor ended.
void ApiTest::onlyTheSessionsOwnTokenIsRenewed()
{
    QFETCH(QString, kind);
    QFETCH(bool, signedOut);
    const QString next = token(QStringLiteral("next session"));
    await(AuthService::storeSession(token(QStringLiteral("old")), QStringLiteral("refresh-1"), false));
    // A renewal would succeed here, so one that is wrongly started would show in the count of
    // refreshes instead of failing unnoticed.
    _service.override("POST", kRefreshPath, renewedTo(token(QStringLiteral("fresh"))));
    // The handler changes the session while the call is still waiting, before its 401 goes out.
    // The change is detached, since a handler gives its reply at once and cannot wait for it.
    _service.override("GET", kProbe, [kind, next](const RecordedRequest &) {
        if (kind == QLatin1String("replaced"))
            detach(AuthService::storeSession(next, QStringLiteral("refresh-9"), false));
        if (kind == QLatin1String("signed out"))
            detach(AuthService::logout());
        return Reply::message(401, QStringLiteral("Unauthorized"));
    });
    ApiRequest request = ApiRequest::get(kProbePath);
    if (kind == QLatin1String("none"))
        request.noAuth();
    if (kind == QLatin1String("bearer"))
        request.bearer(QStringLiteral("t-1"));

    const ApiReply reply = await(ApiClient::account().send(request));

    QCOMPARE(reply.status, 401);
    // A call whose session is gone reads as signed out. For a request with its own token, or none,
    // the 401 is just an answer.
    QCOMPARE(reply.signedOut, signedOut);
    QCOMPARE(_service.requestsTo(kProbe).size(), 1);
    QCOMPARE(_service.requestsTo(kRefreshPath).size(), 0);
    QCOMPARE(_expiries, 0);
    // The session stored during the call keeps its own token: neither the refusal nor a renewal
    // has touched it.
    if (kind == QLatin1String("replaced"))
        QCOMPARE(await(AuthService::getToken()), next);
}

void ApiTest::eachSegmentIsEncodedAlone_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("encoded");

    // A slash left as it is would make two segments of the one id.
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb");
    // Unencoded, the question mark would end the path and turn the rest into a query item b.
    QTest::newRow("question mark") << QStringLiteral("a?b=1") << QStringLiteral("a%3Fb%3D1");
    // The text already holds a percent code, which is data here. Its percent sign is encoded
    // again, so one decoding gives back 100%25 and not 100%.
    QTest::newRow("percent") << QStringLiteral("100%25") << QStringLiteral("100%2525");
    QTest::newRow("spaces") << QStringLiteral(" a b ") << QStringLiteral("%20a%20b%20");
    QTest::newRow("hash") << QStringLiteral("#x") << QStringLiteral("%23x");
    // The dots stay, as they mean the parent only when they are a whole segment; with its slash
    // encoded this stays one segment.
    QTest::newRow("dots inside") << QStringLiteral("../x") << QStringLiteral("..%2Fx");
    // The letters are encoded as UTF-8, two bytes each: D8 AA twice and then D8 B1.
    QTest::newRow("not ASCII") << QStringLiteral("تتر") << QStringLiteral("%D8%AA%D8%AA%D8%B1");
}

void ApiTest::eachSegmentIsEncodedAlone()
{
    QFETCH(QString, id);
    QFETCH(QString, encoded);
    _service.override(
        "DELETE", QStringLiteral("/api/3005/items/:id/tags"),
        [](const RecordedRequest &request) { return Reply::json(request.param(QStringLiteral("id"))); });
    const ApiRequest request = ApiRequest::remove({"items", id, "tags"}).noAuth();

    // The fully encoded form has to be asked for, because path() decodes by default and would hide
    // the difference.
    QCOMPARE(ApiClient::wallets().url(request).path(QUrl::FullyEncoded),
             QStringLiteral("/api/3005/items/%1/tags").arg(encoded));
    const ApiReply reply = await(ApiClient::wallets().send(request));

    QCOMPARE(reply.status, 200);
    // The handler returns the id it decoded, so this checks the whole way there and back.
    QCOMPARE(reply.data().toString(), id);
    // In the row with a question mark, b would turn up here if the id had spilled into the query.
    QVERIFY(!_service.requests().first().query.hasQueryItem(QStringLiteral("b")));
}

void ApiTest::segmentThatNamesAnotherResourceIsNotSent_data()
{
    QTest::addColumn<QString>("id");
    // An empty id would leave the path of the whole collection, and dot segments are resolved away
    // in a URL: items/.. would reach the path above items.
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("two dots") << QStringLiteral("..");
}

void ApiTest::segmentThatNamesAnotherResourceIsNotSent()
{
    QFETCH(QString, id);
    const ApiRequest request = ApiRequest::post({"items", id}).noAuth();

    QVERIFY(!request.isValid());
    // The URL is empty too, so no path to another resource can be taken from such a request.
    QVERIFY(ApiClient::wallets().url(request).isEmpty());
    // The failure is in the request itself, so it is an invalid_argument and not a NetworkError,
    // which would read as a connection problem.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(ApiClient::wallets().send(request)));
    QVERIFY(_service.requests().isEmpty());
    // Dots within a longer segment are ordinary characters.
    QVERIFY(ApiRequest::post({"items", QStringLiteral("a.b")}).isValid());
}

void ApiTest::queryItems()
{
    // Each of these marks means something in a URL or a query: a bare & would start another item,
    // a bare # would end the query, and a bare + is read as a space by many servers.
    const QString tricky = QStringLiteral("a&b=c+d %e/?#تتر");
    const ApiRequest request = ApiRequest::get(kProbePath)
                                   .noAuth()
                                   .query(QStringLiteral("q"), tricky)
                                   .query(QStringLiteral("page"), QStringLiteral("2"))
                                   .query(QStringLiteral("a b"), QString());

    await(ApiClient::account().send(request));

    // value(0) gives an empty record if nothing was sent, so the comparison fails in an orderly
    // way where first() would not.
    const RecordedRequest sent = _service.requestsTo(kProbe).value(0);
    // The items keep their order, and one with an empty value is sent too, not dropped. The name
    // "a b" shows that names are encoded as well as values.
    QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded),
             (QList<QPair<QString, QString>>{{QStringLiteral("q"), tricky},
                                             {QStringLiteral("page"), QStringLiteral("2")},
                                             {QStringLiteral("a b"), QString()}}));
}

void ApiTest::methodsBodiesAndHeaders_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QJsonValue>("body"); // undefined: none

    const QJsonObject object{{QStringLiteral("amount"), 1.5},
                             {QStringLiteral("note"), QStringLiteral("خرید")}};
    // The members differ in type, so the list shows that a body may be any JSON list, down to an
    // empty object.
    const QJsonArray list{1, QStringLiteral("two"), QJsonObject{}};
    QTest::newRow("GET") << QByteArray("GET") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("POST object") << QByteArray("POST") << QJsonValue(object);
    // A POST may go without a body; it then has no Content-Type either.
    QTest::newRow("POST without body") << QByteArray("POST") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("PUT list") << QByteArray("PUT") << QJsonValue(list);
    QTest::newRow("PATCH object") << QByteArray("PATCH") << QJsonValue(object);
    QTest::newRow("DELETE") << QByteArray("DELETE") << QJsonValue(QJsonValue::Undefined);
}

void ApiTest::methodsBodiesAndHeaders()
{
    QFETCH(QByteArray, method);
    QFETCH(QJsonValue, body);
    ApiRequest request = requestFor(method, kProbePath);
    request.noAuth().header("User-Agent", "Talvix-test/1");
    if (body.isObject())
        request.body(body.toObject());
    else if (body.isArray())
        request.body(body.toArray());

    const ApiReply reply = await(ApiClient::account().send(request));

    QCOMPARE(reply.status, 404);
    const RecordedRequest sent = _service.requests().value(0);
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.path, kProbe);
    QCOMPARE(sent.header("User-Agent"), QByteArray("Talvix-test/1"));
    // An undefined body means that none was sent, which differs from sending null.
    QCOMPARE(sent.body, body);
    QCOMPARE(sent.header("Content-Type"), body.isUndefined() ? QByteArray() : QByteArray("application/json"));
}

void ApiTest::deadline()
{
    // The margins are wide on both sides, 2 s against a deadline of 100 ms here and 50 ms against
    // 5 s below, so that a slow machine does not change the outcome.
    _service.override("GET", kProbe, Reply{.status = 200, .delay = 2s});
    const ApiRequest late = ApiRequest::get(kProbePath).noAuth().deadline(100ms);
    // A deadline that runs out is reported as a missing reply, with the same exception as a
    // service that cannot be reached.
    QVERIFY_THROWS_EXCEPTION(NetworkError, await(ApiClient::account().send(late)));

    _service.override("GET", kProbe, Reply{.status = 200, .delay = 50ms});
    const ApiRequest timely = ApiRequest::get(kProbePath).noAuth().deadline(5s);
    QCOMPARE(await(ApiClient::account().send(timely)).status, 200);
}

void ApiTest::noReplyThrowsNetworkError()
{
    reachNobody();

    const ApiRequest request = ApiRequest::get(kProbePath).noAuth();
    QVERIFY_THROWS_EXCEPTION(NetworkError, await(ApiClient::account().send(request)));
}

void ApiTest::resultOfEveryCall_data()
{
    QTest::addColumn<QString>("session"); // "current", "replaced meanwhile", "none"
    QTest::addColumn<int>("status");      // -1: no reply at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("change"); // a change (takes 201) rather than a read of one record
    QTest::addColumn<int>("kind");    // -1: a value
    QTest::addColumn<QString>("text");

    const int refused = int(ApiFailureKind::refused);
    const int signedOut = int(ApiFailureKind::signedOut);
    const int wrongShape = int(ApiFailureKind::wrongShape);
    const QByteArray record(R"({"data":{"id":7}})");
    const QString expired = QStringLiteral("Session expired. Please sign in again.");
    QTest::newRow("200") << "current" << 200 << record << false << -1 << QString();
    // A change needs no content in its reply: an empty body is a success, since nothing is read
    // from it.
    QTest::newRow("201 to a change") << "current" << 201 << QByteArray() << true << -1 << QString();
    // The same status refuses a read, which takes 200 here, even though the record in the body is
    // whole. There is no message, so the fallback is the text.
    QTest::newRow("201 to a read") << "current" << 201 << record << false << refused << kFallback;
    QTest::newRow("400 with a message") << "current" << 400 << QByteArray(R"({"message":"No such wallet"})")
                                        << true << refused << QStringLiteral("No such wallet");
    QTest::newRow("400 without one") << "current" << 400 << QByteArray("{}") << true << refused << kFallback;
    // The client tries to renew the session first. That is refused as well, so the failure is an
    // ended session and not a refusal with the fallback text.
    QTest::newRow("401 to the current session")
        << "current" << 401 << QByteArray() << false << signedOut << expired;
    QTest::newRow("401 to a replaced session")
        << "replaced meanwhile" << 401 << QByteArray() << false << signedOut << expired;
    QTest::newRow("signed out: nothing sent") << "none" << 200 << record << false << signedOut << expired;
    QTest::newRow("no reply") << "current" << -1 << QByteArray() << false << int(ApiFailureKind::noReply)
                              << QStringLiteral("Connection error. Check your server.");
    // The status and the length it announced, then the connection ends: no reply, not one of a wrong shape.
    QTest::newRow("cut short") << "current" << -2 << QByteArray(R"({"data":{"id":7)") << false
                               << int(ApiFailureKind::noReply)
                               << QStringLiteral("Connection error. Check your server.");
    QTest::newRow("not JSON") << "current" << 200 << QByteArray("<html>") << false << wrongShape
                              << QStringLiteral("Unexpected response. Please try again.");
    QTest::newRow("data of the wrong type")
        << "current" << 200 << QByteArray(R"({"data":[7]})") << false << wrongShape
        << QStringLiteral("Unexpected response. Please try again.");
}

// Every call gives one result: the value, or the kind of its failure and the text the user reads. Nothing
// of the network or of the reply's shape is thrown.
void ApiTest::resultOfEveryCall()
{
    QFETCH(QString, session);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, change);
    if (session != QLatin1String("none"))
        await(AuthService::storeSession(token(QStringLiteral("held")), QStringLiteral("refresh-1"), false));
    // The session cannot be renewed: a 401 to its token ends it.
    _service.override("POST", kRefreshPath, Reply::message(401, QStringLiteral("Session ended")));
    _service.override("GET", kProbe, [session, status, body](const RecordedRequest &) {
        if (session == QLatin1String("replaced meanwhile"))
            detach(
                AuthService::storeSession(token(QStringLiteral("next")), QStringLiteral("refresh-9"), false));
        return Reply{.status = status, .body = body};
    });
    // Done after the session is stored, so that the missing service meets only the call under
    // test.
    if (status == -1)
        reachNobody();
    // It promises 100 bytes, sends the 15 of the cut record and hangs up. It is made for every row
    // but listens only for the one with status -2.
    testing::CutReplyServer cutting("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + body,
                                    testing::CutReplyServer::Then::hangUp);
    if (status == -2) {
        QVERIFY(cutting.listen());
        reachPort(cutting.port());
    }
    const ApiRequest request = ApiRequest::get(kProbePath);

    // The two calls below give results of different types, so the failure is copied out to be
    // compared in one place.
    std::optional<ApiFailure> failure;
    if (change) {
        const ApiResult<> result = await(ApiClient::account().change(request, kProbeTexts));
        if (!result)
            failure = result.failure();
    } else {
        const ApiResult<ProbeRecord> result =
            await(ApiClient::account().object<ProbeRecord>(request, kProbeTexts));
        if (result)
            QCOMPARE(result->id, 7);
        else
            failure = result.failure();
    }

    QFETCH(int, kind);
    QFETCH(QString, text);
    QCOMPARE(failure ? int(failure->kind) : -1, kind);
    QCOMPARE(failure ? failure->text : QString(), text);
    // A refusal also carries the status, for callers that treat a 404, say, unlike a 400.
    if (failure && failure->kind == ApiFailureKind::refused)
        QCOMPARE(failure->status, status);
}

namespace {
// One chunk of a chunked body.
QByteArray chunk(const QByteArray &bytes)
{
    // The size goes first, in hexadecimal: 26 bytes are announced as 1a.
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

// These headers give no length: the body is over when a chunk of size zero comes, so a cut shows
// by the lack of that chunk.
const QByteArray kChunked =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
// Here the end of the connection is the end of the body, so a cut and a proper end look alike on
// the wire.
const QByteArray kClosed = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
const QByteArray kLastChunk = "0\r\n\r\n";
// Differs from the default text for a missing reply, so the rows also show that the caller's own
// text is used.
const QString kUnreachable = QStringLiteral("Could not reach the server.");
} // namespace

void ApiTest::cutReplyWithoutLengthIsNoReply_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("kind"); // -1: the record read
    QTest::addColumn<QString>("text");

    const int noReply = int(ApiFailureKind::noReply);
    const QByteArray record(R"({"data":{"id":7,"name":"Main","on":true}})");
    const QByteArray refused400 = "HTTP/1.1 400 Bad Request\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Long enough to be read in a worker.
    const QByteArray padded =
        R"({"data":{"id":7,"pad":")" + QByteArray(ApiClient::workerReadBytes, 'x') + R"("}})";

    // Qt may finish these as though they had come whole: what is read of them ends before its JSON does.
    QTest::newRow("chunked, cut inside a chunk")
        << kChunked + "40\r\n" + record.left(20) << noReply << kUnreachable;
    // The chunk itself is complete and the connection ends cleanly after it; what is missing is
    // the rest of the JSON, which stops after the 7 of the id.
    QTest::newRow("chunked, cut after a whole chunk")
        << kChunked + chunk(record.left(15)) << noReply << kUnreachable;
    // The first 25 bytes end in the middle of the name, after the M of "Main".
    QTest::newRow("chunked, cut inside a text")
        << kChunked + chunk(record.left(25)) << noReply << kUnreachable;
    QTest::newRow("chunked, cut after the headers") << kChunked << noReply << kUnreachable;
    QTest::newRow("chunked, long, cut")
        << kChunked + chunk(padded.left(padded.size() - 10)) << noReply << kUnreachable;
    // Ends in "tr", which is not yet a literal but could still become one.
    QTest::newRow("ended by closing, cut in a literal")
        << kClosed + record.left(record.indexOf("true") + 2) << noReply << kUnreachable;
    // A lone minus sign is the start of a number and no number yet, so this counts as cut rather
    // than as bad JSON.
    QTest::newRow("ended by closing, cut in a number")
        << kClosed + record.left(record.indexOf('7')) + "-" << noReply << kUnreachable;
    // The status had arrived, but the message is cut off. The call reads as unanswered instead of
    // showing half a message or the fallback.
    QTest::newRow("refusal, chunked, cut")
        << refused400 + chunk(R"({"message":"No such wal)") << noReply << kUnreachable;

    // Whole replies without a length, and one with it.
    QTest::newRow("chunked, whole") << kChunked + chunk(record.left(15)) + chunk(record.mid(15)) + kLastChunk
                                    << -1 << QString();
    // The long body whole, to show that reading in a worker gives the same record and that the
    // length alone is not the trouble.
    QTest::newRow("chunked, long, whole") << kChunked + chunk(padded) + kLastChunk << -1 << QString();
    // No further bytes could make JSON of a text that starts like this, so it is of the wrong
    // shape and not cut short.
    QTest::newRow("chunked, whole, not JSON")
        << kChunked + chunk("<html>Bad gateway</html>") + kLastChunk << int(ApiFailureKind::wrongShape)
        << QStringLiteral("Unexpected response. Please try again.");
    // The JSON is complete and then goes on with a stray brace. Since it did not end too early, it
    // is of the wrong shape.
    QTest::newRow("chunked, whole, more after the JSON")
        << kChunked + chunk(record + "}") + kLastChunk << int(ApiFailureKind::wrongShape)
        << QStringLiteral("Unexpected response. Please try again.");
    QTest::newRow("refusal, chunked, whole")
        << refused400 + chunk(R"({"message":"No such wallet"})") + kLastChunk << int(ApiFailureKind::refused)
        << QStringLiteral("No such wallet");
    // An empty body is no sign of a cut in a refusal: the status is enough, and the fallback
    // serves as the text.
    QTest::newRow("refusal, chunked, no body")
        << refused400 + kLastChunk << int(ApiFailureKind::refused) << kFallback;
    // Its length vouches for it: JSON that stops short is of the wrong shape.
    QTest::newRow("with its length, JSON that stops short")
        << "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n" + record.left(15)
        << int(ApiFailureKind::wrongShape) << QStringLiteral("Unexpected response. Please try again.");
}

// Qt 6.4 may end a chunked or close-delimited reply whose connection was cut as though it had come whole: a
// body that ends before its JSON does is no reply, never one of the wrong shape, whatever the screen reads.
void ApiTest::cutReplyWithoutLengthIsNoReply()
{
    QFETCH(QByteArray, answer);
    testing::CutReplyServer server(answer, testing::CutReplyServer::Then::hangUp);
    QVERIFY(server.listen());
    reachPort(server.port());
    static const CallTexts texts{
        .what = QStringLiteral("Probe"), .refused = kFallback, .noReply = kUnreachable};
    const ApiRequest request = ApiRequest::get(kProbePath).noAuth();

    const ApiResult<ProbeRecord> result = await(ApiClient::account().object<ProbeRecord>(request, texts));

    QFETCH(int, kind);
    QFETCH(QString, text);
    // The kind is compared before the text, so a cut taken for a wrong shape shows up as that.
    QCOMPARE(result ? -1 : int(result.failure().kind), kind);
    QCOMPARE(result.error().value_or(QString()), text);
    if (result)
        QCOMPARE(result->id, 7);
}

// A renewal whose reply was cut is passing trouble, never a refusal: the session stays, and the call that
// needed it reads as unanswered.
void ApiTest::cutRenewalKeepsTheSession()
{
    // The token ran out a minute ago by its own claims, so the call has to wait for a renewal
    // before it can be sent.
    const QString expired =
        standin::Jwt::sign(QJsonObject{{QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() - 60},
                                       {QStringLiteral("jti"), QStringLiteral("expired")}});
    await(AuthService::storeSession(expired, QStringLiteral("refresh-1"), false));
    // The reply stops inside the new access token, and no last chunk follows. Taking the part that
    // came for a token would store a useless one.
    testing::CutReplyServer server(kChunked + chunk(R"({"data":{"access_token":"x)"),
                                   testing::CutReplyServer::Then::hangUp);
    QVERIFY(server.listen());
    reachPort(server.port());
    const ApiRequest request = ApiRequest::get(kProbePath);

    const ApiResult<ProbeRecord> result =
        await(ApiClient::account().object<ProbeRecord>(request, kProbeTexts));

    QVERIFY(result.failedWith(ApiFailureKind::noReply));
    // The server counts every request, and the call would have gone to the same port, so a call
    // sent after all would make this 2.
    QCOMPARE(server.requests, 1); // the refresh; the call did not go without a token
    QCOMPARE(_expiries, 0);
    // The expired token stays in place, so a later call can try the renewal again.
    QCOMPARE(await(AuthService::getToken()), expired);
}

} // namespace talvix

TALVIX_TEST(talvix::ApiTest);
#include "api-client-test.moc"
