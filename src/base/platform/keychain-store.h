#pragma once

#include "platform/secure-store.h"

namespace talvix {

// Secrets through QtKeychain: the Secret Service on Linux.
class KeychainStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
};

} // namespace talvix
