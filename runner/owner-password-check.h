#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace talvix {

// Checks a desktop user's own password through PAM (service "other", which the system's common
// authentication serves). The check blocks for the system's fail delay, so it runs off the UI thread.
class OwnerPasswordCheck
{
public:
    static QString currentUserName();
    // Zeroes `password` once the check has it; never logs it.
    static QCoro::Task<bool> check(QString userName, QByteArray password);
    // The blocking check itself.
    static bool checkNow(const QByteArray &userName, const QByteArray &password);
};

} // namespace talvix
