// The account calls of the service: sign-in, second factor, token refresh, sign-out, registration and
// password reset. Demo accounts and codes are listed with AuthData (auth-data.h):
//   "demo@talvix.app" / "demo1234" (username "demo")
//   "2fa@talvix.app" / "demo1234" with a second factor, whose code is "123456".
// Google sign-in signs the browser in as "demo" at once and sends it back to the app's loopback page.
// A password-reset code is written to the log ("📧 Password-reset code for <address>: <code>").
// Access tokens live 15 minutes and refresh tokens 7 days unless a test shortens them.

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <qrencode.h>

#include "jwt.h"
#include "routes.h"
#include "stand-in.h"

#include <algorithm>
#include <memory>

namespace talvix::standin {

namespace {
const QString kBase = QStringLiteral("/api/3001/auth");
const QString kDemoCode = QStringLiteral("123456");

// A body that is not an object, a missing member and a value that is not a string all come back as
// an empty string. A code sent as a JSON number therefore reads as empty, and handlers have to
// treat empty as "not given".
QString field(const RecordedRequest &request, const QString &name)
{
    return request.body.toObject().value(name).toString();
}

Reply tokensReply(const IssuedTokens &tokens)
{
    return Reply::json(QJsonObject{{QStringLiteral("access_token"), tokens.accessToken},
                                   {QStringLiteral("refresh_token"), tokens.refreshToken}});
}

// Draws each character independently; bounded(size) yields 0 to size - 1, so the alphabet must not
// be empty. The result stays text, which keeps the leading zeros of a numeric code such as
// "004217".
QString randomCode(int length, const char *alphabet)
{
    const int size = int(qstrlen(alphabet));
    QString code;
    for (int i = 0; i < length; ++i)
        code += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(size)]);
    return code;
}

// The service's picture of an authenticator link: a PNG data URL of its QR code, 4 px a module.
QString qrCodeDataUrl(const QString &text)
{
    // The library allocates the symbol, so it has to be released with QRcode_free rather than
    // delete. Version 0 lets the library pick the smallest symbol that holds the text.
    const std::unique_ptr<QRcode, void (*)(QRcode *)> symbol(
        QRcode_encodeString8bit(text.toUtf8().constData(), 0, QR_ECLEVEL_M), QRcode_free);
    constexpr int kModule = 4;
    // Readers need a light margin around the symbol; the QR standard asks for four modules on each
    // side.
    constexpr int kQuietModules = 4;
    // A failed encoding gives a null symbol. The side is then 0, the drawing loops do not run, and
    // the result is a blank 32 x 32 px image instead of a crash.
    const int side = symbol ? symbol->width : 0;
    // A symbol 29 modules wide gives (29 + 2 * 4) * 4 = 148 px a side. The format holds one byte
    // per pixel, which is what lets the loop below paint a module by filling bytes.
    QImage image((side + 2 * kQuietModules) * kModule, (side + 2 * kQuietModules) * kModule,
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (!(symbol->data[y * side + x] & 1)) // bit 0: a dark module
                continue;
            // Each dark module becomes a 4 x 4 block of zero bytes. Module x = 0, y = 0 covers
            // bytes 16 to 19 of rows 16 to 19, just inside the margin. Each row is fetched through
            // scanLine() because image rows may be padded and are not simply width bytes apart.
            for (int row = 0; row < kModule; ++row) {
                uchar *line = image.scanLine((y + kQuietModules) * kModule + row);
                std::fill_n(line + (x + kQuietModules) * kModule, kModule, uchar(0));
            }
        }
    }
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.data().toBase64());
}

