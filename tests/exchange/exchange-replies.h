#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace talvix {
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
