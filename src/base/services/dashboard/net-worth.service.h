#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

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
    // Neither the wallet summary nor any exchange account's balances came back: the figures stand for
    // nothing.
    bool unanswered = false;
};

// Gathers the net worth from the wallet and exchange services. Holds no state.
class NetWorthService
{
public:
    // Never fails: a part that fails counts 0 (an exchange that reports an error), or drops out (all
    // exchanges together when any of their calls throws).
    QCoro::Task<NetWorth> load();
};

} // namespace talvix
