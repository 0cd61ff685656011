#include "user.service.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/error-text.h"
#include "core/json-reader.h"
#include "services/account/auth.service.h"
#include "services/shell/api-config.h"

#include <stdexcept>

namespace talvix {

std::chrono::milliseconds UserService::timeout{12000};

namespace {
// Arguments and results stay out of co_await and co_return expressions as named values: GCC 12
// mishandles temporaries there.
const QByteArray kGet = "GET";
const QByteArray kPost = "POST";
const QByteArray kDelete = "DELETE";
const std::optional<QJsonObject> kNoBody;
constexpr bool kTimed = true;
constexpr bool kUntimed = false;

const QString kMePath = QStringLiteral("/user/me");
const QString kLoginLogsPath = QStringLiteral("/user/me/login-logs?page=%1&limit=20");
const QString kSetAvatarPath = QStringLiteral("/user/me/set-avatar");
const QString kUploadPath = QStringLiteral("/file/upload-file");
const QString kDownloadPath = QStringLiteral("/file/download/");
const QString kFollowPath = QStringLiteral("/user/follow/");
const QString kFollowingPath = QStringLiteral("/user/me/following");
const QString kSessionsPath = QStringLiteral("/user/me/sessions");
const QString kChangePasswordPath = QStringLiteral("/user/me/change-password");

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

// An id or name as one path segment: a "/" or "?" in it cannot reach another resource.
QString segment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl url(const QString &base, const QString &path)
{
    return QUrl(base + path, QUrl::StrictMode);
}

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
    const QJsonValue data = bodyObject(body).value(kDataKey);
    if (!data.isObject())
        JsonReader::throwTypeError(kDataKey, QStringLiteral("an object"));
    return JsonReader(data.toObject());
}

// "❌ <what> failed: <status> <body>"
void logRefused(const char *what, const HttpResponse &response)
{
    qWarning().noquote() << QStringLiteral("❌ %1 failed: %2 %3")
                                .arg(QLatin1String(what), QString::number(response.status),
                                     QString::fromUtf8(response.body));
}

// "❌ <what> error: <error>", for the calls that turn every failure into their result.
void logError(const char *what, const std::exception &error)
{
    qWarning().noquote()
        << QStringLiteral("❌ %1 error: %2").arg(QLatin1String(what), QString::fromUtf8(error.what()));
}

bool isOk(int status)
{
    return status == 200 || status == 201;
}
} // namespace

QString UserService::_userBaseUrl()
{
    return AuthService::_baseUrl();
}

QString UserService::_fileBaseUrl()
{
    return ApiConfig::service(3002);
}

QCoro::Task<std::optional<HttpResponse>> UserService::_send(QByteArray method, QString path,
                                                            std::optional<QJsonObject> body, bool timed)
{
    const std::optional<QString> token = co_await AuthService::getValidToken();
    if (!token || token->isEmpty())
        co_return std::nullopt;
    HttpRequest request;
    request.method = method;
    request.url = url(_userBaseUrl(), path);
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token->toUtf8()}};
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    if (timed)
        request.deadline = timeout;
    const HttpResponse response = co_await HttpClient::send(request);
    co_return response;
}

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

QUrl UserService::avatarUrl(const QString &fileId)
{
    if (fileId.isEmpty())
        return {};
    return url(_fileBaseUrl(), kDownloadPath + segment(fileId));
}

QCoro::Task<std::optional<UserProfile>> UserService::fetchMe()
{
    const auto response = co_await _send(kGet, kMePath, kNoBody, kUntimed);
    if (!response)
        co_return std::nullopt;
    if (response->status == 200) {
        const UserProfile profile = UserProfile::read(dataObject(response->body));
        co_return profile;
    }
    logRefused("/user/me", *response);
    if (response->status == 401)
        co_await AuthService::_handleSessionExpired();
    co_return std::nullopt;
}

QCoro::Task<std::optional<LoginLogPage>> UserService::fetchLoginLogs(int page)
{
    const QString path = kLoginLogsPath.arg(page);
    const auto response = co_await _send(kGet, path, kNoBody, kUntimed);
    if (!response)
        co_return std::nullopt;
    if (response->status == 200) {
        const LoginLogPage logs = LoginLogPage::read(dataObject(response->body), page);
        co_return logs;
    }
    logRefused("login-logs", *response);
    co_return std::nullopt;
}

QCoro::Task<bool> UserService::setAvatar(QString fileId)
{
    const std::optional<QJsonObject> body = QJsonObject{{QStringLiteral("avatarToken"), fileId}};
    const auto response = co_await _send(kPost, kSetAvatarPath, body, kUntimed);
    if (!response)
        co_return false;
    if (isOk(response->status))
        co_return true;
    logRefused("set-avatar", *response);
    co_return false;
}

