// The account calls of AuthService: sign-in, the second factor, registration and password reset.

#include "auth.service.h"

#include <QDebug>
#include <QJsonArray>

#include "core/json-reader.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

namespace {
const QString kInvalidCredentialsText = QStringLiteral("Invalid email or password.");
const QString kTooManyAttemptsText = QStringLiteral("Too many attempts. Please wait and try again.");
const QString kRegistrationFailedText = QStringLiteral("Registration failed. Please try again.");
const QString kSendCodeFailedText = QStringLiteral("Could not send the code. Please try again.");
const QString kInvalidCodeText = QStringLiteral("The code is invalid or has expired.");
const QString kResetFailedText = QStringLiteral("Could not reset the password. Please try again.");
const QString kDisableFailedText = QStringLiteral("Failed to disable 2FA.");
// The sign-in call names the client this way to the service's login history.
const QByteArray kUserAgent = "Talvix/1.0 (X11; Linux)";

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
    return reply.data().isObject() ? reply.dataObject() : reply.bodyObject();
}
} // namespace

QCoro::Task<LoginResult> AuthService::login(QString username, QString password, bool rememberMe)
{
    qInfo().noquote() << "🔐 Calling login API...";
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("rememberMe"), rememberMe}};
    const ApiRequest request = publicPost(kLoginPath, body).header("User-Agent", kUserAgent);
    const ApiReply reply = co_await ApiClient::account().send(request);
    qInfo().noquote() << "📡 Status:" << reply.status;
    if (reply.ok()) {
        const JsonReader payload = reply.payload();
        if (payload.flag(QStringLiteral("requiresTwoFactor")) && payload.has(QStringLiteral("tempToken")))
            co_return LoginResult::twoFactor(payload.text(QStringLiteral("tempToken")));
        const SessionTokens tokens = SessionTokens::read(payload);
        co_await _storeSession(tokens.accessToken, tokens.refreshToken, rememberMe);
        qInfo().noquote() << QStringLiteral("✅ Token saved successfully (persisted: %1)")
                                 .arg(rememberMe ? QStringLiteral("true") : QStringLiteral("false"));
        co_return LoginResult::stored();
    }
    reply.logRefused(QStringLiteral("Login"), LoggedBody::messageOnly);
    if (reply.status != 429)
        co_return LoginResult::failure(kInvalidCredentialsText);
    const std::optional<QString> message = reply.messageText();
    const bool usable = message && !message->isEmpty();
    co_return LoginResult::failure(usable ? *message : kTooManyAttemptsText);
}

QCoro::Task<bool> AuthService::verifyTwoFactor(QString tempToken, QString code)
{
    const QJsonObject body{{QStringLiteral("tempToken"), tempToken}, {QStringLiteral("code"), code}};
    const ApiRequest request = publicPost(kVerifyPath, body);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.status != 200)
        co_return false;
    const SessionTokens tokens = SessionTokens::read(reply.payload());
    co_await _storeSession(tokens.accessToken, tokens.refreshToken, true);
    co_return true;
}

QCoro::Task<std::optional<QString>> AuthService::registerAccount(QString username, QString email,
                                                                 QString password)
{
    qInfo().noquote() << "📝 Calling register API...";
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("password"), password}};
    const ApiRequest request = publicPost(kRegisterPath, body);
    const ApiReply reply = co_await ApiClient::account().send(request);
    qInfo().noquote() << "📡 Status:" << reply.status;
    if (reply.ok()) {
        qInfo().noquote() << "✅ Registered successfully";
        co_return std::nullopt;
    }
    reply.logRefused(QStringLiteral("Registration"), LoggedBody::messageOnly);
    co_return reply.message(kRegistrationFailedText);
}

QCoro::Task<std::optional<QString>> AuthService::forgotPassword(QString email)
{
    const QJsonObject body{{QStringLiteral("email"), email}};
    const ApiRequest request = publicPost(kForgotPasswordPath, body);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.ok())
        co_return std::nullopt;
    co_return reply.nonEmptyMessage(kSendCodeFailedText);
}

QCoro::Task<ResetOtpResult> AuthService::verifyResetOtp(QString email, QString otp)
{
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("otp"), otp}};
    const ApiRequest request = publicPost(kVerifyOtpPath, body);
    const ApiReply reply = co_await ApiClient::account().send(request);
    ResetOtpResult result;
    const QJsonValue token = reply.data().toObject().value(QLatin1String("resetToken"));
    if (!reply.ok())
        result.error = reply.nonEmptyMessage(kInvalidCodeText);
    else if (token.isString() && !token.toString().isEmpty())
        result.token = token.toString();
    else
        result.error = kUnexpectedResponseText;
    co_return result;
}

QCoro::Task<std::optional<QString>> AuthService::resetPassword(QString resetToken, QString newPassword)
{
    const QJsonObject body{{QStringLiteral("resetToken"), resetToken},
                           {QStringLiteral("newPassword"), newPassword}};
    const ApiRequest request = publicPost(kResetPasswordPath, body);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.ok())
        co_return std::nullopt;
    co_return reply.nonEmptyMessage(kResetFailedText);
}

QCoro::Task<bool> AuthService::twoFactorStatus()
{
    const ApiRequest request = ApiRequest::get(kStatusPath).deadline(timeout);
    const ApiReply reply = co_await ApiClient::account().send(request);
    co_return reply.status == 200 && unwrapped(reply).flag(QStringLiteral("enabled"));
}

QCoro::Task<std::optional<TwoFactorSetup>> AuthService::setupTwoFactor()
{
    const ApiRequest request = ApiRequest::get(kSetupPath).deadline(timeout);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.status != 200)
        co_return std::nullopt;
    const TwoFactorSetup setup = TwoFactorSetup::read(unwrapped(reply));
    co_return setup;
}

QCoro::Task<std::optional<QStringList>> AuthService::enableTwoFactor(QString secret, QString code)
{
    const QJsonObject body{{QStringLiteral("secret"), secret}, {QStringLiteral("code"), code}};
    const ApiRequest request = ApiRequest::post(kEnablePath).body(body).deadline(timeout);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.status != 200)
        co_return std::nullopt;
    const QJsonValue codes = unwrapped(reply).value(QStringLiteral("backupCodes"));
    if (!codes.isArray())
        JsonReader::throwTypeError(QStringLiteral("backupCodes"), QStringLiteral("a list"));
    QStringList list;
    for (const QJsonValue &item : codes.toArray())
        list << JsonReader::toText(item);
    co_return list;
}

QCoro::Task<std::optional<QString>> AuthService::disableTwoFactor(QString password,
                                                                  std::optional<QString> backupCode,
                                                                  std::optional<QString> code)
{
    QJsonObject body{{QStringLiteral("password"), password}};
    if (code)
        body.insert(QStringLiteral("code"), *code);
    if (backupCode)
        body.insert(QStringLiteral("backupCode"), *backupCode);
    const ApiRequest request = ApiRequest::post(kDisablePath).body(body).deadline(timeout);
    const ApiReply reply = co_await ApiClient::account().send(request);
    if (reply.signedOut)
        co_return kSessionExpiredText;
    if (reply.status == 200)
        co_return std::nullopt;
    co_return reply.messageText().value_or(kDisableFailedText);
}

} // namespace talvix
