/*
 * Keeps two states apart: whether the lock is turned on, which is saved in the settings, and
 * whether it is closed now, which lives in memory alone. init() must run first, as it loads the
 * saved flag and arms the lock at start. Both turning the lock on and opening it go through
 * authenticate(), and changed() tells of either state changing.
 */
#include "biometric-lock.h"

#include <QDebug>

#include "core/app-scoped.h"
#include "platform/local-authenticator.h"
#include "platform/platform.h"
#include "state/session.h"
#include "state/settings.h"
#include "state/token-provider.h"

#include <utility>

namespace talvix {

namespace {
const QString kEnableReason = QStringLiteral("Confirm to enable Touch ID unlock");
const QString kUnlockReason = QStringLiteral("Unlock Talvix");
} // namespace

BiometricLock &BiometricLock::instance()
{
    static AppScoped<BiometricLock> lock([] { return new BiometricLock; });
    return lock.get();
}

QCoro::Task<> BiometricLock::init()
{
    BiometricLock &lock = instance();
    lock._enabled = Settings::biometricLockEnabled.value();
    lock._lockAtStart = lock._enabled;
    if (lock._enabled && Session::instance().isSignedIn())
        startWith(true);
    co_return;
}

void BiometricLock::startWith(bool signedIn)
{
    // The exchange spends the flag on the first answer, signed in or not, so a sign-in later in
    // the same run does not lock by this path.
    if (std::exchange(instance()._lockAtStart, false) && signedIn)
        setLocked(true);
}

void BiometricLock::setLocked(bool locked)
{
    BiometricLock &lock = instance();
    // Closing needs a session, opening does not: a lock whose session has ended can still be
    // opened.
    if (locked && !Session::instance().isSignedIn())
        return; // nothing to lock
    if (lock._locked == locked)
        return;
    lock._locked = locked;
    emit lock.changed();
}

void BiometricLock::lockIfEnabled()
{
    if (instance()._enabled)
        setLocked(true);
}

QCoro::Task<bool> BiometricLock::setEnabled(bool wanted)
{
    if (wanted) {
        const bool confirmed = co_await authenticate(kEnableReason);
        if (!confirmed)
            co_return enabled();
        // Comes before the flag is saved: should this throw, the setting stays as it was.
        co_await TokenProvider::instance().keepSession();
    }
    Settings::biometricLockEnabled.set(wanted);
    if (instance()._enabled != wanted) {
        instance()._enabled = wanted;
        emit instance().changed();
    }
    co_return wanted;
}

QCoro::Task<bool> BiometricLock::unlock()
{
    const bool confirmed = co_await authenticate(kUnlockReason);
    if (confirmed)
        setLocked(false);
    co_return confirmed;
}

QCoro::Task<bool> BiometricLock::authenticate(QString reason)
{
    try {
        const bool confirmed = co_await Platform::localAuthenticator().authenticate(reason);
        co_return confirmed;
    } catch (const std::exception &e) {
        // An error counts as not confirmed, so a closed lock stays closed and setEnabled(true)
        // changes nothing.
        qWarning().noquote() << "❌ Owner check error:" << e.what();
    }
    co_return false;
}

QCoro::Task<bool> BiometricLock::isAvailable()
{
    try {
        LocalAuthenticator &authenticator = Platform::localAuthenticator();
        const bool supported = co_await authenticator.isDeviceSupported();
        if (!supported)
            co_return false;
        co_await authenticator.canCheckBiometrics();
        const QStringList kinds = co_await authenticator.availableBiometrics();
        // Device support alone is not enough: at least one kind of biometrics must be reported.
        co_return !kinds.isEmpty();
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Owner check error:" << e.what();
    }
    co_return false;
}

} // namespace talvix
