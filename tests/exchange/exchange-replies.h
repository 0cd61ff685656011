#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace talvix {
inline const QString kConnections = QStringLiteral("/api/3006/exchange/connections");
// The demo account's two exchange connections.
inline const QString kSpot = QStringLiteral("665f1c2a9e4b7d3e1a0c0101");
inline const QString kFutures = QStringLiteral("665f1c2a9e4b7d3e1a0c0102");

// A route of every connection, as the stand-in is told how to answer it: "<connections>/:id/<tail>".
inline QString route(const QString &tail)
{
    return kConnections + QStringLiteral("/:id/") + tail;
}

// Where the spot connection's requests to `tail` went, as the stand-in logs them.
inline QString spotPath(const QString &tail)
{
    return kConnections + QLatin1Char('/') + kSpot + QLatin1Char('/') + tail;
}

// An order book of 12 levels a side from these best prices, as the exchange service sends it.
inline QJsonObject bookJson(const QString &symbol, double buy, double sell)
{
    QJsonArray asks;
    QJsonArray bids;
    for (int i = 0; i < 12; ++i) {
        asks.append(QJsonObject{{"price", buy + i}, {"quantity", 0.1}, {"total", 0.1 * (i + 1)}});
        bids.append(QJsonObject{{"price", sell - i}, {"quantity", 0.2}, {"total", 0.2 * (i + 1)}});
    }
    return {{"symbol", symbol}, {"buyPrice", buy}, {"sellPrice", sell}, {"buyQty", 0.1},
            {"sellQty", 0.2},   {"asks", asks},    {"bids", bids}};
}

// Balances of one BTC worth `total` dollars, as the exchange service sends them.
inline QJsonObject balancesJson(double total)
{
    const QJsonObject btc{{"asset", "BTC"}, {"free", 1.0},       {"locked", 0.0},
                          {"total", 1.0},   {"priceUsd", total}, {"valueUsd", total}};
    return {{"totalValueUsd", total}, {"balances", QJsonArray{btc}}};
}
} // namespace talvix
