#pragma once

#include <QString>

#include "exchange/exchange-replies.h"
#include "platform/platform.h"
#include "platform/preferences.h"

namespace talvix {
// Where the dashboard keeps its chosen source, and the paths its figures come from.
inline const QString kSourceKey = QStringLiteral("dashboard_source");
inline const QString kOnChain = QStringLiteral("onchain");
inline const QString kSummary = QStringLiteral("/api/3005/web3/wallets/summary");

inline QString balancesOf(const QString &connection)
{
    return kConnections + QLatin1Char('/') + connection + QStringLiteral("/balances");
}

inline QString storedSource()
{
    return Platform::preferences().getString(kSourceKey).value_or(QString());
}
} // namespace talvix
