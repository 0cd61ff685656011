#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace talvix {

// Checks a desktop user's own password through PAM (service "other", which the system's common
// authentication serves). The check blocks for the system's fail delay, so it runs off the UI thread.
class OwnerPasswordCheck
{
public:
    // The blocking check of a user name and a password; called on the worker thread.
    using Checker = std::function<bool(const QByteArray &userName, const QByteArray &password)>;

    struct Outcome
    {
        bool accepted = false;
        // The password's bytes were zeroed where they lay, and no other copy shared them.
        bool scrubbed = false;
    };

    static QString currentUserName();
    // Takes the caller's one copy of `password` (move it in: the caller keeps nothing), checks it on a
    // worker thread and zeroes it there; never logs it.
    static QCoro::Task<bool> check(QString userName, QByteArray password);
    // The same with the blocking check given (tests), telling also whether the one copy was scrubbed.
    static QCoro::Task<Outcome> checkWith(QString userName, QByteArray password, Checker checker);
    // The blocking check itself.
    static bool checkNow(const QByteArray &userName, const QByteArray &password);
    // Zeroes the bytes of `secret` where they lie. False when another array shares them: that one keeps
    // its bytes (this one lets go of them), so a secret must be moved, never copied.
    static bool scrub(QByteArray &secret);
};

} // namespace talvix
