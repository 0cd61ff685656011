#include "user.service.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "core/json-reader.h"
#include "services/account/auth.service.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

#include <stdexcept>

namespace talvix {

std::chrono::milliseconds UserService::timeout{12000};

namespace {
const ApiPath kMePath{"user", "me"};
const ApiPath kLoginLogsPath{"user", "me", "login-logs"};
const ApiPath kSetAvatarPath{"user", "me", "set-avatar"};
const ApiPath kFollowingPath{"user", "me", "following"};
const ApiPath kSessionsPath{"user", "me", "sessions"};
const ApiPath kChangePasswordPath{"user", "me", "change-password"};
const ApiPath kUploadPath{"file", "upload-file"};

const QString kUserNotFoundText = QStringLiteral("User not found.");
const QString kSessionNotFoundText = QStringLiteral("Session not found or already ended.");
const QString kFollowFailedText = QStringLiteral("Failed to follow.");
const QString kUnfollowFailedText = QStringLiteral("Failed to unfollow.");
const QString kRevokeFailedText = QStringLiteral("Failed to revoke session.");
const QString kPasswordFailedText = QStringLiteral("Could not change your password. Please try again.");
const QString kDataKey = QStringLiteral("data");
const QString kSessionsKey = QStringLiteral("sessions");

// The texts of a follow or session change.
struct ChangeTexts
{
    QString what; // for the log
    QString notFound;
    QString refused;
    bool createdCounts = false; // 201 is a success too
};

// A follow or session change: none when the service takes it, else the text to show. A request that
// names no one is not sent; any failure without a reply (the 12 s deadline included) is a connection
// error.
QCoro::Task<std::optional<QString>> change(ApiRequest request, ChangeTexts texts)
{
    if (!request.isValid())
        co_return QString(texts.notFound);
    try {
        const ApiReply reply = co_await ApiClient::account().send(request);
        if (reply.signedOut)
            co_return kSessionExpiredText;
        if (reply.status == 200 || (texts.createdCounts && reply.status == 201))
            co_return std::nullopt;
        co_return QString(reply.status == 404 ? texts.notFound : texts.refused);
    } catch (const std::exception &e) {
        logCallError(texts.what, e);
    }
    co_return kConnectionErrorBriefText;
}
// The picture formats the file service takes, told by their first bytes.
bool isImage(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff") ||
           bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a") ||
           (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
}
} // namespace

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
    const ApiRequest download = ApiRequest::get({"file", "download", fileId});
    return ApiClient::files().url(download); // empty for an empty id
}

QCoro::Task<std::optional<UserProfile>> UserService::fetchMe()
{
    const ApiRequest request = ApiRequest::get(kMePath).deadline(AuthService::timeout);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.signedOut)
        co_return std::nullopt;
    if (reply.status == 200) {
        const UserProfile profile = UserProfile::read(reply.dataObject());
        co_return profile;
    }
    reply.logRefused(QStringLiteral("/user/me"));
    if (reply.status == 401)
        co_await AuthService::_handleSessionExpired();
    co_return std::nullopt;
}

QCoro::Task<std::optional<LoginLogPage>> UserService::fetchLoginLogs(int page)
{
    const ApiRequest request = ApiRequest::get(kLoginLogsPath)
                                   .query(QStringLiteral("page"), QString::number(page))
                                   .query(QStringLiteral("limit"), QStringLiteral("20"))
                                   .deadline(AuthService::timeout);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.signedOut)
        co_return std::nullopt;
    if (reply.status == 200) {
        const LoginLogPage logs = LoginLogPage::read(reply.dataObject(), page);
        co_return logs;
    }
    reply.logRefused(QStringLiteral("login-logs"));
    co_return std::nullopt;
}

QCoro::Task<bool> UserService::setAvatar(QString fileId)
{
    const QJsonObject body{{QStringLiteral("avatarToken"), fileId}};
    const ApiRequest request = ApiRequest::post(kSetAvatarPath).body(body).deadline(AuthService::timeout);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.signedOut)
        co_return false;
    if (reply.ok())
        co_return true;
    reply.logRefused(QStringLiteral("set-avatar"));
    co_return false;
}

