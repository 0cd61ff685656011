#pragma once

#include <QString>

#include <optional>

namespace talvix {

class JsonReader;

// The outcome of a password sign-in: a stored session, a request for the second factor (with the
// temporary token to hand to the code check), or a failure with the text to show.
struct LoginResult
{
    bool success = false;
    bool requiresTwoFactor = false;
    std::optional<QString> tempToken;
    std::optional<QString> message;

    static LoginResult stored();
    static LoginResult twoFactor(QString tempToken);
    static LoginResult failure(QString message);
};

// The tokens of a new session, as the sign-in, code-check and refresh replies carry them.
struct SessionTokens
{
    QString accessToken;
    QString refreshToken;

    // `access_token` must be text; a missing or null `refresh_token` reads as "".
    static SessionTokens read(const JsonReader &json);
};

// The outcome of the password-reset code check: exactly one of the two is set.
struct ResetOtpResult
{
    std::optional<QString> error;
    std::optional<QString> token;
};

// What an authenticator app needs to add the account: the shared secret, and the service's picture of it.
struct TwoFactorSetup
{
    QString qrCode;
    QString secret;

    // Both members must be text; anything else throws JsonTypeError.
    static TwoFactorSetup read(const JsonReader &json);
};

} // namespace talvix
