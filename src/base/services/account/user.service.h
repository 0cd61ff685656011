#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "services/account/user-models.h"

#include <chrono>
#include <optional>

namespace talvix {

// The client of the signed-in user's own resources: profile, login history, device sessions, password,
// avatar and follows. Holds no state. Calls that give a text give the error to show; none means success.
class UserService
{
public:
    QCoro::Task<std::optional<UserProfile>> fetchMe();
    QCoro::Task<std::optional<LoginLogPage>> fetchLoginLogs(int page = 1);
    QCoro::Task<bool> setAvatar(QString fileId);
    // Uploads an image file (PNG, JPEG, GIF or WebP by its content, at most kMaxUploadBytes); gives the new
    // file's id. A file that is larger or no such image is not sent: none. One that cannot be read throws.
    QCoro::Task<std::optional<QString>> uploadAvatar(QString filePath);
    static constexpr qint64 kMaxUploadBytes = 5 * 1024 * 1024;
    // Where the image of a file id is downloaded; empty for an empty id.
    static QUrl avatarUrl(const QString &fileId);

    QCoro::Task<std::optional<QString>> follow(QString username);
    QCoro::Task<std::optional<QString>> unfollow(QString username);
    QCoro::Task<std::optional<QList<FollowedTrader>>> listFollowing();
    QCoro::Task<std::optional<QList<UserSession>>> listSessions();
    QCoro::Task<std::optional<QString>> revokeSession(QString sessionId);
    QCoro::Task<std::optional<QString>> changePassword(QString currentPassword, QString newPassword);

    // The deadline of the follow and session calls: 12 s (tests shorten it). The other calls have the
    // account deadline, AuthService::timeout.
    static std::chrono::milliseconds timeout;

    static QString _mimeFromName(const QString &fileName);
};

} // namespace talvix
