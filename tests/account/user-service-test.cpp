#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "core/detach.h"
#include "core/errors.h"
#include "core/http-client.h"
#include "core/json-reader.h"
#include "fixtures/await.h"
#include "fixtures/json-reader-of.h"
#include "fixtures/service-fixture.h"
#include "fixtures/service.h"
#include "fixtures/test-run.h"
#include "services/account/auth.service.h"
#include "services/account/user.service.h"
#include "stand-in.h"
#include "state/api-config.h"

using namespace std::chrono_literals;
using namespace talvix;
using standin::Reply;

namespace {
Reply dataReply(const QJsonValue &data, int status = 200)
{
    return Reply::json(data, status);
}

// Drops the value type, so that calls returning ApiResult of different types can all be returned
// through one coroutine type. An empty optional means success.
template <typename T> std::optional<ApiFailure> failureOf(const ApiResult<T> &result)
{
    return result ? std::nullopt : std::optional(result.failure());
}

// Runs one user call by name: its failure, none on success.
QCoro::Task<std::optional<ApiFailure>> runUserCall(QString call, QString imagePath)
{
    // Lives in the coroutine frame, so it stays alive until the awaited call has ended.
    UserService users;
    const QString text = QStringLiteral("x");
    if (call == QLatin1String("profile"))
        co_return failureOf(co_await users.fetchMe());
    if (call == QLatin1String("history"))
        co_return failureOf(co_await users.fetchLoginLogs(1));
    if (call == QLatin1String("avatar"))
        co_return failureOf(co_await users.setAvatar(text));
    if (call == QLatin1String("upload"))
        co_return failureOf(co_await users.uploadAvatar(imagePath));
    // Any name not matched above lands here, so a mistyped name in a data table would run the
    // password change rather than fail. The "password" row relies on this fall-through.
    co_return failureOf(co_await users.changePassword(text, text));
}
} // namespace

// QObject has to be the first base for moc, and since the class is declared in a .cpp file its
// .moc must be included at the end. Qt Test runs every private slot as a test, except the set-up
// slots and those ending in _data; a _data slot fills a table, and the slot of the same name then
// runs once per row.
class UserTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    // Raised by the callback that initTestCase registers, and zeroed by init, so a test reads only
    // the expiries it caused itself.
    int _expiries = 0;

    QByteArray bearer() const { return _service.requests().last().header("Authorization"); }

