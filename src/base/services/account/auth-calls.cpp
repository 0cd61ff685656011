// The account calls of AuthService: sign-in, the second factor, registration and password reset.

#include "auth.service.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/error-text.h"
#include "core/http-client.h"
#include "core/json-reader.h"

namespace talvix {

namespace {
const QString kInvalidCredentialsText = QStringLiteral("Invalid email or password.");
const QString kTooManyAttemptsText = QStringLiteral("Too many attempts. Please wait and try again.");
const QString kRegistrationFailedText = QStringLiteral("Registration failed. Please try again.");
const QString kSendCodeFailedText = QStringLiteral("Could not send the code. Please try again.");
const QString kInvalidCodeText = QStringLiteral("The code is invalid or has expired.");
const QString kUnexpectedResponseText = QStringLiteral("Unexpected response. Please try again.");
const QString kResetFailedText = QStringLiteral("Could not reset the password. Please try again.");
const QString kSessionExpiredText = QStringLiteral("Session expired.");
const QString kDisableFailedText = QStringLiteral("Failed to disable 2FA.");
// The sign-in call names the client this way to the service's login history.
const QByteArray kUserAgent = "Talvix/1.0 (X11; Linux)";

const QString kLoginPath = QStringLiteral("/auth/login");
const QString kVerifyPath = QStringLiteral("/auth/2fa/verify");
const QString kRegisterPath = QStringLiteral("/auth/register");
const QString kForgotPasswordPath = QStringLiteral("/auth/forgot-password");
const QString kVerifyOtpPath = QStringLiteral("/auth/verify-otp");
const QString kResetPasswordPath = QStringLiteral("/auth/reset-password");
const QString kStatusPath = QStringLiteral("/auth/2fa/status");
const QString kSetupPath = QStringLiteral("/auth/2fa/setup");
const QString kEnablePath = QStringLiteral("/auth/2fa/enable");
const QString kDisablePath = QStringLiteral("/auth/2fa/disable");

QJsonValue messageOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object().value(QLatin1String("message"));
}

// The reply's `data`, or the whole body when `data` is missing or null; it must be an object.
JsonReader payloadOf(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QJsonValue payload = doc.object().value(QLatin1String("data"));
    if (payload.isUndefined() || payload.isNull())
        payload = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
    if (!payload.isObject())
        JsonReader::throwTypeError(QStringLiteral("data"), QStringLiteral("an object"));
    return JsonReader(payload.toObject());
}

bool succeeded(const HttpResponse &reply)
{
    return reply.status == 200 || reply.status == 201;
}
} // namespace

QString AuthService::_extractError(const QByteArray &body, const QString &fallback)
{
    const QJsonValue message = messageOf(body);
    if (message.isString() && message.toString().isEmpty())
        return fallback;
    return errorMessage(body, fallback);
}

QCoro::Task<LoginResult> AuthService::login(QString username, QString password, bool rememberMe)
{
    qInfo().noquote() << "🔐 Calling login API...";
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("rememberMe"), rememberMe}};
    HttpClient::Headers headers = _jsonHeaders();
    headers.append({"User-Agent", kUserAgent});
    const HttpResponse reply = co_await _post(kLoginPath, body, headers);
    qInfo().noquote() << "📡 Status:" << reply.status;
    if (succeeded(reply)) {
        const JsonReader payload = payloadOf(reply.body);
        if (payload.flag(QStringLiteral("requiresTwoFactor")) && payload.has(QStringLiteral("tempToken")))
            co_return LoginResult::twoFactor(payload.text(QStringLiteral("tempToken")));
        const SessionTokens tokens = SessionTokens::read(payload);
        co_await _storeSession(tokens.accessToken, tokens.refreshToken, rememberMe);
        qInfo().noquote() << QStringLiteral("✅ Token saved successfully (persisted: %1)")
                                 .arg(rememberMe ? QStringLiteral("true") : QStringLiteral("false"));
        co_return LoginResult::stored();
    }
    qWarning().noquote() << "❌ Login failed";
    if (reply.status != 429)
        co_return LoginResult::failure(kInvalidCredentialsText);
    const QJsonValue message = messageOf(reply.body);
    const bool usable = message.isString() && !message.toString().isEmpty();
    co_return LoginResult::failure(usable ? message.toString() : kTooManyAttemptsText);
}

QCoro::Task<bool> AuthService::verifyTwoFactor(QString tempToken, QString code)
{
    const QJsonObject body{{QStringLiteral("tempToken"), tempToken}, {QStringLiteral("code"), code}};
    const HttpResponse reply = co_await _post(kVerifyPath, body);
    if (reply.status != 200)
        co_return false;
    const SessionTokens tokens = SessionTokens::read(payloadOf(reply.body));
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
    const HttpResponse reply = co_await _post(kRegisterPath, body);
    qInfo().noquote() << "📡 Status:" << reply.status;
    if (succeeded(reply)) {
        qInfo().noquote() << "✅ Registered successfully";
        co_return std::nullopt;
    }
    qWarning().noquote() << "❌ Registration failed";
    co_return errorMessage(reply.body, kRegistrationFailedText);
}

