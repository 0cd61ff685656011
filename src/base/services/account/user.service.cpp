/*
 * Turns each operation on the user's own account into one request with a deadline and a set of
 * failure texts, and hands both to ApiClient, which sends it and maps the reply to an ApiResult.
 * Follow and session changes share changeTexts() and change(), which answer an empty name or id
 * without sending it. A new photo takes two calls: uploadAvatar() stores the image at the file
 * service and gives its id, and setAvatar() then puts that id into the profile. The functions
 * share no state but the static deadlines.
 */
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

const QString kNoProfileText =
    QStringLiteral("Could not load your profile. If this keeps happening, sign out and sign in again.");
const QString kUserNotFoundText = QStringLiteral("User not found.");
const QString kSessionNotFoundText = QStringLiteral("Session not found or already ended.");
const QString kSessionsFailedText = QStringLiteral("Could not load sessions.");
const QString kLoginLogsFailedText = QStringLiteral("Could not load your login history.");
const QString kPhotoUploadFailedText = QStringLiteral("Photo upload failed.");
const QString kPhotoSaveFailedText = QStringLiteral("Could not save the new photo.");
const QString kPasswordFailedText = QStringLiteral("Could not change your password. Please try again.");
const QString kDataKey = QStringLiteral("data");
const QString kSessionsKey = QStringLiteral("sessions");

// The texts of a follow or session change: the service's message is not shown, a missing one (404) has
// its own text, and any failure without a reply (the 12 s deadline included) is a connection error.
CallTexts changeTexts(QString what, QString notFound, QString refused)
{
    // The 404 entry must stay first in statusTexts, because change() takes its text from there for
    // a request that is not sent. A 404 thus gives notFound, while another refused status such as
    // 409 gives refused.
    return {.what = std::move(what),
            .refused = std::move(refused),
            .message = CallTexts::Message::ignored,
            .statusTexts = {{404, notFound}},
            .signedOut = kSessionExpiredText,
            .noReply = kConnectionErrorBriefText};
}

// A follow or session change. A request that names no one is not sent: it reads as not found.
QCoro::Task<ApiResult<>> change(ApiRequest request, CallTexts texts, Accepts accepts)
{
    // An empty username or session id makes an empty path segment, and "." and ".." are turned
    // down too. Without this check the general refused text would be the answer, as detail::call()
    // gives it for an invalid request. The texts passed in must hold at least one status text.
    if (!request.isValid()) {
        ApiFailure notFound{ApiFailureKind::refused, texts.statusTexts.first().second};
        co_return notFound;
    }
    co_return co_await ApiClient::account().change(request, texts, accepts);
}

// The picture formats the file service takes, told by their first bytes.
bool isImage(const QByteArray &bytes)
{
    // A WebP file starts with "RIFF", then four bytes of size, then "WEBP" at offset 8. Empty or
    // very short content matches none of the formats.
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff") ||
           bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a") ||
           (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
}
} // namespace

QString UserService::mimeFromName(const QString &fileName)
{
    // The part after the last dot counts, in any case: "me.old.JPG" gives image/jpeg. A name
    // without a dot is taken whole, so a file called just "png" gives image/png.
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
    // The id is one path segment and gets percent-encoded, so "a/b" goes out as "a%2Fb". The ids
    // "." and ".." give an empty address as well.
    const ApiRequest download = ApiRequest::get({"file", "download", fileId});
    return ApiClient::files().url(download); // empty for an empty id
}

QCoro::Task<ApiResult<UserProfile>> UserService::fetchMe()
{
    static const CallTexts texts{.what = QStringLiteral("/user/me"),
                                 .refused = kNoProfileText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kNoProfileText};
    const ApiRequest request = ApiRequest::get(kMePath).deadline(AuthService::timeout);
    const ApiResult<UserProfile> profile = co_await ApiClient::account().object<UserProfile>(request, texts);
    // Such a 401 has already outlived one renewal and repeat in ApiClient when the session could
    // be renewed. A reply marked signedOut has another failure kind and does not get here, so a
    // session that replaced the old one meanwhile is not ended. The end is awaited, so the caller
    // gets the failure after it.
    if (profile.failedWith(ApiFailureKind::refused) && profile.failure().status == 401)
        co_await AuthService::expireSession();
    co_return profile;
}