// Collects every problem instead of stopping at the first, so the caller can report them together;
// an empty list means the input is acceptable.
QStringList registrationProblems(const QString &username, const QString &email, const QString &password)
{
    QStringList problems;
    // The pattern lets no "@" through, so a new username can never equal an address that passed
    // the check below. accountByLogin(), which searches both, relies on that to stay unambiguous.
    if (!QRegularExpression(QStringLiteral("^[a-zA-Z0-9_]{3,30}$")).match(username).hasMatch())
        problems << QStringLiteral("username must be 3 to 30 letters, digits or underscores");
    if (!QRegularExpression(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$")).match(email).hasMatch())
        problems << QStringLiteral("email must be an email");
    if (password.size() < 8)
        problems << QStringLiteral("password must be longer than or equal to 8 characters");
    return problems;
}

void installSignIn(StandIn &standIn)
{
    AuthData &auth = standIn.data().auth;
    standIn.route("POST", kBase + QStringLiteral("/login"), [&auth](const RecordedRequest &request) {
        // The "username" member may hold an e-mail address as well. An unknown login and a wrong
        // password get the same answer.
        DemoAccount *account = auth.accountByLogin(field(request, QStringLiteral("username")));
        if (!account || account->password != field(request, QStringLiteral("password")))
            return Reply::message(401, QStringLiteral("Invalid email or password."));
        // No session exists yet at this point: the password is proven, and the temporary token
        // only remembers for which account. The session is created by /2fa/verify once the code is
        // right.
        if (account->twoFactor) {
            const QString tempToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
            auth.twoFactorTokens.insert(tempToken, account->id);
            return Reply::json(QJsonObject{{QStringLiteral("requiresTwoFactor"), true},
                                           {QStringLiteral("tempToken"), tempToken}});
        }
        return tokensReply(auth.signIn(*account, QString::fromUtf8(request.header("User-Agent"))));
    });
    standIn.route("POST", kBase + QStringLiteral("/2fa/verify"), [&auth](const RecordedRequest &request) {
        const QString tempToken = field(request, QStringLiteral("tempToken"));
        // An unknown or used token gives an empty account id, so the lookup finds nothing and the
        // request ends in the same 401 as a wrong code.
        DemoAccount *account = auth.account(auth.twoFactorTokens.value(tempToken));
        if (!account || field(request, QStringLiteral("code")) != kDemoCode)
            return Reply::message(401, QStringLiteral("Invalid two-factor code"));
        // Removed only after a correct code: a mistyped one can be tried again with the same
        // token, while a successful sign-in uses the token up.
        auth.twoFactorTokens.remove(tempToken);
        return tokensReply(auth.signIn(*account, QString::fromUtf8(request.header("User-Agent"))));
    });
    standIn.route("POST", kBase + QStringLiteral("/refresh"), [&auth](const RecordedRequest &request) {
        const auto claims = Jwt::verify(field(request, QStringLiteral("refreshToken")));
        if (!claims || claims->value(QLatin1String("typ")).toString() != QLatin1String("refresh") ||
            claims->value(QLatin1String("exp")).toInteger() <= QDateTime::currentSecsSinceEpoch())
            return Reply::message(401, QStringLiteral("Invalid refresh token"));
        // The new pair belongs to the same session as the old one. Revoking that session therefore
        // stops both further refreshes here and access tokens in accessAccount().
        const DemoSession *session = auth.session(claims->value(QLatin1String("session_state")).toString());
        if (!session || session->revoked)
            return Reply::message(401, QStringLiteral("Session ended"));
        return tokensReply(auth.issue(*session));
    });
    standIn.authed(
        "POST", kBase + QStringLiteral("/logout"),
        [&auth](const RecordedRequest &request, DemoAccount &account) {
            DemoSession *session = auth.session(field(request, QStringLiteral("sessionId")));
            // The session to end is named in the body, so it must be checked against the caller's
            // account; otherwise one account could end another's session. An unknown or foreign id
            // changes nothing and still gets the 200.
            if (session && session->accountId == account.id)
                session->revoked = true;
            return Reply::message(200, QStringLiteral("Logged out"));
        },
        TokenAge::anyAge);
}

// The service's Google page: here the demo account is signed in without asking, and the browser goes back
// to the app's loopback page with the tokens in the address fragment.
void installGoogle(StandIn &standIn)
{
    AuthData &auth = standIn.data().auth;
    standIn.route("GET", kBase + QStringLiteral("/google"), [&auth](const RecordedRequest &request) {
        // The lookup result is dereferenced directly, so the account list must keep an account
        // that answers to "demo".
        const IssuedTokens tokens = auth.signIn(*auth.accountByLogin(QStringLiteral("demo")),
                                                QString::fromUtf8(request.header("User-Agent")));
        // The query class is used only to join and escape the pairs. A browser does not send the
        // fragment to the server, so the page at the loopback address has to read the tokens
        // itself.
        QUrlQuery fragment;
        fragment.addQueryItem(QStringLiteral("access_token"), tokens.accessToken);
        fragment.addQueryItem(QStringLiteral("refresh_token"), tokens.refreshToken);
        // The port the app listens on for this hand-over.
        const QByteArray location =
            "http://127.0.0.1:53131/callback#" + fragment.toString(QUrl::FullyEncoded).toLatin1();
        return Reply{.status = 302, .contentType = {}, .headers = {{"Location", location}}};
    });
}

void installRegistration(StandIn &standIn)
{
    AuthData &auth = standIn.data().auth;
    UserData &user = standIn.data().user;
    standIn.route("POST", kBase + QStringLiteral("/register"),
                  [&auth, &user](const RecordedRequest &request) {
                      const QString username = field(request, QStringLiteral("username"));
                      const QString email = field(request, QStringLiteral("email"));
                      const QString password = field(request, QStringLiteral("password"));
                      // Here "message" is a JSON array with one entry per problem, and nothing has
                      // been stored yet.
                      if (const QStringList problems = registrationProblems(username, email, password);
                          !problems.isEmpty())
                          return Reply{400, QJsonDocument(QJsonObject{{QStringLiteral("message"),
                                                                       QJsonArray::fromStringList(problems)}})
                                                .toJson(QJsonDocument::Compact)};
                      // Addresses clash in any letter case, usernames only when spelled exactly
                      // alike: "demo" is taken, "Demo" is not.
                      if (auth.accountByLogin(username) || auth.accountByLogin(email))
                          return Reply::message(409, QStringLiteral("Username or email already exists"));
                      // The number follows the list size before the append: with the two demo
                      // accounts present the next id is "u-1003". Ids stay unique only as long as
                      // accounts are never removed. The append may move the list's elements, so no
                      // account pointer obtained earlier may be used after it.
                      auth.accounts.append({QStringLiteral("u-%1").arg(1001 + auth.accounts.size()),
                                            username,
                                            email,
                                            password,
                                            false,
                                            {},
                                            {}});
                      // Has to follow the append, since only then is accounts.last() the new
                      // account whose id keys the profile.
                      user.profiles.insert(auth.accounts.last().id,
                                           DemoProfile{{}, {}, false, {}}); // not yet confirmed
                      // The reply carries no tokens; the new user signs in with a separate call to
                      // /login.
                      return Reply::json(QJsonObject{{QStringLiteral("id"), auth.accounts.last().id},
                                                     {QStringLiteral("username"), username}},
                                         201);
                  });
    standIn.route(
        "POST", kBase + QStringLiteral("/forgot-password"), [&auth](const RecordedRequest &request) {
            const QString email = field(request, QStringLiteral("email"));
            // The reply below is the same whether or not the account exists; only the log differs.
            if (auth.accountByLogin(email)) {
                // The stand-in mails nothing: its log shows the code instead.
                const QString code = randomCode(6, "0123456789");
                // The key is lower case because /verify-otp lowers the address before looking it
                // up. A repeated request replaces the earlier code, so only the latest one counts.
                auth.resetCodes.insert(email.toLower(), code);
                qInfo().noquote() << QStringLiteral("📧 Password-reset code for %1: %2").arg(email, code);
            }
            return Reply::message(200, QStringLiteral("If the account exists, a code is on its way."));
        });
    standIn.route("POST", kBase + QStringLiteral("/verify-otp"), [&auth](const RecordedRequest &request) {
        const QString email = field(request, QStringLiteral("email")).toLower();
        const DemoAccount *account = auth.accountByLogin(email);
        // With no code on record, value() returns an empty string, which would equal a missing
        // "otp". The separate test for an empty "otp" is what rejects that request.
        if (!account || auth.resetCodes.value(email) != field(request, QStringLiteral("otp")) ||
            field(request, QStringLiteral("otp")).isEmpty())
            return Reply::message(400, QStringLiteral("Invalid or expired code"));
        // The code is exchanged for a reset token and works once; a wrong guess returns earlier
        // and leaves it in place.
        auth.resetCodes.remove(email);
        const QString resetToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        auth.resetTokens.insert(resetToken, account->id);
        return Reply::json(QJsonObject{{QStringLiteral("resetToken"), resetToken}});
    });
    standIn.route("POST", kBase + QStringLiteral("/reset-password"), [&auth](const RecordedRequest &request) {
        const QString resetToken = field(request, QStringLiteral("resetToken"));
        DemoAccount *account = auth.account(auth.resetTokens.value(resetToken));
        if (!account)
            return Reply::message(400, QStringLiteral("Invalid or expired reset token"));
        const QString password = field(request, QStringLiteral("newPassword"));
        // Checked before the token is removed, so after a password that is too short the same
        // token can be used again with a longer one.
        if (password.size() < 8)
            return Reply::message(400, QStringLiteral("Password must be at least 8 characters"));
        account->password = password;
        auth.resetTokens.remove(resetToken);
        return Reply::message(200, QStringLiteral("Password updated"));
    });
}

// Turning the second factor on takes two calls: /2fa/setup only stores a pending secret, and
// /2fa/enable sets the flag once the caller returns that secret with a code. The handlers capture
// nothing and change the account they are handed, so the next /login sees the new state.
void installTwoFactor(StandIn &standIn)
{
    standIn.authed("GET", kBase + QStringLiteral("/2fa/status"),
                   [](const RecordedRequest &, DemoAccount &account) {
                       return Reply::json(QJsonObject{{QStringLiteral("enabled"), account.twoFactor}});
                   });
    standIn.authed(
        "GET", kBase + QStringLiteral("/2fa/setup"), [](const RecordedRequest &, DemoAccount &account) {
            // The alphabet is that of Base32, the form authenticator apps expect. At 5 bits a
            // character, 32 characters make 160 bits. Calling set-up again replaces the pending
            // secret, and the earlier QR code can no longer be confirmed.
            account.pendingSecret = randomCode(32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
            // Both values go into a single arg() call, which fills the markers in one pass. With
            // chained calls, an address containing "+" would be encoded with "%2B", and its "%2"
            // would be taken for the secret's marker.
            const QString uri =
                QStringLiteral("otpauth://totp/Talvix:%1?secret=%2&issuer=Talvix")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(account.email)), account.pendingSecret);
            return Reply::json(QJsonObject{{QStringLiteral("qrCode"), qrCodeDataUrl(uri)},
                                           {QStringLiteral("secret"), account.pendingSecret}});
        });
    standIn.authed("POST", kBase + QStringLiteral("/2fa/enable"),
                   [](const RecordedRequest &request, DemoAccount &account) {
                       // Without a preceding set-up the pending secret is empty and would equal a
                       // missing "secret" member, hence the first test.
                       if (account.pendingSecret.isEmpty() ||
                           field(request, QStringLiteral("secret")) != account.pendingSecret ||
                           field(request, QStringLiteral("code")) != kDemoCode)
                           return Reply::message(400, QStringLiteral("Invalid code"));
                       account.twoFactor = true;
                       // Clearing the secret means that enabling again needs a new set-up. The old
                       // backup codes are dropped too and replaced by eight of the form
                       // "a1b2-c3d4".
                       account.pendingSecret.clear();
                       account.backupCodes.clear();
                       for (int i = 0; i < 8; ++i)
                           account.backupCodes << randomCode(4, "abcdef0123456789") + QLatin1Char('-') +
                                                      randomCode(4, "abcdef0123456789");
                       return Reply::json(QJsonObject{
                           {QStringLiteral("backupCodes"), QJsonArray::fromStringList(account.backupCodes)}});
                   });
    standIn.authed("POST", kBase + QStringLiteral("/2fa/disable"),
                   [](const RecordedRequest &request, DemoAccount &account) {
                       // The password comes first so that a wrong one returns before a backup code
                       // is used up.
                       if (account.password != field(request, QStringLiteral("password")))
                           return Reply::message(401, QStringLiteral("Incorrect password"));
                       const QString backupCode = field(request, QStringLiteral("backupCode"));
                       // removeOne() both tests for the backup code and consumes it. It runs only
                       // if the ordinary code did not match, so sending both correctly leaves the
                       // backup code unspent.
                       const bool codeOk =
                           field(request, QStringLiteral("code")) == kDemoCode ||
                           (!backupCode.isEmpty() && account.backupCodes.removeOne(backupCode));
                       if (!codeOk)
                           return Reply::message(400, QStringLiteral("Invalid two-factor code"));
                       account.twoFactor = false;
                       account.backupCodes.clear();
                       return Reply::message(200, QStringLiteral("Two-factor authentication disabled"));
                   });
}
} // namespace

void installAuthRoutes(StandIn &standIn)
{
    installSignIn(standIn);
    installGoogle(standIn);
    installRegistration(standIn);
    installTwoFactor(standIn);
}

} // namespace talvix::standin
