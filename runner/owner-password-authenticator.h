#pragma once

#include "platform/local-authenticator.h"

namespace talvix {

// The owner check on a desktop without a fingerprint service: the user's own account password, asked in
// the app and checked through PAM.
class OwnerPasswordAuthenticator : public LocalAuthenticator
{
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<QStringList> availableBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason) override;
};

} // namespace talvix
