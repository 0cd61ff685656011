#pragma once

#include <QJsonObject>
#include <QString>

#include "core/intent.h"

namespace talvix {

// A send out of a deposit wallet as its transactions show it: an outgoing transfer from the wallet to the
// address `to` of `amount` of `symbol`.
struct WalletSend
{
    QString what; // "transfer" or "withdrawal"
    QString walletId;
    QString to;
    double amount = 0;
    QString symbol;
    QString amountText; // as the user typed it, for the question before a send again

    // How the send is looked for once its reply was lost: a transaction of the wallet's newest page that was
    // not there just before it, going out to `to` with the amount and symbol sent. The service lists a send
    // only once it fetched it from the chain, so no such transaction proves nothing, and "Check again" syncs
    // the wallet first. Kept on disk until its outcome is known.
    Reconcile<QJsonObject> reconcile() const;

    QJsonObject toJson() const;
    static WalletSend fromJson(const QJsonObject &json);
};

} // namespace talvix