private slots:
    void initTestCase()
    {
        // Registered once for the whole run because the callback is static; it captures this, so
        // it may only fire while the test object lives.
        AuthService::setOnSessionExpired([this] { ++_expiries; });
    }

    // Runs before every test and before every row of a table, so no row sees the session or count
    // left by the one before.
    void init()
    {
        signInAfresh();
        // Zeroed after the sign-in, so that anything the sign-in itself sets off is not counted
        // against the test.
        _expiries = 0;
        // Both timeouts are static and some tests cut them to 100 ms; without this reset the short
        // value would leak into the tests that follow.
        UserService::timeout = 12s;
        AuthService::timeout = 30s;
    }

    // A QVERIFY failing here marks the test just run as failed, so trouble in the teardown is not
    // lost.
    void cleanup() { QVERIFY(tearDown()); }

    void profileNames_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("fullName");

        QTest::newRow("both names") << "demo"
                                    << "d@x.io"
                                    << "Demo"
                                    << "Trader"
                                    << "DE"
                                    << "Demo Trader";
        // Initials come from the username alone when there is one: "q" gives "Q" and is not filled
        // up from the last name. The full name has no leading space when the first name is empty.
        QTest::newRow("one letter") << "q"
                                    << "d@x.io"
                                    << ""
                                    << "Trader"
                                    << "Q"
                                    << "Trader";
        QTest::newRow("e-mail") << ""
                                << "zed@x.io"
                                << "Zed"
                                << ""
                                << "ZE"
                                << "Zed";
        // With neither username nor e-mail the initials fall back to "?", while the full name
        // stays empty.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "?"
                                 << "";
    }

    void profileNames()
    {
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        // Built in place by field order, so reordering the fields of UserProfile would silently
        // swap these strings.
        const UserProfile profile{username, email, firstName, lastName, false, std::nullopt};
        QTEST(profile.initials(), "initials");
        QTEST(profile.fullName(), "fullName");
    }

    void fetchMeReadsTheDemoProfile()
    {
        const auto profile = await(UserService().fetchMe());
        // QVERIFY returns from the test on failure, which is what keeps the dereferences below
        // from reaching an empty result.
        QVERIFY(profile);
        QCOMPARE(profile->username, QStringLiteral("demo"));
        QCOMPARE(profile->email, QStringLiteral("demo@talvix.app"));
        QCOMPARE(profile->fullName(), QStringLiteral("Demo Trader"));
        QVERIFY(!profile->avatar);
        // value(0) yields a default request when the list is empty, so a call that was never sent
        // fails the comparisons below instead of reading out of range.
        const auto request = _service.requestsTo(QStringLiteral("/api/3001/user/me")).value(0);
        QCOMPARE(request.method, QByteArray("GET"));
        // A JSON Web Token starts with "ey", the Base64 form of an opening brace and quote, so
        // this checks that a real token was put in the header.
        QVERIFY(request.header("Authorization").startsWith("Bearer ey"));
    }

    void fetchMeRefusesWrongTypes()
    {
        // The status is 200, so the failure can only come from reading the body: text where a flag
        // belongs is refused as a wrong shape, not converted.
        _service.override("GET", QStringLiteral("/api/3001/user/me"),
                          dataReply(QJsonObject{{QStringLiteral("emailVerified"), QStringLiteral("yes")}}));
        const ApiResult<UserProfile> profile = await(UserService().fetchMe());
        QVERIFY(profile.failedWith(ApiFailureKind::wrongShape));
        QCOMPARE(profile.error(), QStringLiteral("Unexpected response. Please try again."));
    }

    // Statuses that fail the call but say nothing about the token; they must not be treated like a
    // 401.
    void fetchMeOnOtherStatusesKeepsTheSession_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("403") << 403;
        QTest::newRow("500") << 500;
    }

    void fetchMeOnOtherStatusesKeepsTheSession()
    {
        QFETCH(int, status);
        _service.override("GET", QStringLiteral("/api/3001/user/me"),
                          Reply::message(status, QStringLiteral("no")));
        QVERIFY(!await(UserService().fetchMe()));
        QCOMPARE(_expiries, 0);
        // The token must still be there afterwards, since the failure concerned one call and not
        // the session.
        QVERIFY(await(AuthService::getToken()));
    }

    // Several profile calls refused together end the session once.
    void fetchMe401EndsTheSessionOnce()
    {
        _service.override("GET", QStringLiteral("/api/3001/user/me"),
                          Reply::message(401, QStringLiteral("Unauthorized")));
        // Read before the calls, because once the session has ended there is no current id left to
        // look up its sign-outs by.
        const QString session = AuthService::currentSessionId().value_or(QString());
        // QCoro tasks start running when they are created, so both calls are under way before
        // either is awaited. Awaiting the first before creating the second would test two refusals
        // in a row instead. Each temporary service is gone by the end of its line, so a pending
        // call cannot lean on it.
        auto first = UserService().fetchMe();
        auto second = UserService().fetchMe();
        QVERIFY(!await(std::move(first)));
        QVERIFY(!await(std::move(second)));
        // Two refusals, one expiry: the second one must find the session already ended and not
        // report it again.
        QCOMPARE(_expiries, 1);
        QVERIFY(!await(AuthService::getToken()));
        // Polled rather than compared at once, because the sign-out request may reach the service
        // after the calls themselves have returned.
        QTRY_COMPARE(testing::signOutsOf(_service, session).size(), 1);
    }

    // Refresh replies that mean "try later" rather than "this session is over". 408 and 429 are
    // client-error statuses, yet they count as passing trouble just as 503 does.
    void fetchMe401WithRenewalTroubleKeepsTheSession_data()
    {
        QTest::addColumn<int>("refreshStatus"); // 0: the refresh gets no reply
        QTest::newRow("503") << 503;
        QTest::newRow("408") << 408;
        QTest::newRow("429") << 429;
        QTest::newRow("no reply") << 0;
    }

    // A 401 whose renewal meets passing trouble says the service cannot be reached, and the session stays
    // for the next try.
    void fetchMe401WithRenewalTroubleKeepsTheSession()
    {
        QFETCH(int, refreshStatus);
        const QString refreshPath = QStringLiteral("/api/3001/auth/refresh");
        const QString mePath = QStringLiteral("/api/3001/user/me");
        // Kept for comparing later: the failed renewal must leave this very token in place, not
        // merely some token.
        const QString access = await(AuthService::getToken()).value_or(QString());
        _service.override("GET", mePath, Reply::message(401, QStringLiteral("Unauthorized")));
        // 0 is only a marker in the table and no real status, so it selects the dropped reply
        // instead of being sent.
        if (refreshStatus == 0)
            _service.dropReplies("POST", refreshPath);
        else
            _service.override("POST", refreshPath, Reply::message(refreshStatus, QStringLiteral("busy")));

        const ApiResult<UserProfile> profile = await(UserService().fetchMe());
        QVERIFY(profile.failedWith(ApiFailureKind::noReply));
        QCOMPARE(_expiries, 0);
        QCOMPARE(await(AuthService::getToken()), access);
        QCOMPARE(_service.requestsTo(mePath).size(), 1); // not repeated without a renewed token

        // Once the service answers, the session goes on, renewed first.
        _service.clearOverrides();
        QVERIFY(await(UserService().fetchMe()));
        // One refresh from the failed attempt and one from this call: the session remembers that
        // its token was refused and renews it before going on.
        QCOMPARE(_service.requestsTo(refreshPath).size(), 2);
        QCOMPARE(_expiries, 0);
    }

    // A refusal that comes after its session was signed out and another signed in leaves the new one be.
    void fetchMe401OfAnEndedSessionKeepsTheNext()
    {
        // The handler runs while the profile request is still waiting for its reply, which places
        // the new sign-in exactly between sending the old token and receiving its refusal.
        _service.override(
            "GET", QStringLiteral("/api/3001/user/me"), [this](const standin::RecordedRequest &) {
                // Meanwhile the user signed in again; the new session is held as soon as it is stored.
                standin::AuthData &auth = _service.data().auth;
                const auto tokens =
                    auth.signIn(*auth.accountByLogin(QStringLiteral("demo")), QStringLiteral("test"));
                // The handler has to return a reply and cannot await, so the storing is started
                // and left to run on its own.
                detach(AuthService::storeSession(tokens.accessToken, tokens.refreshToken, false));
                return Reply::message(401, QStringLiteral("Unauthorized"));
            });
        QVERIFY(!await(UserService().fetchMe()));
        QCOMPARE(_expiries, 0);
        // The 401 belongs to the token that was sent, so it must be matched against that session;
        // acting on whichever session is current would sign the user out of the new one.
        QVERIFY(await(AuthService::getToken()));
    }

    void signedOutSendsNothing()
    {
        QVERIFY(signOut());
        // Cleared after the sign-out, which may itself send a request; otherwise the final check
        // for an empty list would count it.
        _service.clearRequests();
        UserService users;
        QVERIFY(!await(users.fetchMe()));
        QVERIFY(!await(users.fetchLoginLogs()));
        QVERIFY(!await(users.setAvatar(QStringLiteral("f1"))));
        // Calls that report a text say why they failed even though nothing was sent. The wording
        // differs: the password change adds a request to sign in again.
        QCOMPARE(await(users.follow(QStringLiteral("quantqueen"))).error(),
                 QStringLiteral("Session expired."));
        QCOMPARE(await(users.unfollow(QStringLiteral("quantqueen"))).error(),
                 QStringLiteral("Session expired."));
        QVERIFY(!await(users.listFollowing()));
        QVERIFY(!await(users.listSessions()));
        QCOMPARE(await(users.revokeSession(QStringLiteral("s1"))).error(),
                 QStringLiteral("Session expired."));
        QCOMPARE(await(users.changePassword(QStringLiteral("a"), QStringLiteral("b"))).error(),
                 QStringLiteral("Session expired. Please sign in again."));
        QVERIFY(_service.requests().isEmpty());
    }

    void loginLogs()
    {
        const auto page = await(UserService().fetchLoginLogs(2));
        QVERIFY(page);
        const auto request = _service.requests().last();
        QCOMPARE(request.path, QStringLiteral("/api/3001/user/me/login-logs"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
        QCOMPARE(page->page, 2);
        QCOMPARE(page->data.size(), 20);
        // More than 40 entries guarantees that page 2 is a full page of 20, as the check above
        // expects.
        QVERIFY(page->total > 40);
        // Division rounded up: 41 entries give (41 + 19) / 20 = 3 pages, while 40 would give 59 /
        // 20 = 2.
        QCOMPARE(page->pages, (page->total + 19) / 20);
        QVERIFY(page->data.first().loginAt);
        // The time is converted to the local zone on reading, so the views can show it as it is.
        QCOMPARE(page->data.first().loginAt->timeSpec(), Qt::LocalTime);
    }

    void loginLogsDefaults()
    {
        // An entry with an unreadable date is kept and merely lacks its date; one bad row does not
        // spoil the page.
        const QJsonArray rows{QJsonObject{{QStringLiteral("loginAt"), QStringLiteral("not a date")}}};
        _service.override("GET", QStringLiteral("/api/3001/user/me/login-logs"),
                          dataReply(QJsonObject{{QStringLiteral("data"), rows}}));
        const auto page = await(UserService().fetchLoginLogs(3));
        QVERIFY(page);
        // Missing counts get defaults: the total is 0, the page is the one asked for (3), and
        // there is at least 1 page.
        QCOMPARE(page->total, 0);
        QCOMPARE(page->page, 3);
        QCOMPARE(page->pages, 1);
        QVERIFY(!page->data.first().loginAt);
        QVERIFY(!page->data.first().success);

        // Replaces the reply set above for the same route. The list of rows is the one part
        // without a default, so a body with only a total is a wrong shape.
        _service.override("GET", QStringLiteral("/api/3001/user/me/login-logs"),
                          dataReply(QJsonObject{{QStringLiteral("total"), 4}}));
        QVERIFY(await(UserService().fetchLoginLogs()).failedWith(ApiFailureKind::wrongShape));

        _service.override("GET", QStringLiteral("/api/3001/user/me/login-logs"),
                          Reply::message(500, QStringLiteral("x")));
        QVERIFY(!await(UserService().fetchLoginLogs()));
    }

    // Both 200 and 201 count as success.
    void setAvatar_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("201") << 201 << true;
        QTest::newRow("404") << 404 << false;
    }

    void setAvatar()
    {
        QFETCH(int, status);
        _service.override("POST", QStringLiteral("/api/3001/user/me/set-avatar"),
                          Reply::message(status, QString()));
        QTEST(await(UserService().setAvatar(QStringLiteral("file-9"))).ok(), "accepted");
        const auto request = _service.requests().last();
        QCOMPARE(request.body,
                 QJsonValue(QJsonObject{{QStringLiteral("avatarToken"), QStringLiteral("file-9")}}));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    // Upload, make it the avatar, download it: the whole photo change against the stand-in.
    void uploadAvatarRoundTrip()
    {
        QTemporaryDir dir;
        // The upper-case ending also checks that the type is found whatever the case of the
        // extension, while the name is sent unchanged.
        const QString path = dir.filePath(QStringLiteral("me.JPG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Starts with the JPEG signature, because the upload looks at the content as well as the
        // name; what follows need not be a valid picture.
        const QByteArray bytes = QByteArray("\xff\xd8\xff\xe0") + " not really a jpeg";
        file.write(bytes);
        // Closing writes out the buffered bytes, so the upload that opens the file by its path
        // finds all of them.
        file.close();

        const auto id = await(UserService().uploadAvatar(path));
        QVERIFY(id && !id->isEmpty());
        const auto upload = _service.requestsTo(QStringLiteral("/api/3002/file/upload-file")).value(0);
        // The file service is called without the session token, unlike the profile calls.
        QVERIFY(upload.header("Authorization").isEmpty());
        const QJsonObject body = upload.body.toObject();
        QCOMPARE(body.value(QStringLiteral("filename")).toString(), QStringLiteral("me.JPG"));
        QCOMPARE(body.value(QStringLiteral("originalName")).toString(), QStringLiteral("me.JPG"));
        QCOMPARE(body.value(QStringLiteral("mimeType")).toString(), QStringLiteral("image/jpeg"));
        // The picture travels as Base64 text inside the JSON body; decoding it must give back the
        // same bytes.
        QCOMPARE(QByteArray::fromBase64(body.value(QStringLiteral("data")).toString().toLatin1()), bytes);

        QVERIFY(await(UserService().setAvatar(*id)));
        // Uploading alone does not change the profile: the id returned has to be passed to
        // setAvatar, and only then does the profile carry it.
        QCOMPARE(await(UserService().fetchMe())->avatar, id.toOptional());
        const HttpResponse download = await(HttpClient::get(UserService::avatarUrl(*id)));
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body, bytes);
    }

    void uploadAvatarRefused_data()
    {
        const QByteArray png("\x89PNG\r\n\x1a\n");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sent");
        // The content decides, not the name: plain text stays unsent though its name ends in .png.
        QTest::newRow("text named .png") << "notes.png" << QByteArray("just some notes") << false;
        QTest::newRow("TIFF") << "scan.tiff" << QByteArray("II*\0") << false;
        // The signature has 8 bytes, so 8 + (limit - 8 + 1) is one byte over the limit. It starts
        // like a real PNG so that only the size can be the reason for refusing it.
        QTest::newRow("over 5 MB") << "big.png"
                                   << png + QByteArray(UserService::kMaxUploadBytes - png.size() + 1, '\0')
                                   << false;
        // The service's own refusal: a picture whose name has no known extension goes as octet-stream.
        QTest::newRow("refused by the service") << "photo.img" << png << true;
    }

    // A file that is no picture or is larger than 5 MB is not sent; what the service refuses gives none.
    void uploadAvatarRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sent);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Only uploads made from here on may count, since one row expects exactly one and the
        // others expect none.
        _service.clearRequests();

        QVERIFY(!await(UserService().uploadAvatar(file.fileName())));

        const auto uploads = _service.requestsTo(QStringLiteral("/api/3002/file/upload-file"));
        QCOMPARE(uploads.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(uploads.first().body.toObject().value(QStringLiteral("mimeType")).toString(),
                     QStringLiteral("application/octet-stream"));
    }

    // A file that cannot be opened gives the connection text although nothing was sent, but its
    // kind is refused rather than noReply, so code that tells the two apart must look at the kind.
    void uploadOfAMissingFileFails()
    {
        QTemporaryDir dir;
        const auto uploaded = await(UserService().uploadAvatar(dir.filePath("missing.png")));
        QVERIFY(uploaded.failedWith(ApiFailureKind::refused));
        QCOMPARE(uploaded.failure().text, QStringLiteral("Connection error. Check your server."));
        QVERIFY(_service.requestsTo(QStringLiteral("/api/3002/file/upload-file")).isEmpty());
    }

    void uploadOfExactly5MbIsSent()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("large.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray png("\x89PNG\r\n\x1a\n");
        // 8 + (limit - 8) makes exactly the limit, which is still allowed; together with the row
        // one byte larger this fixes the comparison at both sides.
        file.write(png + QByteArray(UserService::kMaxUploadBytes - png.size(), '\0'));
        file.close();
        QVERIFY(await(UserService().uploadAvatar(file.fileName())));
    }

    void mimeFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::newRow("png") << "a.png"
                             << "image/png";
        // Only the part after the last dot counts, in any case: "a.b.JPG" is read as "jpg".
        QTest::newRow("JPG") << "a.b.JPG"
                             << "image/jpeg";
        QTest::newRow("jpeg") << "a.jpeg"
                              << "image/jpeg";
        QTest::newRow("gif") << "a.gif"
                             << "image/gif";
        QTest::newRow("webp") << "a.webp"
                              << "image/webp";
        QTest::newRow("tiff") << "a.tiff"
                              << "application/octet-stream";
        // A name without a dot is taken as an extension as a whole, so "png" alone still gives a
        // type.
        QTest::newRow("no dot, png") << "png"
                                     << "image/png";
    }

    void mimeFromName()
    {
        QFETCH(QString, name);
        QTEST(UserService::mimeFromName(name), "mime");
    }

    void avatarUrlKeepsTheIdInOneSegment()
    {
        // The id holds a slash, a space and a question mark, each of which would change the URL if
        // it were pasted in raw.
        const QUrl url = UserService::avatarUrl(QStringLiteral("../a b?x"));
        // The slash becomes %2F, so the dots stay part of one segment and cannot climb to a parent
        // path; the question mark becomes %3F, so no query begins.
        QCOMPARE(url.path(QUrl::FullyEncoded), QStringLiteral("/api/3002/file/download/..%2Fa%20b%3Fx"));
        QVERIFY(!url.hasQuery());
        // No id means no picture, shown by an empty URL instead of one that points at the bare
        // download path.
        QVERIFY(UserService::avatarUrl(QString()).isEmpty());
    }

    void follow_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("follow 200") << true << 200 << "";
        QTest::newRow("follow 201") << true << 201 << "";
        QTest::newRow("follow 404") << true << 404 << "User not found.";
        QTest::newRow("follow 500") << true << 500 << "Failed to follow.";
        QTest::newRow("unfollow 200") << false << 200 << "";
        // 201 is a success for following but a failure for unfollowing, where only 200 is
        // accepted.
        QTest::newRow("unfollow 201") << false << 201 << "Failed to unfollow.";
        QTest::newRow("unfollow 404") << false << 404 << "User not found.";
    }

    void follow()
    {
        QFETCH(bool, following);
        QFETCH(int, status);
        QFETCH(QString, error);
        const QByteArray method = following ? "POST" : "DELETE";
        _service.override(method, QStringLiteral("/api/3001/user/follow/:username"),
                          Reply::message(status, QString()));
        // The slash and the space must be escaped in the path: an unescaped slash would split the
        // name in two and miss the route.
        const QString name = QStringLiteral("a/b c");
        const auto result =
            await(following ? UserService().follow(name) : UserService().unfollow(name)).error();
        QCOMPARE(result.value_or(QString()), error);
        // Tells an absent error from an empty one, which the comparison above cannot do because
        // value_or turns both into an empty string.
        QCOMPARE(result.has_value(), !error.isEmpty());
        const auto request = _service.requests().last();
        QCOMPARE(request.method, method);
        QCOMPARE(request.param(QStringLiteral("username")), name);
        QVERIFY(request.rawBody.isEmpty());
    }

    void accountCallsHaveADeadline_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("profile") << "profile" << QByteArray("GET") << "/api/3001/user/me";
        QTest::newRow("login history") << "history" << QByteArray("GET") << "/api/3001/user/me/login-logs";
        QTest::newRow("set avatar") << "avatar" << QByteArray("POST") << "/api/3001/user/me/set-avatar";
        QTest::newRow("upload") << "upload" << QByteArray("POST") << "/api/3002/file/upload-file";
        QTest::newRow("change password")
            << "password" << QByteArray("POST") << "/api/3001/user/me/change-password";
    }

    // A service that never answers ends the call without a reply, read as the connection text.
    void accountCallsHaveADeadline()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // The delay of 5 s lies between the two timeouts: far beyond the 100 ms set below, yet
        // within the 12 s of UserService. A call that used the wrong one of the two would get its
        // reply and fail this test.
        _service.override(method, path, Reply{.status = 200, .delay = 5s});
        AuthService::timeout = 100ms;
        QTemporaryDir dir;
        QFile image(dir.filePath(QStringLiteral("me.png")));
        QVERIFY(image.open(QIODevice::WriteOnly));
        // The upload row needs content that passes the picture check, or it would fail before
        // sending anything and never meet the deadline.
        image.write("\x89PNG\r\n\x1a\n");
        image.close();

        const std::optional<ApiFailure> failure = await(runUserCall(call, image.fileName()));
        QVERIFY(failure);
        QCOMPARE(int(failure->kind), int(ApiFailureKind::noReply));
        QCOMPARE(failure->text, QStringLiteral("Connection error. Check your server."));
        // The request went out once and was not repeated after the deadline.
        QCOMPARE(_service.requestsTo(path).size(), 1);
    }

    void followTimesOut()
    {
        // Following is bound by UserService::timeout, not by the AuthService one; with that left
        // at 30 s, the reply after 2 s would arrive in time if the wrong one were used.
        UserService::timeout = 100ms;
        _service.override("POST", QStringLiteral("/api/3001/user/follow/:username"),
                          Reply{.status = 201, .delay = 2s});
        QCOMPARE(await(UserService().follow(QStringLiteral("quantqueen"))).error(),
                 QStringLiteral("Connection error."));
    }

    void followAgainstTheStandIn()
    {
        UserService users;
        QCOMPARE(await(users.follow(QStringLiteral("delta_dan"))).error(), std::nullopt);
        QCOMPARE(await(users.follow(QStringLiteral("nobody_here"))).error(),
                 QStringLiteral("User not found."));
        // An empty name gets the same answer as an unknown one.
        QCOMPARE(await(users.follow(QString())).error(), QStringLiteral("User not found."));
        const auto list = await(users.listFollowing());
        QVERIFY(list);
        QStringList names;
        for (const FollowedTrader &trader : *list)
            names << trader.username;
        // The newly followed trader comes last, after the two the demo account already follows, so
        // the order of the service is kept.
        QCOMPARE(names, QStringList({"quantqueen", "luna_whale", "delta_dan"}));
        // Takes back the follow made above, so the demo account's list is as it was.
        QCOMPARE(await(users.unfollow(QStringLiteral("delta_dan"))).error(), std::nullopt);
    }

    void listFollowingShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count"); // -1: none
        // Reading is lenient here: data that is no list counts as an empty list, not as a failure.
        QTest::newRow("object data") << QByteArray(R"({"data":{"username":"x"}})") << 200 << 0;
        // Of three items only the object is kept; the number and the null are skipped, and a
        // numeric avatar is turned into text.
        QTest::newRow("mixed items") << QByteArray(R"({"data":[{"username":"x","avatar":7},3,null]})") << 200
                                     << 1;
        QTest::newRow("refused") << QByteArray(R"({"data":[]})") << 403 << -1;
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << -1;
    }

    void listFollowingShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, count);
        _service.override("GET", QStringLiteral("/api/3001/user/me/following"),
                          Reply{.status = status, .body = body});
        const auto list = await(UserService().listFollowing());
        // -1 stands for a failed call, so that it cannot be confused with an empty list, which
        // gives 0.
        QCOMPARE(list ? int(list->size()) : -1, count);
        if (count == 1)
            QCOMPARE(list->first().avatar, QStringLiteral("7"));
    }

    void listSessionsShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count"); // -1: none
        // The list is accepted both inside a data object and at the top level, as the next row
        // shows.
        QTest::newRow("inside data") << QByteArray(R"({"data":{"sessions":[{"sessionId":1}]}})") << 200 << 1;
        QTest::newRow("without data")
            << QByteArray(R"({"sessions":[{"sessionId":"a"},{"sessionId":"b"}]})") << 200 << 2;
        QTest::newRow("no sessions") << QByteArray(R"({"data":{}})") << 200 << 0;
        // Stricter than the followed traders: a list of the wrong type, or a single item that is
        // no object, fails the whole call, whereas a missing list is just empty.
        QTest::newRow("sessions not a list") << QByteArray(R"({"data":{"sessions":{}}})") << 200 << -1;
        QTest::newRow("item not an object") << QByteArray(R"({"sessions":[1]})") << 200 << -1;
        QTest::newRow("refused") << QByteArray(R"({"sessions":[]})") << 500 << -1;
    }

    void listSessionsShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, count);
        _service.override("GET", QStringLiteral("/api/3001/user/me/sessions"),
                          Reply{.status = status, .body = body});
        const auto list = await(UserService().listSessions());
        QCOMPARE(list ? int(list->size()) : -1, count);
    }

    void sessionDefaults()
    {
        // Taken before the session is read, as the lower bound for a creation time that is filled
        // in with the current time when missing.
        const QDateTime before = QDateTime::currentDateTime();
        const auto list = await(UserService().listSessions());
        QVERIFY(list && list->size() >= 3); // this sign-in and the two demo devices
        const auto session =
            UserSession::read(testing::readerOf(QJsonObject{{QStringLiteral("sessionId"), 42}}));
        QCOMPARE(session.sessionId, QStringLiteral("42"));
        QCOMPARE(session.deviceInfo, QStringLiteral("Unknown device"));
        // One second of slack keeps the check from failing over rounding or a small clock
        // adjustment.
        QVERIFY(session.createdAt >= before.addSecs(-1));
        QVERIFY(!session.lastActiveAt);
    }

    void revokeSession_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("200") << 200 << "";
        // Only 200 counts as ended here; another success status is reported as a failure.
        QTest::newRow("201") << 201 << "Failed to revoke session.";
        QTest::newRow("404") << 404 << "Session not found or already ended.";
    }

    void revokeSession()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        _service.override("DELETE", QStringLiteral("/api/3001/user/me/sessions/:id"),
                          Reply::message(status, QString()));
        const auto result = await(UserService().revokeSession(QStringLiteral("s/1"))).error();
        QCOMPARE(result.value_or(QString()), error);
        QCOMPARE(_service.requests().last().param(QStringLiteral("id")), QStringLiteral("s/1"));
    }

    void revokeADemoDevice()
    {
        UserService users;
        QCOMPARE(await(users.revokeSession(QStringLiteral("dev-91c4"))).error(), std::nullopt);
        // The first call ended the session, so repeating it finds nothing; revoking twice is an
        // error, not a silent success.
        QCOMPARE(await(users.revokeSession(QStringLiteral("dev-91c4"))).error(),
                 QStringLiteral("Session not found or already ended."));
        // Cleared so that the check below speaks only of the call with an empty id, which is
        // answered without asking the service.
        _service.clearRequests();
        QCOMPARE(await(users.revokeSession(QString())).error(),
                 QStringLiteral("Session not found or already ended."));
        QVERIFY(_service.requests().isEmpty());
    }

    void changePassword_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("201") << 201 << QByteArray("{}") << "";
        QTest::newRow("message") << 400 << QByteArray(R"({"message":"Current password is incorrect"})")
                                 << "Current password is incorrect";
        // Several messages are joined with line breaks, so each one shows on its own line.
        QTest::newRow("message list")
            << 400 << QByteArray(R"({"message":["too short","no digit"]})") << "too short\nno digit";
        // An empty message is passed on as it is: the call has failed although its text is empty,
        // so callers must test for the presence of an error, not for its text.
        QTest::newRow("empty message") << 400 << QByteArray(R"({"message":""})") << "";
        // A body that is not JSON holds no message to show, so a fixed text takes its place.
        QTest::newRow("not JSON") << 502 << QByteArray("Bad gateway")
                                  << "Could not change your password. Please try again.";
    }

    void changePassword()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        _service.override("POST", QStringLiteral("/api/3001/user/me/change-password"),
                          Reply{.status = status, .body = body});
        const auto result =
            await(UserService().changePassword(QStringLiteral("old pass"), QStringLiteral("new pass")))
                .error();
        // Success is judged from the status alone, which covers the row whose error text is empty.
        QCOMPARE(result.has_value(), status != 201);
        QCOMPARE(result.value_or(QString()), error);
        QCOMPARE(_service.requests().last().body,
                 QJsonValue(QJsonObject{{QStringLiteral("currentPassword"), QStringLiteral("old pass")},
                                        {QStringLiteral("newPassword"), QStringLiteral("new pass")}}));
    }

    void changePasswordAgainstTheStandIn()
    {
        UserService users;
        QCOMPARE(await(users.changePassword(QStringLiteral("wrong"), QStringLiteral("newpass123"))).error(),
                 QStringLiteral("Current password is incorrect"));
        QCOMPARE(
            await(users.changePassword(QStringLiteral("demo1234"), QStringLiteral("newpass123"))).error(),
            std::nullopt);
        // Looks into the service's own data, since a success reply alone would not show that the
        // password was really replaced.
        QCOMPARE(_service.data().auth.accountByLogin(QStringLiteral("demo"))->password,
                 QStringLiteral("newpass123"));
        _service.data().auth.accountByLogin(QStringLiteral("demo"))->password = QStringLiteral("demo1234");
    }
};

TALVIX_TEST(UserTest);
#include "user-service-test.moc"
