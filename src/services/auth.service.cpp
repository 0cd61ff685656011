/*
 * Keeps one session-end callback for the whole process in a function-local static, which the
 * setter replaces and the getter hands out by reference.
 */
#include "auth.service.h"

namespace talvix {

namespace {
std::function<void()> &sessionExpiredHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void AuthService::setOnSessionExpired(std::function<void()> handler)
{
    sessionExpiredHandler() = std::move(handler);
}

const std::function<void()> &AuthService::onSessionExpired()
{
    return sessionExpiredHandler();
}

QCoro::Task<bool> AuthService::isLoggedIn()
{
    co_return false;
}

} // namespace talvix
