#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

namespace talvix {

// Keeps the app behind the device-owner lock while the user has it turned on.
class BiometricLock : public QObject
{
    Q_OBJECT
public:
    static BiometricLock &instance();

    static QCoro::Task<> init();
    static bool locked() { return instance()._locked; }
    static void setLocked(bool locked);
    static void lockIfEnabled();
    static bool enabled() { return instance()._enabled; }

signals:
    void changed();

private:
    bool _enabled = false;
    bool _locked = false;
};

} // namespace talvix
