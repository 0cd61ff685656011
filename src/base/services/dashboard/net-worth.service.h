#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"

namespace talvix {

// What one exchange connection adds to the net worth.
struct NetWorthEntry
{
    QString name; // the label, else the exchange's name
    double usd = 0;
};

// The user's whole holding in US dollars: the on-chain wallets plus every exchange account.
struct NetWorth
{
    double totalUsd = 0;
    double walletsUsd = 0;
    QList<NetWorthEntry> exchanges; // in the order of the connections
};

// Gathers the net worth from the wallet and exchange services. Holds no state. Gives an ApiResult, throws
// nothing.
class NetWorthService
{
public:
    // A part that fails counts 0 (an exchange that reports an error), or drops out (all exchanges together
    // when any of their calls fails). Fails, as the wallet summary did, when neither the summary nor any
    // exchange account's balances came back: the figures would stand for nothing.
    QCoro::Task<ApiResult<NetWorth>> load();
};

} // namespace talvix
