#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/intent.h"

#include <optional>

namespace talvix {

// A send that moves money whose outcome is not known yet: what it sent and when, whose it was and what showed
// its effect just before it went. No token and no secret.
struct UnknownSend
{
    QString id;
    QString user;
    QString key;  // of the Submit it belongs to (a wallet's sends, a connection's orders)
    QString kind; // how to look for it again
    QJsonObject sent;
    QDateTime sentAt;
    std::optional<RecordKeys> before;
};

// The unknown sends kept in the preferences until their outcome is known, so that the next sign-in of the
// same user looks for them again.
class UnknownSends
{
public:
    // Keeps `send` and gives the id it is kept under.
    static QString keep(const UnknownSend &send);
    static void forget(const QString &id);
    static QList<UnknownSend> of(const QString &user);
};

} // namespace talvix
