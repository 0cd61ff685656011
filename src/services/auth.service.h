#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace talvix {

// The signed-in user's token state and the access token for every call made for that user.
class AuthService
{
public:
    // Run once per sign-in when a session ends by itself (installed at start-up).
    static void setOnSessionExpired(std::function<void()> handler);
    static const std::function<void()> &onSessionExpired();

    QCoro::Task<bool> isLoggedIn();
};

} // namespace talvix
