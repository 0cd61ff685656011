#pragma once

#include <QJsonObject>
#include <QString>

#include "core/intent.h"

namespace talvix {

// A withdrawal out of an exchange account as its transfers show it: `amount` of `asset` to `address` on
// `network`.
struct ExchangeWithdrawal
{
    QString connectionId;
    QString asset;
    QString network;
    QString address;
    double amount = 0;
    // The amount as the user typed it: what the texts about this withdrawal name.
    QString amountText;

    // How the withdrawal is looked for once its reply was lost: a withdrawal among the account's transfers
    // that was not there just before it, of the asset, network, address and amount sent. None there proves
    // nothing: an exchange may list it late, net of its fee or under another spelling of its network. Kept
    // on disk until its outcome is known.
    Reconcile<Accepted> reconcile() const;

    QJsonObject toJson() const;
    static ExchangeWithdrawal fromJson(const QJsonObject &json);
};

} // namespace talvix
