/*
 * Keeps accounts and sign-in sessions in plain lists, and turns a session into a pair of signed
 * tokens and an access token back into its account. signIn() appends a session and issue() writes
 * its id into both tokens; accessAccount() goes the other way, from verified claims to the session
 * and from there to the account. Because the session is looked up on each check, setting its
 * revoked flag shuts out access tokens that have not expired yet. The lookups return null or a
 * pointer into a list, so such a pointer must not be kept across an append to that list.
 */
#include "auth-data.h"

#include <QJsonObject>
#include <QUuid>

#include "jwt.h"
#include "stand-in.h"

namespace talvix::standin {

namespace {
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

DemoAccount *AuthData::account(const QString &id)
{
    for (DemoAccount &candidate : accounts) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

DemoAccount *AuthData::accountByLogin(const QString &login)
{
    for (DemoAccount &candidate : accounts) {
        if (candidate.username == login || candidate.email.compare(login, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}

DemoSession *AuthData::session(const QString &id)
{
    for (DemoSession &candidate : sessions) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

IssuedTokens AuthData::signIn(const DemoAccount &account, const QString &userAgent)
{
    sessions.append({newId(), account.id, userAgent, QDateTime::currentDateTimeUtc(), false});
    return issue(sessions.last());
}

IssuedTokens AuthData::issue(const DemoSession &session)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const DemoAccount *owner = account(session.accountId);
    const QJsonObject access{
        {QStringLiteral("sub"), session.accountId},
        {QStringLiteral("preferred_username"), owner ? owner->username : QString()},
        {QStringLiteral("session_state"), session.id},
        {QStringLiteral("typ"), QStringLiteral("access")},
        {QStringLiteral("iat"), now},
        {QStringLiteral("exp"), now + accessLifetime.count()},
    };
    // The jti keeps two refresh tokens of one session distinct even when both are issued within
    // the same second.
    const QJsonObject refresh{
        {QStringLiteral("sub"), session.accountId},
        {QStringLiteral("session_state"), session.id},
        {QStringLiteral("typ"), QStringLiteral("refresh")},
        {QStringLiteral("jti"), newId()},
        {QStringLiteral("iat"), now},
        {QStringLiteral("exp"), now + refreshLifetime.count()},
    };
    return {Jwt::sign(access), Jwt::sign(refresh)};
}

DemoAccount *AuthData::bearer(const RecordedRequest &request, TokenAge age)
{
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer "))
        return nullptr;
    return accessAccount(QString::fromLatin1(header.mid(7)), age);
}

DemoAccount *AuthData::accessAccount(const QString &token, TokenAge age)
{
    const auto claims = Jwt::verify(token);
    // Refresh tokens are signed the same way, so only the typ claim keeps one from passing here.
    if (!claims || claims->value(QLatin1String("typ")).toString() != QLatin1String("access"))
        return nullptr;
    // A token issued at second 1000 with a lifetime of 900 is refused from second 1900 on. A
    // missing exp reads as 0 and counts as expired.
    if (age == TokenAge::live &&
        claims->value(QLatin1String("exp")).toInteger() <= QDateTime::currentSecsSinceEpoch())
        return nullptr;
    const DemoSession *signIn = session(claims->value(QLatin1String("session_state")).toString());
    if (!signIn || signIn->revoked)
        return nullptr;
    return account(signIn->accountId);
}

} // namespace talvix::standin
