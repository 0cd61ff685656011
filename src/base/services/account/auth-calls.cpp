// The account calls of AuthService: sign-in, the second factor, registration and password reset.

#include "auth.service.h"

#include <QDebug>
#include <QJsonArray>

#include "core/json-reader.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

namespace {
// Fallback wording for failures; each call below picks its own through its `CallTexts`.
// `kInvalidCodeText` serves both the sign-in's second factor and the enabling of 2FA.
const QString kInvalidCredentialsText = QStringLiteral("Invalid email or password.");
const QString kTooManyAttemptsText = QStringLiteral("Too many attempts. Please wait and try again.");
const QString kRegistrationFailedText = QStringLiteral("Registration failed. Please try again.");
const QString kSendCodeFailedText = QStringLiteral("Could not send the code. Please try again.");
const QString kInvalidResetCodeText = QStringLiteral("The code is invalid or has expired.");
const QString kResetFailedText = QStringLiteral("Could not reset the password. Please try again.");
const QString kInvalidCodeText = QStringLiteral("Invalid code. Please try again.");
const QString kDisableFailedText = QStringLiteral("Failed to disable 2FA.");
// The sign-in call names the client this way to the service's login history.
const QByteArray kUserAgent = "Talvix/1.0 (X11; Linux)";

// The first six paths are called signed out, through `publicPost`. The last four manage the second
// factor of a signed-in user, and their requests are built without noAuth().
const ApiPath kLoginPath{"auth", "login"};
const ApiPath kVerifyPath{"auth", "2fa", "verify"};
const ApiPath kRegisterPath{"auth", "register"};
const ApiPath kForgotPasswordPath{"auth", "forgot-password"};
const ApiPath kVerifyOtpPath{"auth", "verify-otp"};
const ApiPath kResetPasswordPath{"auth", "reset-password"};
const ApiPath kStatusPath{"auth", "2fa", "status"};
const ApiPath kSetupPath{"auth", "2fa", "setup"};
const ApiPath kEnablePath{"auth", "2fa", "enable"};
const ApiPath kDisablePath{"auth", "2fa", "disable"};

// A call of a signed-out user: JSON, without a token, within the account deadline.
ApiRequest publicPost(const ApiPath &path, const QJsonObject &body)
{
    return ApiRequest::post(path).noAuth().body(body).deadline(AuthService::timeout);
}

// The second factor's replies carry their payload in `data` when it is an object, else in the body.
JsonReader unwrapped(const ApiReply &reply)
{
    // {"data": {"enabled": true}} is read from the inner object, {"enabled": true} from the body
    // itself. A `data` that is a list or a text also leads to the body.
    return reply.data().isObject() ? reply.dataObject() : reply.bodyObject();
}

// What an accepted sign-in or code check carries: a temporary token for the second factor, or a session.
struct SignInReply
{
    // Set only when a second factor is due; `tokens` then holds nothing from the reply.
    std::optional<QString> tempToken;
    SessionTokens tokens;
};

SignInReply readSignIn(const ApiReply &reply)
{
    const JsonReader payload = reply.payload();
    // The flag alone is not enough: without a `tempToken` the payload is read as a session.
    if (payload.flag(QStringLiteral("requiresTwoFactor")) && payload.has(QStringLiteral("tempToken")))
        return {payload.text(QStringLiteral("tempToken")), {}};
    return {std::nullopt, SessionTokens::read(payload)};
}

// For the reply to a second-factor check: a session is the only outcome here, so there is no
// branch for a temporary token.
SessionTokens readSession(const ApiReply &reply)
{
    return SessionTokens::read(reply.payload());
}

QStringList readBackupCodes(const ApiReply &reply)
{
    const JsonValue codes = unwrapped(reply).value(QStringLiteral("backupCodes"));
    // Anything but a list is reported as a malformed reply, so it cannot pass for an account
    // without backup codes. An empty list is accepted.
    if (!codes.isList())
        JsonReader::throwTypeError(QStringLiteral("backupCodes"), QStringLiteral("a list"));
    QStringList list;
    for (const JsonValue &item : codes.items())
        list << item.toText();
    return list;
}

QString readResetToken(const ApiReply &reply)
{
    // Looks in `data` alone, without the fallback to the body that `unwrapped` has.
    const JsonValue token = reply.data().toObject().value(QStringLiteral("resetToken"));
    // An empty token is refused like a missing one, as `resetPassword` would have nothing to
    // present to the service.
    if (!token.isText() || token.toString().isEmpty())
        JsonReader::throwTypeError(QStringLiteral("resetToken"), QStringLiteral("a text"));
    return token.toString();
}
} // namespace

