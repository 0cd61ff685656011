/*
 * Talks to the user and file services about the signed-in user: profile, avatar, login logs,
 * followed traders, sessions and password. A call made for the user first awaits the bearer
 * headers and stops before any request if there is no token. Replies are checked by status, then
 * read through JSON helpers that throw on a wrong shape. The follow and session calls use a shared
 * deadline and turn exceptions into a result; the profile, log, avatar and password calls let them
 * reach the caller. Where a call returns optional text as its outcome, an empty optional means
 * success and the text is the error to show.
 */
#include "user.service.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/error-text.h"
#include "core/errors.h"
#include "core/json-reader.h"
#include "services/api-config.h"
#include "services/auth.service.h"

#include <stdexcept>

namespace talvix {

// Read each time a request is built, so a change applies to requests made after it.
std::chrono::milliseconds UserService::timeout{12000};

namespace {
// Literals stay out of co_await and co_return expressions: GCC 12 mishandles them there.
const QByteArray kGet = "GET";
const QByteArray kPost = "POST";
const QByteArray kDelete = "DELETE";
const QString kSessionExpiredText = QStringLiteral("Session expired.");
const QString kConnectionErrorText = QStringLiteral("Connection error.");
const QString kUserNotFoundText = QStringLiteral("User not found.");
const QString kSessionNotFoundText = QStringLiteral("Session not found or already ended.");
const QString kFollowFailedText = QStringLiteral("Failed to follow.");
const QString kUnfollowFailedText = QStringLiteral("Failed to unfollow.");
const QString kRevokeFailedText = QStringLiteral("Failed to revoke session.");
const QString kSignInAgainText = QStringLiteral("Session expired. Please sign in again.");
const QString kPasswordFailedText = QStringLiteral("Could not change your password. Please try again.");
const QString kDataKey = QStringLiteral("data");
const QString kSessionsKey = QStringLiteral("sessions");

HttpClient::Headers bearerHeaders(const QString &token)
{
    return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
}

// An id or name as one path segment: a "/" or "?" in it cannot reach another resource.
QString segment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Strict mode does not repair a malformed address but yields an invalid URL, so anything variable
// in the path must be percent-encoded before it comes here.
QUrl url(const QString &base, const QString &path)
{
    return QUrl(base + path, QUrl::StrictMode);
}

// Text that is not JSON parses to a null document, so it ends in the same type error as a JSON
// array does.
QJsonObject bodyObject(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        JsonReader::throwTypeError(QStringLiteral("reply"), QStringLiteral("an object"));
    return doc.object();
}

// The reply's `data`, which must be an object.
JsonReader dataObject(const QByteArray &body)
{
    // A missing key gives an undefined value, which is no object either, so a reply without `data`
    // throws too.
    const QJsonValue data = bodyObject(body).value(QLatin1String("data"));
    if (!data.isObject())
        JsonReader::throwTypeError(QStringLiteral("data"), QStringLiteral("an object"));
    return JsonReader(data.toObject());
}

QString replyLine(const HttpResponse &response)
{
    return QString::number(response.status) + QLatin1Char(' ') + QString::fromUtf8(response.body);
}

// A request to the user base with the deadline of the follow and session calls.
HttpRequest timed(const QByteArray &method, const QString &path, const HttpClient::Headers &headers)
{
    return {method, url(UserService::_userBaseUrl(), path), headers, std::nullopt, UserService::timeout};
}

// Only these two count: a 204 is a failure to the calls that use this check. The delete calls
// below are stricter and take 200 alone.
bool isOk(int status)
{
    return status == 200 || status == 201;
}
} // namespace

QString UserService::_userBaseUrl()
{
    return AuthService::_baseUrl();
}

// Avatar upload and download go to this base, while the other calls here go to the user base.
QString UserService::_fileBaseUrl()
{
    return ApiConfig::service(3002);
}

// An empty result means that there is no usable token. Callers must test it before dereferencing,
// and each ends with its own failure value without sending anything.
QCoro::Task<std::optional<HttpClient::Headers>> UserService::_authHeaders()
{
    const std::optional<QString> token = co_await AuthService::getValidToken();
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return bearerHeaders(*token);
}

// Looks only at what follows the last dot, in lower case: "me.old.PNG" gives image/png. A name
// without a dot is taken whole, so "photo" falls through to the general binary type.
QString UserService::_mimeFromName(const QString &fileName)
{
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QStringLiteral("application/octet-stream");
}

// An empty id gives an empty URL rather than the address of the bare download path. An id such as
// "a/b" becomes "a%2Fb" and stays one segment.
QUrl UserService::avatarUrl(const QString &fileId)
{
    if (fileId.isEmpty())
        return {};
    return url(_fileBaseUrl(), QStringLiteral("/file/download/") + segment(fileId));
}

// Gives the profile on a 200 and nothing on any other status. A 200 whose body has the wrong shape
// throws to the caller instead.
QCoro::Task<std::optional<UserProfile>> UserService::fetchMe()
{
    const auto headers = co_await _authHeaders();
    if (!headers)
        co_return std::nullopt;
    const QUrl target = url(_userBaseUrl(), QStringLiteral("/user/me"));
    const HttpResponse response = co_await HttpClient::get(target, *headers);
    if (response.status == 200)
        co_return UserProfile::read(dataObject(response.body));
    qWarning().noquote() << "❌ /user/me failed: " + replyLine(response);
    // Of the calls here, only this one reports a 401 as the end of the session. It is awaited, so
    // the handling is done before the caller sees the empty result.
    if (response.status == 401)
        co_await AuthService::_handleSessionExpired();
    co_return std::nullopt;
}

// Asks for one page of 20 entries; page 2 gives the query "page=2&limit=20". The page number also
// goes to the reader along with the reply.
QCoro::Task<std::optional<LoginLogPage>> UserService::fetchLoginLogs(int page)
{
    const auto headers = co_await _authHeaders();
    if (!headers)
        co_return std::nullopt;
    QUrl target = url(_userBaseUrl(), QStringLiteral("/user/me/login-logs"));
    target.setQuery(QStringLiteral("page=%1&limit=20").arg(page));
    const HttpResponse response = co_await HttpClient::get(target, *headers);
    if (response.status == 200)
        co_return LoginLogPage::read(dataObject(response.body), page);
    qWarning().noquote() << "❌ login-logs failed: " + replyLine(response);
    co_return std::nullopt;
}

// The id is taken by value because the coroutine suspends: a reference could outlive the caller's
// string. The other calls here that take text do the same.
QCoro::Task<bool> UserService::setAvatar(QString fileId)
{
    const auto headers = co_await _authHeaders();
    if (!headers)
        co_return false;
    const QUrl target = url(_userBaseUrl(), QStringLiteral("/user/me/set-avatar"));
    const QJsonObject body{{QStringLiteral("avatarToken"), fileId}};
    const HttpResponse response = co_await HttpClient::sendJson(kPost, target, body, *headers);
    if (isOk(response.status))
        co_return true;
    qWarning().noquote() << "❌ set-avatar failed: " + replyLine(response);
    co_return false;
}

// Sends the file inside a JSON body and returns the reply's `data` as text. A file that cannot be
// opened throws, while a refused upload gives an empty result.
QCoro::Task<std::optional<QString>> UserService::uploadAvatar(QString filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + file.errorString()).toStdString());
    // The whole file is held in memory, and base64 adds a third to it: every 3 bytes become 4
    // characters, so 300 KB are sent as about 400 KB.
    const QByteArray bytes = file.readAll();
    const QString name = QFileInfo(filePath).fileName();
    const QJsonObject body{
        {QStringLiteral("filename"), name},
        {QStringLiteral("originalName"), name},
        {QStringLiteral("mimeType"), _mimeFromName(name)},
        {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())},
    };
    const QUrl target = url(_fileBaseUrl(), QStringLiteral("/file/upload-file"));
    const HttpClient::Headers headers{{"Content-Type", "application/json"}};
    const HttpResponse response = co_await HttpClient::sendJson(kPost, target, body, headers);
    if (isOk(response.status)) {
        const JsonReader reply(bodyObject(response.body));
        // A success status without `data` leaves no id to hand back, so it ends like a failure,
        // though without a log line.
        if (!reply.has(QStringLiteral("data")))
            co_return std::nullopt;
        co_return reply.anyAsText(kDataKey);
    }
    qWarning().noquote() << "❌ Avatar upload failed: " + replyLine(response);
    co_return std::nullopt;
}