QCoro::Task<ApiResult<LoginLogPage>> UserService::fetchLoginLogs(int page)
{
    static const CallTexts texts{.what = QStringLiteral("login-logs"),
                                 .refused = kLoginLogsFailedText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kLoginLogsFailedText};
    // Asks for 20 entries a page.
    const ApiRequest request = ApiRequest::get(kLoginLogsPath)
                                   .query(QStringLiteral("page"), QString::number(page))
                                   .query(QStringLiteral("limit"), QStringLiteral("20"))
                                   .deadline(AuthService::timeout);
    // The page number is captured by value because the lambda runs when the reply arrives, after
    // this function, which is no coroutine, has returned.
    return ApiClient::account().read(request, texts, [page](const ApiReply &reply) {
        return LoginLogPage::read(reply.dataObject(), page);
    });
}

QCoro::Task<ApiResult<>> UserService::setAvatar(QString fileId)
{
    static const CallTexts texts{.what = QStringLiteral("set-avatar"),
                                 .refused = kPhotoSaveFailedText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kPhotoSaveFailedText};
    // Expects the id that uploadAvatar() gave; the service takes it under the name avatarToken.
    const QJsonObject body{{QStringLiteral("avatarToken"), fileId}};
    const ApiRequest request = ApiRequest::post(kSetAvatarPath).body(body).deadline(AuthService::timeout);
    return ApiClient::account().change(request, texts);
}

// Reads and checks the file before any request goes out, then sends its content inside a JSON
// body. The profile keeps its old photo until setAvatar() is called with the id returned here.
QCoro::Task<ApiResult<QString>> UserService::uploadAvatar(QString filePath)
{
    static const CallTexts texts{.what = QStringLiteral("Avatar upload"),
                                 .refused = kPhotoUploadFailedText,
                                 .message = CallTexts::Message::ignored};
    // One answer for three cases: a file too large, content that is no known image, and an
    // accepted reply without an id.
    const ApiFailure notSent{ApiFailureKind::refused, kPhotoUploadFailedText};
    QFile file(filePath);
    // Read one byte past the limit, so that a file still growing cannot slip by it.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(kMaxUploadBytes + 1) : QByteArray();
    // Covers a failed open and a failed read alike, since both leave their error in the file. An
    // empty file sets no error and is turned down by isImage().
    if (file.error() != QFileDevice::NoError) {
        qWarning().noquote() << "❌ Avatar upload failed: cannot read" << filePath << file.errorString();
        co_return ApiFailure{ApiFailureKind::refused, kConnectionErrorText};
    }
    // The limit is 5242880 bytes: a file of exactly that size passes, a larger one yields 5242881
    // bytes from the read above and is refused.
    if (bytes.size() > kMaxUploadBytes) {
        qWarning().noquote() << "❌ Avatar upload failed: the file is larger than 5 MB";
        co_return notSent;
    }
    if (!isImage(bytes)) {
        qWarning().noquote() << "❌ Avatar upload failed: the file is no PNG, JPEG, GIF or WebP image";
        co_return notSent;
    }
    // Only the last part of the path is sent, so the user's folder names stay on this device.
    const QString name = QFileInfo(filePath).fileName();
    // The mimeType follows the name while isImage() went by the content, so the two can differ for
    // a misnamed file. Base64 makes four characters of three bytes: a file at the limit becomes
    // 6990508 characters.
    const QJsonObject body{
        {QStringLiteral("filename"), name},
        {QStringLiteral("originalName"), name},
        {QStringLiteral("mimeType"), mimeFromName(name)},
        {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())},
    };
    // The file service takes uploads without the bearer header.
    const ApiRequest request =
        ApiRequest::post(kUploadPath).noAuth().body(body).deadline(AuthService::timeout);
    // An accepted reply without the data key gives an empty optional rather than an empty id,
    // which tells it apart from an id that was sent.
    const auto readFileId = [](const ApiReply &reply) {
        const JsonReader json = reply.bodyObject();
        return json.has(kDataKey) ? std::optional(json.anyAsText(kDataKey)) : std::nullopt;
    };
    const ApiResult<std::optional<QString>> fileId =
        co_await ApiClient::files().read(request, texts, readFileId, Accepts::okOrCreated);
    // Two levels to check: the result fails when the call did, and the optional inside is empty
    // when the reply named no id.
    if (!fileId)
        co_return fileId.failure();
    if (!*fileId)
        co_return notSent;
    co_return QString(**fileId);
}