// Ends in one of three ways: a failure; a result with a temporary token, with nothing stored,
// which `verifyTwoFactor` has to complete; or an empty result once the session is stored.
// `rememberMe` goes both to the service and to `storeSession`.
QCoro::Task<ApiResult<LoginResult>> AuthService::login(QString username, QString password, bool rememberMe)
{
    // A refusal reads as wrong credentials, unless the service asks to slow down (429).
    static const CallTexts texts{.what = QStringLiteral("Login"),
                                 .refused = kTooManyAttemptsText,
                                 .message = CallTexts::Message::shownUnlessEmpty,
                                 .noReply = kConnectionErrorText,
                                 .logged = LoggedBody::messageOnly};
    qInfo().noquote() << "🔐 Calling login API...";
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("rememberMe"), rememberMe}};
    const ApiRequest request = publicPost(kLoginPath, body).header("User-Agent", kUserAgent);
    const ApiResult<SignInReply> reply =
        co_await ApiClient::account().read(request, texts, readSignIn, Accepts::okOrCreated);
    if (!reply) {
        // Copied because the text may be replaced. A refusal with status 400 reads "Invalid email
        // or password." whatever message came with it; one with 429 keeps the text chosen through
        // `texts`, and so do failures of other kinds, such as a missing reply.
        ApiFailure failure = reply.failure();
        if (failure.kind == ApiFailureKind::refused && failure.status != 429)
            failure.text = kInvalidCredentialsText;
        co_return failure;
    }
    // Must come before the storing below, as there is no session to store in this case.
    if (reply->tempToken)
        co_return LoginResult{reply->tempToken};
    // Awaited before the result is returned, so a caller told of success does not run ahead of the
    // storing.
    co_await storeSession(reply->tokens.accessToken, reply->tokens.refreshToken, rememberMe);
    qInfo().noquote() << QStringLiteral("✅ Token saved successfully (persisted: %1)")
                             .arg(rememberMe ? QStringLiteral("true") : QStringLiteral("false"));
    // No temporary token in the result: the sign-in is complete.
    co_return LoginResult{};
}

// The second step of a sign-in, with the temporary token `login` returned. There is no session
// yet, so the request is a public one and that token travels in the body.
QCoro::Task<ApiResult<>> AuthService::verifyTwoFactor(QString tempToken, QString code)
{
    // Static, so it is built once, at the first call, and outlives each suspension of the
    // coroutine. The service's own message is ignored here: a refusal reads as an invalid code.
    static const CallTexts texts{.what = QStringLiteral("Two-factor check"),
                                 .refused = kInvalidCodeText,
                                 .message = CallTexts::Message::ignored,
                                 .noReply = kConnectionErrorRetryText,
                                 .logged = LoggedBody::messageOnly};
    const QJsonObject body{{QStringLiteral("tempToken"), tempToken}, {QStringLiteral("code"), code}};
    const ApiRequest request = publicPost(kVerifyPath, body);
    const ApiResult<SessionTokens> tokens = co_await ApiClient::account().read(request, texts, readSession);
    if (!tokens)
        co_return tokens.failure();
    // `login` passes the user's `rememberMe` in this place; this step has no such parameter and
    // passes true.
    co_await storeSession(tokens->accessToken, tokens->refreshToken, true);
    co_return Accepted();
}

// Creates the account and no more: no session is read or stored, so signing in remains a separate
// call.
QCoro::Task<ApiResult<>> AuthService::registerAccount(QString username, QString email, QString password)
{
    static const CallTexts texts{.what = QStringLiteral("Registration"),
                                 .refused = kRegistrationFailedText,
                                 .logged = LoggedBody::messageOnly};
    qInfo().noquote() << "📝 Calling register API...";
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("password"), password}};
    const ApiRequest request = publicPost(kRegisterPath, body);
    // Awaited here, rather than returned as a task, only so that a success can be logged; the
    // result goes on unchanged.
    const ApiResult<> created = co_await ApiClient::account().change(request, texts);
    if (created)
        qInfo().noquote() << "✅ Registered successfully";
    co_return created;
}

// The first of three reset steps: this one has a code sent, `verifyResetOtp` trades the code for a
// reset token, and `resetPassword` uses that token to set the new password.
QCoro::Task<ApiResult<>> AuthService::forgotPassword(QString email)
{
    static const CallTexts texts{.what = QStringLiteral("Reset code"),
                                 .refused = kSendCodeFailedText,
                                 .message = CallTexts::Message::shownUnlessEmpty,
                                 .logged = LoggedBody::messageOnly};
    const QJsonObject body{{QStringLiteral("email"), email}};
    const ApiRequest request = publicPost(kForgotPasswordPath, body);
    // Not a coroutine: the client's task goes straight to the caller, and nothing here runs after
    // the reply.
    return ApiClient::account().change(request, texts);
}

