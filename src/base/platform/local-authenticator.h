#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace talvix {

// The device owner's own confirmation: the platform's local authentication. Any failure of the facility
// throws; callers turn it into "not confirmed".
class LocalAuthenticator
{
public:
    virtual ~LocalAuthenticator() = default;

    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    // The kinds of owner checks set up on this device; empty when none is.
    virtual QCoro::Task<QStringList> availableBiometrics() = 0;
    // Asks the owner to confirm, showing `reason`; false when the owner cancels or fails the check.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};

} // namespace talvix