QCoro::Task<std::optional<QString>> UserService::uploadAvatar(QString filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("cannot read %1: %2").arg(filePath, file.errorString()).toStdString());
    // Read one byte past the limit, so that a file still growing cannot slip by it.
    const QByteArray bytes = file.read(kMaxUploadBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("cannot read %1: %2").arg(filePath, file.errorString()).toStdString());
    if (bytes.size() > kMaxUploadBytes) {
        qWarning().noquote() << "❌ Avatar upload failed: the file is larger than 5 MB";
        co_return std::nullopt;
    }
    if (!isImage(bytes)) {
        qWarning().noquote() << "❌ Avatar upload failed: the file is no PNG, JPEG, GIF or WebP image";
        co_return std::nullopt;
    }
    const QString name = QFileInfo(filePath).fileName();
    const QJsonObject body{
        {QStringLiteral("filename"), name},
        {QStringLiteral("originalName"), name},
        {QStringLiteral("mimeType"), _mimeFromName(name)},
        {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())},
    };
    // The file service takes uploads without the bearer header.
    const ApiRequest request =
        ApiRequest::post(kUploadPath).noAuth().body(body).deadline(AuthService::timeout);
    const ApiReply reply = co_await ApiClient::files().send(request);
    if (!reply.ok()) {
        reply.logRefused(QStringLiteral("Avatar upload"));
        co_return std::nullopt;
    }
    const JsonReader json = reply.bodyObject();
    if (!json.has(kDataKey))
        co_return std::nullopt;
    const QString fileId = json.anyAsText(kDataKey);
    co_return fileId;
}

QCoro::Task<std::optional<QString>> UserService::follow(QString username)
{
    const ApiRequest request = ApiRequest::post({"user", "follow", username}).deadline(timeout);
    return change(request, {QStringLiteral("follow"), kUserNotFoundText, kFollowFailedText, true});
}

QCoro::Task<std::optional<QString>> UserService::unfollow(QString username)
{
    const ApiRequest request = ApiRequest::remove({"user", "follow", username}).deadline(timeout);
    return change(request, {QStringLiteral("unfollow"), kUserNotFoundText, kUnfollowFailedText});
}

QCoro::Task<std::optional<QList<FollowedTrader>>> UserService::listFollowing()
{
    try {
        const ApiRequest request = ApiRequest::get(kFollowingPath).deadline(timeout);
        const ApiReply reply = co_await ApiClient::account().send(request);
        if (reply.status != 200)
            co_return std::nullopt; // refused, or signed out
        // Anything but a list counts as following nobody; items that are not objects are skipped.
        const QJsonArray data = reply.bodyObject().value(kDataKey).toArray();
        const QList<FollowedTrader> traders = JsonReader::readObjectList(data, FollowedTrader::read, false);
        co_return traders;
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("listFollowing"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<UserSession>>> UserService::listSessions()
{
    try {
        const ApiRequest request = ApiRequest::get(kSessionsPath).deadline(timeout);
        const ApiReply reply = co_await ApiClient::account().send(request);
        if (reply.signedOut)
            co_return std::nullopt;
        if (reply.status != 200) {
            reply.logRefused(QStringLiteral("/user/me/sessions"), LoggedBody::messageOnly);
            co_return std::nullopt;
        }
        // The list sits in `data`, or in the body itself when there is no `data`.
        const QList<UserSession> sessions = reply.payload().objectListStrict(kSessionsKey, UserSession::read);
        co_return sessions;
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("listSessions"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> UserService::revokeSession(QString sessionId)
{
    const ApiRequest request = ApiRequest::remove({"user", "me", "sessions", sessionId}).deadline(timeout);
    return change(request, {QStringLiteral("revokeSession"), kSessionNotFoundText, kRevokeFailedText});
}

QCoro::Task<std::optional<QString>> UserService::changePassword(QString currentPassword, QString newPassword)
{
    const QJsonObject body{{QStringLiteral("currentPassword"), currentPassword},
                           {QStringLiteral("newPassword"), newPassword}};
    const ApiRequest request =
        ApiRequest::post(kChangePasswordPath).body(body).deadline(AuthService::timeout);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.signedOut)
        co_return kSessionExpiredSignInText;
    if (reply.ok())
        co_return std::nullopt;
    co_return reply.message(kPasswordFailedText);
}

} // namespace talvix
