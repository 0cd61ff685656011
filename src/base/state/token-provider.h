#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvix {

// The signed-in session's tokens as the request helper and the app lock use them, apart from the account
// calls that make them. AuthService installs itself as the provider when the library loads.
class TokenProvider
{
public:
    // What a call whose access token the service refused (401) does next.
    struct Renewal
    {
        std::optional<QString> token; // send the call once more with this token
        bool sessionGone = false;     // the session ended, was replaced or cannot be renewed: signed out
    };

    virtual ~TokenProvider() = default;

    static TokenProvider &instance();
    static void install(TokenProvider &provider);

    // An access token good for the next call; none when signed out. A refused refresh ends the session
    // when `endSessionOnRefusal` is set.
    virtual QCoro::Task<std::optional<QString>> validToken(bool endSessionOnRefusal) = 0;
    // After the service answered 401 to `token` of the session of `epoch`: the token to repeat the call
    // with, or that the session is gone.
    virtual QCoro::Task<Renewal> renewRefused(QString token, quint64 epoch, bool endSessionOnRefusal) = 0;
    // Changes whenever a session is signed in or ended, not when its tokens are renewed.
    virtual quint64 sessionEpoch() const = 0;
    // The session is held, but its last renewal met passing trouble (no reply, 5xx, 408, 429): it stays,
    // and a call that needs a renewed token fails as one that got no reply.
    virtual bool renewalStalled() const = 0;
    // Remembers the current session across restarts; false when there is none or nothing could keep it.
    virtual QCoro::Task<bool> keepSession() = 0;
    // Whom the session belongs to, as its token names them; empty when signed out.
    virtual QString userId() const = 0;
};

} // namespace talvix