// Returns nothing when the follow went through, else the text to show. The session is checked
// before the name, so a signed-out user with an empty name is told about the session.
QCoro::Task<std::optional<QString>> UserService::follow(QString username)
{
    try {
        const auto headers = co_await _authHeaders();
        if (!headers)
            co_return kSessionExpiredText;
        // An empty name would leave the path without its last segment and so address something
        // else; it is answered here as an unknown user.
        if (username.isEmpty())
            co_return kUserNotFoundText;
        const HttpRequest request =
            timed(kPost, QStringLiteral("/user/follow/") + segment(username), *headers);
        const HttpResponse response = co_await HttpClient::send(request);
        if (isOk(response.status))
            co_return std::nullopt;
        co_return response.status == 404 ? kUserNotFoundText : kFollowFailedText;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ follow error: " + QString::fromUtf8(e.what());
    }
    // Reached only from the catch block, as each path through the try returns. A reply that could
    // not be had and any other exception on the way thus give the same text.
    co_return kConnectionErrorText;
}

// The same path as for following, with DELETE as the method.
QCoro::Task<std::optional<QString>> UserService::unfollow(QString username)
{
    try {
        const auto headers = co_await _authHeaders();
        if (!headers)
            co_return kSessionExpiredText;
        if (username.isEmpty())
            co_return kUserNotFoundText;
        const HttpRequest request =
            timed(kDelete, QStringLiteral("/user/follow/") + segment(username), *headers);
        const HttpResponse response = co_await HttpClient::send(request);
        if (response.status == 200)
            co_return std::nullopt;
        co_return response.status == 404 ? kUserNotFoundText : kUnfollowFailedText;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ unfollow error: " + QString::fromUtf8(e.what());
    }
    co_return kConnectionErrorText;
}