QCoro::Task<ApiResult<>> UserService::follow(QString username)
{
    static const CallTexts texts =
        changeTexts(QStringLiteral("follow"), kUserNotFoundText, QStringLiteral("Failed to follow."));
    const ApiRequest request = ApiRequest::post({"user", "follow", username}).deadline(timeout);
    // Following may create a record, so 201 counts as success next to 200; unfollow() takes 200
    // alone.
    return change(request, texts, Accepts::okOrCreated);
}

QCoro::Task<ApiResult<>> UserService::unfollow(QString username)
{
    static const CallTexts texts =
        changeTexts(QStringLiteral("unfollow"), kUserNotFoundText, QStringLiteral("Failed to unfollow."));
    // Same path as follow(), told apart by the DELETE method.
    const ApiRequest request = ApiRequest::remove({"user", "follow", username}).deadline(timeout);
    return change(request, texts, Accepts::ok);
}

QCoro::Task<ApiResult<QList<FollowedTrader>>> UserService::listFollowing()
{
    static const CallTexts texts{.what = QStringLiteral("listFollowing"), .logged = LoggedBody::messageOnly};
    const ApiRequest request = ApiRequest::get(kFollowingPath).deadline(timeout);
    return ApiClient::account().read(request, texts, [](const ApiReply &reply) {
        // Anything but a list counts as following nobody; items that are not objects are skipped.
        return JsonReader::readObjectList(reply.bodyObject().value(kDataKey), FollowedTrader::read, false);
    });
}

QCoro::Task<ApiResult<QList<UserSession>>> UserService::listSessions()
{
    // The texts for a refusal, a signed-out user and a missing reply are the same here, so a
    // caller that needs the difference must look at the failure's kind.
    static const CallTexts texts{.what = QStringLiteral("/user/me/sessions"),
                                 .refused = kSessionsFailedText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kSessionsFailedText,
                                 .noReply = kSessionsFailedText,
                                 .logged = LoggedBody::messageOnly};
    const ApiRequest request = ApiRequest::get(kSessionsPath).deadline(timeout);
    // Both {"data":{"sessions":[...]}} and {"sessions":[...]} are read. If payload() finds no
    // object in either place, it raises a type error instead of giving an empty list.
    return ApiClient::account().read(request, texts, [](const ApiReply &reply) {
        // The list sits in `data`, or in the body itself when there is no `data`.
        return reply.payload().objectListStrict(kSessionsKey, UserSession::read);
    });
}

QCoro::Task<ApiResult<>> UserService::revokeSession(QString sessionId)
{
    static const CallTexts texts = changeTexts(QStringLiteral("revokeSession"), kSessionNotFoundText,
                                               QStringLiteral("Failed to revoke session."));
    // The id is a segment of its own, so an empty one never turns into a DELETE on the whole list:
    // change() answers it as not found.
    const ApiRequest request = ApiRequest::remove({"user", "me", "sessions", sessionId}).deadline(timeout);
    return change(request, texts, Accepts::ok);
}

QCoro::Task<ApiResult<>> UserService::changePassword(QString currentPassword, QString newPassword)
{
    // Sets no message mode, unlike the other changes in this class, so the default of CallTexts
    // decides what is shown of the service's message.
    static const CallTexts texts{.what = QStringLiteral("change-password"), .refused = kPasswordFailedText};
    const QJsonObject body{{QStringLiteral("currentPassword"), currentPassword},
                           {QStringLiteral("newPassword"), newPassword}};
    const ApiRequest request =
        ApiRequest::post(kChangePasswordPath).body(body).deadline(AuthService::timeout);
    return ApiClient::account().change(request, texts);
}

} // namespace talvix