QCoro::Task<std::optional<QString>> AuthService::forgotPassword(QString email)
{
    const QJsonObject body{{QStringLiteral("email"), email}};
    const HttpResponse reply = co_await _post(kForgotPasswordPath, body);
    if (succeeded(reply))
        co_return std::nullopt;
    co_return _extractError(reply.body, kSendCodeFailedText);
}

QCoro::Task<ResetOtpResult> AuthService::verifyResetOtp(QString email, QString otp)
{
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("otp"), otp}};
    const HttpResponse reply = co_await _post(kVerifyOtpPath, body);
    if (!succeeded(reply))
        co_return ResetOtpResult{_extractError(reply.body, kInvalidCodeText), std::nullopt};
    const QJsonValue token = QJsonDocument::fromJson(reply.body)
                                 .object()
                                 .value(QLatin1String("data"))
                                 .toObject()
                                 .value(QLatin1String("resetToken"));
    if (token.isString() && !token.toString().isEmpty())
        co_return ResetOtpResult{std::nullopt, token.toString()};
    co_return ResetOtpResult{kUnexpectedResponseText, std::nullopt};
}

QCoro::Task<std::optional<QString>> AuthService::resetPassword(QString resetToken, QString newPassword)
{
    const QJsonObject body{{QStringLiteral("resetToken"), resetToken},
                           {QStringLiteral("newPassword"), newPassword}};
    const HttpResponse reply = co_await _post(kResetPasswordPath, body);
    if (succeeded(reply))
        co_return std::nullopt;
    co_return _extractError(reply.body, kResetFailedText);
}

QJsonObject AuthService::_unwrap(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        JsonReader::throwTypeError(QStringLiteral("reply"), QStringLiteral("an object"));
    const QJsonValue data = doc.object().value(QLatin1String("data"));
    return data.isObject() ? data.toObject() : doc.object();
}

QCoro::Task<std::optional<QJsonObject>> AuthService::_authGet(QString path)
{
    const std::optional<QString> token = co_await getValidToken();
    if (!token)
        co_return std::nullopt;
    const QUrl url(_baseUrl() + path);
    const HttpClient::Headers headers{{"Authorization", "Bearer " + token->toUtf8()}};
    const HttpResponse reply = co_await HttpClient::get(url, headers);
    if (reply.status != 200)
        co_return std::nullopt;
    co_return _unwrap(reply.body);
}

QCoro::Task<std::optional<QJsonObject>> AuthService::_authPost(QString path, QJsonObject body)
{
    const std::optional<QString> token = co_await getValidToken();
    if (!token)
        co_return std::nullopt;
    const HttpClient::Headers headers = _bearerHeaders(*token);
    const HttpResponse reply = co_await _post(path, body, headers);
    if (reply.status != 200)
        co_return std::nullopt;
    co_return _unwrap(reply.body);
}

QCoro::Task<bool> AuthService::twoFactorStatus()
{
    const std::optional<QJsonObject> payload = co_await _authGet(kStatusPath);
    co_return payload && payload->value(QLatin1String("enabled")) == QJsonValue(true);
}

QCoro::Task<std::optional<TwoFactorSetup>> AuthService::setupTwoFactor()
{
    const std::optional<QJsonObject> payload = co_await _authGet(kSetupPath);
    if (!payload)
        co_return std::nullopt;
    co_return TwoFactorSetup::read(JsonReader(*payload));
}

QCoro::Task<std::optional<QStringList>> AuthService::enableTwoFactor(QString secret, QString code)
{
    const QJsonObject body{{QStringLiteral("secret"), secret}, {QStringLiteral("code"), code}};
    const std::optional<QJsonObject> payload = co_await _authPost(kEnablePath, body);
    if (!payload)
        co_return std::nullopt;
    const QJsonValue codes = payload->value(QLatin1String("backupCodes"));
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
    const std::optional<QString> token = co_await getValidToken();
    if (!token)
        co_return kSessionExpiredText;
    QJsonObject body{{QStringLiteral("password"), password}};
    if (code)
        body.insert(QStringLiteral("code"), *code);
    if (backupCode)
        body.insert(QStringLiteral("backupCode"), *backupCode);
    const HttpClient::Headers headers = _bearerHeaders(*token);
    const HttpResponse reply = co_await _post(kDisablePath, body, headers);
    if (reply.status == 200)
        co_return std::nullopt;
    const QJsonValue message = messageOf(reply.body);
    co_return message.isString() ? message.toString() : kDisableFailedText;
}

} // namespace talvix