// Needs the email again beside the code. Success gives the reset token, which is never empty, as
// `readResetToken` rejects such a reply.
QCoro::Task<ApiResult<QString>> AuthService::verifyResetOtp(QString email, QString otp)
{
    static const CallTexts texts{.what = QStringLiteral("Reset code check"),
                                 .refused = kInvalidResetCodeText,
                                 .message = CallTexts::Message::shownUnlessEmpty,
                                 .logged = LoggedBody::messageOnly};
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("otp"), otp}};
    const ApiRequest request = publicPost(kVerifyOtpPath, body);
    return ApiClient::account().read(request, texts, readResetToken, Accepts::okOrCreated);
}

// The token stands in for the email and the code of the earlier steps. No session is stored
// afterwards, so the user still has to sign in with the new password.
QCoro::Task<ApiResult<>> AuthService::resetPassword(QString resetToken, QString newPassword)
{
    static const CallTexts texts{.what = QStringLiteral("Password reset"),
                                 .refused = kResetFailedText,
                                 .message = CallTexts::Message::shownUnlessEmpty,
                                 .logged = LoggedBody::messageOnly};
    const QJsonObject body{{QStringLiteral("resetToken"), resetToken},
                           {QStringLiteral("newPassword"), newPassword}};
    const ApiRequest request = publicPost(kResetPasswordPath, body);
    return ApiClient::account().change(request, texts);
}

// Asks on behalf of the signed-in user, so the request leaves noAuth() out. Only `what` is set in
// the texts; the other fields keep their defaults.
QCoro::Task<ApiResult<bool>> AuthService::twoFactorStatus()
{
    static const CallTexts texts{.what = QStringLiteral("2FA status")};
    const ApiRequest request = ApiRequest::get(kStatusPath).deadline(timeout);
    return ApiClient::account().read(request, texts, [](const ApiReply &reply) {
        return unwrapped(reply).flag(QStringLiteral("enabled"));
    });
}

// Fetches what the user needs to set up the second factor. A signed-out answer has the same text
// as a refusal, so both read as a failed set-up.
QCoro::Task<ApiResult<TwoFactorSetup>> AuthService::setupTwoFactor()
{
    static const CallTexts texts{.what = QStringLiteral("2FA setup"),
                                 .refused = kTwoFactorSetupFailedText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kTwoFactorSetupFailedText,
                                 .noReply = kConnectionErrorBriefText,
                                 .logged = LoggedBody::messageOnly};
    const ApiRequest request = ApiRequest::get(kSetupPath).deadline(timeout);
    return ApiClient::account().read(
        request, texts, [](const ApiReply &reply) { return TwoFactorSetup::read(unwrapped(reply)); });
}

// Sends the secret together with a code and gives the backup codes from the reply. Refused and
// signed-out failures both read as an invalid code.
QCoro::Task<ApiResult<QStringList>> AuthService::enableTwoFactor(QString secret, QString code)
{
    static const CallTexts texts{.what = QStringLiteral("2FA enable"),
                                 .refused = kInvalidCodeText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kInvalidCodeText,
                                 .noReply = kConnectionErrorBriefText,
                                 .logged = LoggedBody::messageOnly};
    const QJsonObject body{{QStringLiteral("secret"), secret}, {QStringLiteral("code"), code}};
    const ApiRequest request = ApiRequest::post(kEnablePath).body(body).deadline(timeout);
    return ApiClient::account().read(request, texts, readBackupCodes);
}

// The password is always sent; the code and the backup code are each optional, and nothing here
// requires one of them.
QCoro::Task<ApiResult<>> AuthService::disableTwoFactor(QString password, std::optional<QString> backupCode,
                                                       std::optional<QString> code)
{
    static const CallTexts texts{.what = QStringLiteral("2FA disable"),
                                 .refused = kDisableFailedText,
                                 .signedOut = kSessionExpiredText,
                                 .logged = LoggedBody::messageOnly};
    QJsonObject body{{QStringLiteral("password"), password}};
    // An absent value leaves its field out of the body instead of sending it empty: with a code
    // alone, the body holds `password` and `code`.
    if (code)
        body.insert(QStringLiteral("code"), *code);
    if (backupCode)
        body.insert(QStringLiteral("backupCode"), *backupCode);
    const ApiRequest request = ApiRequest::post(kDisablePath).body(body).deadline(timeout);
    // Names the accepted status itself, where the other calls of `change` in these account calls
    // leave it to the default.
    return ApiClient::account().change(request, texts, Accepts::ok);
}

} // namespace talvix
