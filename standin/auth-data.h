#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace talvix::standin {

struct RecordedRequest;

struct DemoAccount
{
    QString id;
    QString username;
    QString email;
    QString password;
    bool twoFactor = false;
    QString pendingSecret; // handed out by the set-up call, confirmed by the first code
    QStringList backupCodes;
};

// One sign-in of an account: the session its tokens name.
struct DemoSession
{
    QString id;
    QString accountId;
    QString userAgent;
    QDateTime started;
    bool revoked = false;
};

// Whether a bearer token past its expiry still names its account.
enum class TokenAge
{
    live,
    anyAge, // signing out takes an expired token too: it is how a lapsed session is closed
};

struct IssuedTokens
{
    QString accessToken;
    QString refreshToken;
};

// Accounts, sign-in sessions and the short-lived tokens of two-factor sign-in and password reset.
// Demo accounts (password "demo1234" for both):
//   "demo@talvix.app" (username "demo")
//   "2fa@talvix.app" (username "demo2fa"), with a second factor: the stand-in accepts the code "123456".
// The stand-in also accepts "123456" as every set-up code. A password-reset code is random and written to
// the stand-in's log instead of being mailed.
struct AuthData
{
    QList<DemoAccount> accounts{
        {QStringLiteral("u-1001"),
         QStringLiteral("demo"),
         QStringLiteral("demo@talvix.app"),
         QStringLiteral("demo1234"),
         false,
         {},
         {}},
        {QStringLiteral("u-1002"),
         QStringLiteral("demo2fa"),
         QStringLiteral("2fa@talvix.app"),
         QStringLiteral("demo1234"),
         true,
         {},
         {QStringLiteral("a1b2-c3d4"), QStringLiteral("e5f6-a7b8")}},
    };
    QList<DemoSession> sessions;
    // Tests shorten these to exercise refresh and expiry.
    std::chrono::seconds accessLifetime{15 * 60};
    std::chrono::seconds refreshLifetime{7 * 24 * 60 * 60};
    QHash<QString, QString> twoFactorTokens; // temporary token -> account id
    QHash<QString, QString> resetCodes;      // e-mail (lower case) -> code mailed
    QHash<QString, QString> resetTokens;     // reset token -> account id

    DemoAccount *account(const QString &id);
    // By username or e-mail address (the address in any letter case).
    DemoAccount *accountByLogin(const QString &login);
    // A new session with its first pair of tokens.
    IssuedTokens signIn(const DemoAccount &account, const QString &userAgent);
    IssuedTokens issue(const DemoSession &session);
    // The account of a request's bearer token: a well-signed access token, not expired (unless `age`
    // allows it), whose session is not revoked.
    DemoAccount *bearer(const RecordedRequest &request, TokenAge age = TokenAge::live);
    // The same for the access token itself (the chat socket takes it in its address).
    DemoAccount *accessAccount(const QString &token, TokenAge age = TokenAge::live);
    DemoSession *session(const QString &id);
};

} // namespace talvix::standin
