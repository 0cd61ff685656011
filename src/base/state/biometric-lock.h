#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace talvix {

// Keeps the signed-in session behind the device owner's own check while the user has the lock turned on:
// a session found at start opens locked, every way back into the window locks it again, and only a
// confirmed check unlocks it. It never locks with nobody signed in; a session that ends while locked
// stays behind it, so the sign-in screen and its notice come after unlocking.
class BiometricLock : public QObject
{
    Q_OBJECT
public:
    static BiometricLock &instance();

    static QCoro::Task<> init();
    // The start's sign-in check answered: a session found is locked before any screen of it is built.
    static void startWith(bool signedIn);
    static bool locked() { return instance()._locked; }
    // Locking takes effect only while somebody is signed in.
    static void setLocked(bool locked);
    static void lockIfEnabled();
    static bool enabled() { return instance()._enabled; }

    // Turning the lock on asks the owner first and then keeps the session across restarts; turning it off
    // asks nothing. Gives the flag as it is afterwards.
    static QCoro::Task<bool> setEnabled(bool wanted);
    // Asks the owner; on success the lock opens.
    static QCoro::Task<bool> unlock();
    static QCoro::Task<bool> authenticate(QString reason);
    static QCoro::Task<bool> isAvailable();

signals:
    // The lock closed or opened, or was turned on or off.
    void changed();

private:
    bool _enabled = false;
    bool _locked = false;
    bool _lockAtStart = false; // waiting for the start's sign-in check
};

} // namespace talvix
