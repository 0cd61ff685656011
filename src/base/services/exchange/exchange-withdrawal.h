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

    // How the withdrawal is looked for once its reply was lost: a withdrawal among the account's transfers
    // that was not there just before it, of the asset, network, address and amount sent. The service reads
    // the transfers from the exchange as it is asked, so none there means it was not made. Kept on disk
    // until its outcome is known.
    Reconcile<Accepted> reconcile() const;

    QJsonObject toJson() const;
    static ExchangeWithdrawal fromJson(const QJsonObject &json);
};

} // namespace talvix
