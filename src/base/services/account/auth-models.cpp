#include "auth-models.h"

#include "core/json-reader.h"

namespace talvix {

namespace {
QString requiredText(const JsonReader &json, const QString &key)
{
    const std::optional<QString> value = json.optionalText(key);
    if (!value)
        JsonReader::throwTypeError(key, QStringLiteral("a text"));
    return *value;
}
} // namespace

LoginResult LoginResult::stored()
{
    return {true, false, std::nullopt, std::nullopt};
}

LoginResult LoginResult::twoFactor(QString tempToken)
{
    return {true, true, std::move(tempToken), std::nullopt};
}

LoginResult LoginResult::failure(QString message)
{
    return {false, false, std::nullopt, std::move(message)};
}

SessionTokens SessionTokens::read(const JsonReader &json)
{
    return {requiredText(json, QStringLiteral("access_token")), json.text(QStringLiteral("refresh_token"))};
}

TwoFactorSetup TwoFactorSetup::read(const JsonReader &json)
{
    return {requiredText(json, QStringLiteral("qrCode")), requiredText(json, QStringLiteral("secret"))};
}

} // namespace talvix