// An empty optional means that the list is not known, after a missing token, a status other than
// 200 or an exception. An empty list means that the reply named no traders.
QCoro::Task<std::optional<QList<FollowedTrader>>> UserService::listFollowing()
{
    try {
        const auto headers = co_await _authHeaders();
        if (!headers)
            co_return std::nullopt;
        const HttpRequest request = timed(kGet, QStringLiteral("/user/me/following"), *headers);
        const HttpResponse response = co_await HttpClient::send(request);
        if (response.status != 200)
            co_return std::nullopt;
        const QJsonValue data = bodyObject(response.body).value(QLatin1String("data"));
        // A 200 whose `data` is missing or null counts as following nobody, not as an error.
        if (!data.isArray())
            co_return QList<FollowedTrader>();
        co_return JsonReader::readObjectList(data.toArray(), FollowedTrader::read, false);
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ listFollowing error: " + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<UserSession>>> UserService::listSessions()
{
    try {
        const auto headers = co_await _authHeaders();
        if (!headers)
            co_return std::nullopt;
        const HttpRequest request = timed(kGet, QStringLiteral("/user/me/sessions"), *headers);
        const HttpResponse response = co_await HttpClient::send(request);
        if (response.status != 200) {
            qWarning().noquote() << "❌ /user/me/sessions failed: " + QString::number(response.status);
            co_return std::nullopt;
        }
        const QJsonObject body = bodyObject(response.body);
        const QJsonValue data = body.value(QLatin1String("data"));
        // Accepts both {"data": {"sessions": [...]}} and {"sessions": [...]}: without `data`, the
        // body itself is searched. A `data` of another type, such as a number, throws below and
        // ends as an unknown list.
        const QJsonValue holder = data.isUndefined() || data.isNull() ? QJsonValue(body) : data;
        if (!holder.isObject())
            JsonReader::throwTypeError(QStringLiteral("data"), QStringLiteral("an object"));
        co_return JsonReader(holder.toObject()).objectListStrict(kSessionsKey, UserSession::read);
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ listSessions error: " + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

// Works like unfollowing, with a session id as the last segment. A 404 also covers a session that
// ended before the request, which the text says.
QCoro::Task<std::optional<QString>> UserService::revokeSession(QString sessionId)
{
    try {
        const auto headers = co_await _authHeaders();
        if (!headers)
            co_return kSessionExpiredText;
        if (sessionId.isEmpty())
            co_return kSessionNotFoundText;
        const HttpRequest request =
            timed(kDelete, QStringLiteral("/user/me/sessions/") + segment(sessionId), *headers);
        const HttpResponse response = co_await HttpClient::send(request);
        if (response.status == 200)
            co_return std::nullopt;
        co_return response.status == 404 ? kSessionNotFoundText : kRevokeFailedText;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ revokeSession error: " + QString::fromUtf8(e.what());
    }
    co_return kConnectionErrorText;
}

// Returns nothing on success, else the text to show. Exceptions are not caught here, so the caller
// has to handle a failed connection itself.
QCoro::Task<std::optional<QString>> UserService::changePassword(QString currentPassword, QString newPassword)
{
    const auto headers = co_await _authHeaders();
    if (!headers)
        co_return kSignInAgainText;
    const QUrl target = url(_userBaseUrl(), QStringLiteral("/user/me/change-password"));
    const QJsonObject body{{QStringLiteral("currentPassword"), currentPassword},
                           {QStringLiteral("newPassword"), newPassword}};
    const HttpResponse response = co_await HttpClient::sendJson(kPost, target, body, *headers);
    if (isOk(response.status))
        co_return std::nullopt;
    // The message is taken from the reply's body, with the fixed text handed over as the fallback.
    co_return errorMessage(response.body, kPasswordFailedText);
}

} // namespace talvix
