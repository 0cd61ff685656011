#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvix {

// Secrets kept by the system (the Keychain, a Secret Service). A store that cannot be reached keeps
// nothing: writes report false and reads find nothing.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

} // namespace talvix
