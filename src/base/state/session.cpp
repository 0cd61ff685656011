#include "session.h"

namespace talvix {

Session &Session::instance()
{
    static Session session;
    return session;
}

void Session::setSignedIn(bool signedIn)
{
    if (signedIn == _signedIn)
        return;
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
