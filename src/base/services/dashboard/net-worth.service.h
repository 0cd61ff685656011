#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/figure.h"

#include <optional>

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
    // The parts that loaded added up; it names those that did not ("Wallets", a connection's name, or
    // "Exchanges" when the connections could not be listed).
    Figure total = Figure::whole(0);
    std::optional<double> walletsUsd; // none when the wallet summary did not load
    QList<NetWorthEntry> exchanges;   // those whose balances loaded, in the order of the connections
};

// Gathers the net worth from the wallet and exchange services. Holds no state. Gives an ApiResult, throws
// nothing.
class NetWorthService
{
public:
    // The sum over the parts that answered, naming every part that did not. Fails, as the wallet summary
    // did, when no part answered: the figure would stand for nothing.
    QCoro::Task<ApiResult<NetWorth>> load();
};

} // namespace talvix
