/*
 * Holds the one signed-in flag and turns its changes into signals.
 */
#include "session.h"

#include "core/app-scoped.h"

namespace talvix {

Session &Session::instance()
{
    static AppScoped<Session> session([] { return new Session; });
    return session.get();
}

void Session::setSignedIn(bool signedIn)
{
    if (signedIn == _signedIn)
        return;
    // The flag changes before the signal goes out, because slots such as Poller's read
    // isSignedIn() while it is emitted.
    _signedIn = signedIn;
    if (signedIn)
        emit this->signedIn();
    else
        emit signedOut();
}

void Session::reportExpired()
{
    emit expired();
}

void Session::reportRenewed()
{
    emit renewed();
}

} // namespace talvix
