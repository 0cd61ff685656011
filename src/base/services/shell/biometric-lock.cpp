/*
 * Holds the process-wide lock flag and announces it through changed() only when it flips, with the
 * stored preference deciding whether lockIfEnabled() has any effect.
 */
#include "biometric-lock.h"

#include "platform/platform.h"
#include "platform/preferences.h"

namespace talvix {

BiometricLock &BiometricLock::instance()
{
    static BiometricLock lock;
    return lock;
}

QCoro::Task<> BiometricLock::init()
{
    // An absent preference reads as off, and the value is kept until init() runs again.
    instance()._enabled =
        Platform::preferences().getBool(QStringLiteral("biometric_lock_enabled")).value_or(false);
    if (instance()._enabled)
        setLocked(true);
    co_return;
}

void BiometricLock::setLocked(bool locked)
{
    if (instance()._locked == locked)
        return;
    instance()._locked = locked;
    emit instance().changed();
}

void BiometricLock::lockIfEnabled()
{
    if (instance()._enabled)
        setLocked(true);
}

} // namespace talvix