QCoro::Task<std::optional<QString>> UserService::uploadAvatar(QString filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("cannot read %1: %2").arg(filePath, file.errorString()).toStdString());
    const QString name = QFileInfo(filePath).fileName();
    const QJsonObject body{
        {QStringLiteral("filename"), name},
        {QStringLiteral("originalName"), name},
        {QStringLiteral("mimeType"), _mimeFromName(name)},
        {QStringLiteral("data"), QString::fromLatin1(file.readAll().toBase64())},
    };
    // The file service takes uploads without the bearer header.
    const QUrl target = url(_fileBaseUrl(), kUploadPath);
    const HttpClient::Headers headers{{"Content-Type", "application/json"}};
    const HttpResponse response = co_await HttpClient::sendJson(kPost, target, body, headers);
    if (!isOk(response.status)) {
        logRefused("Avatar upload", response);
        co_return std::nullopt;
    }
    const JsonReader reply(bodyObject(response.body));
    if (!reply.has(kDataKey))
        co_return std::nullopt;
    const QString fileId = reply.anyAsText(kDataKey);
    co_return fileId;
}

QCoro::Task<std::optional<QString>> UserService::follow(QString username)
{
    if (username.isEmpty())
        co_return kUserNotFoundText;
    try {
        const QString path = kFollowPath + segment(username);
        const auto response = co_await _send(kPost, path, kNoBody, kTimed);
        if (!response)
            co_return kSessionExpiredText;
        if (isOk(response->status))
            co_return std::nullopt;
        co_return response->status == 404 ? kUserNotFoundText : kFollowFailedText;
    } catch (const std::exception &e) {
        logError("follow", e);
    }
    co_return kConnectionErrorText;
}

QCoro::Task<std::optional<QString>> UserService::unfollow(QString username)
{
    if (username.isEmpty())
        co_return kUserNotFoundText;
    try {
        const QString path = kFollowPath + segment(username);
        const auto response = co_await _send(kDelete, path, kNoBody, kTimed);
        if (!response)
            co_return kSessionExpiredText;
        if (response->status == 200)
            co_return std::nullopt;
        co_return response->status == 404 ? kUserNotFoundText : kUnfollowFailedText;
    } catch (const std::exception &e) {
        logError("unfollow", e);
    }
    co_return kConnectionErrorText;
}

QCoro::Task<std::optional<QList<FollowedTrader>>> UserService::listFollowing()
{
    try {
        const auto response = co_await _send(kGet, kFollowingPath, kNoBody, kTimed);
        if (!response || response->status != 200)
            co_return std::nullopt;
        // Anything but a list counts as following nobody; items that are not objects are skipped.
        const QJsonArray data = bodyObject(response->body).value(kDataKey).toArray();
        const QList<FollowedTrader> traders = JsonReader::readObjectList(data, FollowedTrader::read, false);
        co_return traders;
    } catch (const std::exception &e) {
        logError("listFollowing", e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<UserSession>>> UserService::listSessions()
{
    try {
        const auto response = co_await _send(kGet, kSessionsPath, kNoBody, kTimed);
        if (!response)
            co_return std::nullopt;
        if (response->status != 200) {
            qWarning().noquote() << "❌ /user/me/sessions failed: " + QString::number(response->status);
            co_return std::nullopt;
        }
        // The list sits in `data`, or in the body itself when there is no `data`.
        const QJsonObject body = bodyObject(response->body);
        const QJsonValue data = body.value(kDataKey);
        const QJsonValue holder = data.isUndefined() || data.isNull() ? QJsonValue(body) : data;
        if (!holder.isObject())
            JsonReader::throwTypeError(kDataKey, QStringLiteral("an object"));
        const QList<UserSession> sessions =
            JsonReader(holder.toObject()).objectListStrict(kSessionsKey, UserSession::read);
        co_return sessions;
    } catch (const std::exception &e) {
        logError("listSessions", e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> UserService::revokeSession(QString sessionId)
{
    if (sessionId.isEmpty())
        co_return kSessionNotFoundText;
    try {
        const QString path = kSessionsPath + QLatin1Char('/') + segment(sessionId);
        const auto response = co_await _send(kDelete, path, kNoBody, kTimed);
        if (!response)
            co_return kSessionExpiredText;
        if (response->status == 200)
            co_return std::nullopt;
        co_return response->status == 404 ? kSessionNotFoundText : kRevokeFailedText;
    } catch (const std::exception &e) {
        logError("revokeSession", e);
    }
    co_return kConnectionErrorText;
}

QCoro::Task<std::optional<QString>> UserService::changePassword(QString currentPassword, QString newPassword)
{
    const std::optional<QJsonObject> body = QJsonObject{{QStringLiteral("currentPassword"), currentPassword},
                                                        {QStringLiteral("newPassword"), newPassword}};
    const auto response = co_await _send(kPost, kChangePasswordPath, body, kUntimed);
    if (!response)
        co_return kSignInAgainText;
    if (isOk(response->status))
        co_return std::nullopt;
    const QString error = errorMessage(response->body, kPasswordFailedText);
    co_return error;
}

} // namespace talvix
