#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/record-page.h"

#include <optional>

namespace talvix {

class JsonReader;

// The signed-in user's own profile.
struct UserProfile
{
    QString username;
    QString email;
    QString firstName;
    QString lastName;
    bool emailVerified = false;
    std::optional<QString> avatar; // file id of the avatar image

    // First and last name, whichever are given, joined by one blank.
    QString fullName() const;
    // The first two characters of the username (else of the e-mail), upper-cased; "?" with neither.
    QString initials() const;

    static UserProfile read(const JsonReader &json);
};

// One sign-in attempt of the login history.
struct LoginLog
{
    std::optional<QDateTime> loginAt;
    bool success = false;
    QString ipAddress;
    QString userAgent;

    static LoginLog read(const JsonReader &json);
};

using LoginLogPage = RecordPage<LoginLog>;

// One device signed in to the account.
struct UserSession
{
    QString sessionId;
    QString ipAddress;
    QString deviceInfo;
    QDateTime createdAt;
    std::optional<QDateTime> lastActiveAt;

    static UserSession read(const JsonReader &json);
};

// A trader the user follows.
struct FollowedTrader
{
    QString username;
    QString avatar; // file id

    static FollowedTrader read(const JsonReader &json);
};

} // namespace talvix
