/*
 * Builds the account structs from JSON replies, passing each mandatory member through one helper
 * that throws when no text is found.
 */
#include "auth-models.h"

#include "core/json-reader.h"

namespace talvix {

namespace {
QString requiredText(const JsonReader &json, const QString &key)
{
    const std::optional<QString> value = json.optionalText(key);
    // Checks presence only, so an empty text is not rejected here.
    if (!value)
        JsonReader::throwTypeError(key, QStringLiteral("a text"));
    return *value;
}
} // namespace

SessionTokens SessionTokens::read(const JsonReader &json)
{
    // During a refresh, AuthService::_doRefresh catches the type error and treats it as a refusal.
    return {requiredText(json, QStringLiteral("access_token")), json.text(QStringLiteral("refresh_token"))};
}

TwoFactorSetup TwoFactorSetup::read(const JsonReader &json)
{
    return {requiredText(json, QStringLiteral("qrCode")), requiredText(json, QStringLiteral("secret"))};
}

} // namespace talvix
