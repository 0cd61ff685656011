#pragma once

#include <QObject>

namespace talvix {

// The signed-in state as the rest of the app watches it: pollers, caches and counts that belong to one
// user. AuthService is the only one that changes it.
class Session : public QObject
{
    Q_OBJECT
public:
    static Session &instance();

    bool isSignedIn() const { return _signedIn; }

    // Called by AuthService whenever a session is stored or loaded (true) or ends (false). Repeats of the
    // same state are ignored.
    void setSignedIn(bool signedIn);
    // Called by AuthService when a session ended by itself, after it was signed out.
    void reportExpired();
    // Called by AuthService when a renewal of the session got through after passing trouble stalled it.
    void reportRenewed();

signals:
    void signedIn();
    // Every end of a session: sign-out, expiry, a revoked device. Caches of the user's data drop here.
    void signedOut();
    // The session ended by itself (a refused refresh, a 401 on the profile, this device revoked).
    void expired();
    // The service answers again: calls that failed for want of a renewed token may go again.
    void renewed();

private:
    bool _signedIn = false;
};

} // namespace talvix
