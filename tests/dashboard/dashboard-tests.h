#pragma once

#include <QString>

namespace talvix {
// The demo account's two exchange connections, and the paths the dashboard's figures come from.
inline const QString kSpot = QStringLiteral("665f1c2a9e4b7d3e1a0c0101");
inline const QString kFutures = QStringLiteral("665f1c2a9e4b7d3e1a0c0102");
inline const QString kConnections = QStringLiteral("/api/3006/exchange/connections");
inline const QString kSummary = QStringLiteral("/api/3005/web3/wallets/summary");

inline QString balancesOf(const QString &connection)
{
    return kConnections + QLatin1Char('/') + connection + QStringLiteral("/balances");
}
} // namespace talvix
