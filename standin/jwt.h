#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace talvix::standin {

// Signed JSON web tokens (HS256) with a key that only the stand-in knows.
class Jwt
{
public:
    static QString sign(const QJsonObject &claims);
    // The claims of a token whose signature holds; expiry is the caller's to check.
    static std::optional<QJsonObject> verify(const QString &token);
};

} // namespace talvix::standin
