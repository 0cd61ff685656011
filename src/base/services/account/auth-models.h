#pragma once

#include <QString>

#include <optional>

namespace talvix {

class JsonReader;

// An accepted password sign-in: a stored session, or a request for the second factor with the temporary
// token to hand to the code check.
struct LoginResult
{
    std::optional<QString> tempToken; // set when the second factor is asked for
};

// The tokens of a new session, as the sign-in, code-check and refresh replies carry them.
struct SessionTokens
{
    QString accessToken;
    QString refreshToken;

    // `access_token` must be text; a missing or null `refresh_token` reads as "".
    static SessionTokens read(const JsonReader &json);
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
