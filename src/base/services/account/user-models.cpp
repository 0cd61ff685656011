/*
 * Builds the account's records from JSON replies and derives the display name and initials of a
 * profile. Each read() fills its struct by position, so the order of the values must follow the
 * order of the fields in the header.
 */
#include "user-models.h"

#include <QStringList>

#include "core/json-reader.h"

namespace talvix {

QString UserProfile::fullName() const
{
    QStringList parts;
    for (const QString &part : {firstName, lastName}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

QString UserProfile::initials() const
{
    // "trader" gives "TR"; a name of one character gives just that one.
    const QString source = username.isEmpty() ? email : username;
    if (source.isEmpty())
        return QStringLiteral("?");
    return source.left(2).toUpper();
}

UserProfile UserProfile::read(const JsonReader &json)
{
    return {
        json.text(QStringLiteral("username")),
        json.text(QStringLiteral("email")),
        json.text(QStringLiteral("firstName")),
        json.text(QStringLiteral("lastName")),
        json.flagOrDefault(QStringLiteral("emailVerified"), false),
        json.optionalText(QStringLiteral("avatar")),
    };
}

LoginLog LoginLog::read(const JsonReader &json)
{
    return {
        json.localTime(QStringLiteral("loginAt")),
        json.flagOrDefault(QStringLiteral("success"), false),
        json.line(QStringLiteral("ipAddress")),
        json.line(QStringLiteral("userAgent")),
    };
}

UserSession UserSession::read(const JsonReader &json)
{
    // A session without a readable createdAt gets the current time, whereas a missing lastActiveAt
    // stays empty, so that a caller can tell it is unknown.
    return {
        json.anyAsText(QStringLiteral("sessionId")),
        json.anyAsLine(QStringLiteral("ipAddress")),
        json.anyAsLine(QStringLiteral("deviceInfo"), QStringLiteral("Unknown device")),
        json.localTime(QStringLiteral("createdAt")).value_or(QDateTime::currentDateTime()),
        json.localTime(QStringLiteral("lastActiveAt")),
    };
}

FollowedTrader FollowedTrader::read(const JsonReader &json)
{
    // Both fields are read leniently as text, whatever type the service sent.
    return {json.anyAsLine(QStringLiteral("username")), json.anyAsText(QStringLiteral("avatar"))};
}

} // namespace talvix
