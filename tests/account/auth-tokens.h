#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "fixtures/await.h"
#include "jwt.h"
#include "services/account/auth.service.h"
#include "stand-in.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

// Tokens and refresh replies for the tests of the session's tokens.
namespace talvix {

using Token = std::optional<QString>;

inline const QString kRefreshPath = QStringLiteral("/api/3001/auth/refresh");
inline const QString kLogoutPath = QStringLiteral("/api/3001/auth/logout");
inline constexpr qint64 kNoClaim = std::numeric_limits<qint64>::min();

inline qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// An access token whose claims hold only what is given.
inline QString token(qint64 exp, qint64 iat = kNoClaim, const QString &session = QStringLiteral("s-1"))
{
    QJsonObject claims{{QStringLiteral("sub"), QStringLiteral("u-1")}};
    if (exp != kNoClaim)
        claims.insert(QStringLiteral("exp"), exp);
    if (iat != kNoClaim)
        claims.insert(QStringLiteral("iat"), iat);
    if (!session.isEmpty())
        claims.insert(QStringLiteral("session_state"), session);
    return standin::Jwt::sign(claims);
}

// What getValidToken gives `count` callers that ask at the same time.
inline QList<Token> callTogether(int count)
{
    std::vector<QCoro::Task<Token>> callers;
    for (int i = 0; i < count; ++i)
        callers.push_back(AuthService::getValidToken());
    QList<Token> tokens;
    for (auto &caller : callers)
        tokens << await(std::move(caller));
    return tokens;
}

// Whether the stand-in received a request to `path` with this bearer token.
inline bool sentWith(const standin::StandIn &service, const QString &access, const QString &path)
{
    const auto sent = service.requestsTo(path);
    return std::any_of(sent.cbegin(), sent.cend(), [&](const standin::RecordedRequest &request) {
        return request.header("Authorization") == "Bearer " + access.toUtf8();
    });
}

} // namespace talvix
