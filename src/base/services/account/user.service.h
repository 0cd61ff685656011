#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "services/account/user-models.h"

#include <chrono>
#include <optional>

namespace talvix {

// The client of the signed-in user's own resources: profile, login history, device sessions, password,
// avatar and follows. Holds no state. Each call gives an ApiResult and throws nothing (but an avatar file
// that cannot be read).
class UserService
{
public:
    // A refusal with 401 ends the session.
    QCoro::Task<ApiResult<UserProfile>> fetchMe();
    QCoro::Task<ApiResult<LoginLogPage>> fetchLoginLogs(int page = 1);
    QCoro::Task<ApiResult<>> setAvatar(QString fileId);
    // Uploads an image file (PNG, JPEG, GIF or WebP by its content, at most kMaxUploadBytes); gives the new
    // file's id. A file that is larger, no such image or unreadable is not sent: a refusal.
    QCoro::Task<ApiResult<QString>> uploadAvatar(QString filePath);
    static constexpr qint64 kMaxUploadBytes = 5 * 1024 * 1024;
    // Where the image of a file id is downloaded; empty for an empty id.
    static QUrl avatarUrl(const QString &fileId);

    QCoro::Task<ApiResult<>> follow(QString username);
    QCoro::Task<ApiResult<>> unfollow(QString username);
    QCoro::Task<ApiResult<QList<FollowedTrader>>> listFollowing();
    QCoro::Task<ApiResult<QList<UserSession>>> listSessions();
    QCoro::Task<ApiResult<>> revokeSession(QString sessionId);
    QCoro::Task<ApiResult<>> changePassword(QString currentPassword, QString newPassword);

    // The deadline of the follow and session calls: 12 s (tests shorten it). The other calls have the
    // account deadline, AuthService::timeout.
    static std::chrono::milliseconds timeout;

    static QString mimeFromName(const QString &fileName);
};

} // namespace talvix
