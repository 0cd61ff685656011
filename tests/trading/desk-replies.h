#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "exchange/exchange-replies.h"
#include "services/exchange/exchange-models.h"
#include "stand-in.h"

#include <chrono>

namespace talvix {
inline ExchangeHolding holding(const QString &asset, double free)
{
    ExchangeHolding h;
    h.asset = asset;
    h.free = free;
    // Total equals free, so nothing of the asset is tied up; `locked` stays at the struct's
    // default.
    h.total = free;
    return h;
}

// The spot connection's balances from now on: `holdings`, of no dollar value.
inline void fixBalances(standin::StandIn &service, const QList<ExchangeHolding> &holdings)
{
    QJsonArray balances;
    for (const ExchangeHolding &h : holdings) {
        balances << QJsonObject{{"asset", h.asset}, {"free", h.free},  {"locked", h.locked},
                                {"total", h.total}, {"priceUsd", 0.0}, {"valueUsd", 0.0}};
    }
    service.override("GET", route(QStringLiteral("balances")),
                     standin::Reply::json(QJsonObject{{"totalValueUsd", 0.0}, {"balances", balances}}));
}

inline QJsonObject marketJson(const QString &base, double price)
{
    return {{"symbol", base + QStringLiteral("USDT")},
            {"baseAsset", base},
            {"quoteAsset", "USDT"},
            {"price", price},
            {"change24h", 1.5},
            {"amountPrecision", 4},
            {"pricePrecision", 2}};
}

// Markets and books of fixed prices: BTCUSDT at 50,000 (book 50,010 / 49,990) and ETHUSDT at 2,500, the
// BTCUSDT book `btcBookDelay` late.
inline void fixMarkets(standin::StandIn &service,
                       std::chrono::milliseconds btcBookDelay = std::chrono::milliseconds(0))
{
    service.override(
        "GET", route(QStringLiteral("markets")),
        standin::Reply::json(QJsonObject{{"markets", QJsonArray{marketJson(QStringLiteral("BTC"), 50000),
                                                                marketJson(QStringLiteral("ETH"), 2500)}}}));
    // Answered by a function because the symbol comes with the query: BTCUSDT gets 50,010 /
    // 49,990, and whatever else is asked for, not just ETHUSDT, gets 2,501 / 2,499.
    service.override(
        "GET", route(QStringLiteral("orderbook")), [btcBookDelay](const standin::RecordedRequest &r) {
            const QString symbol = r.query.queryItemValue(QStringLiteral("symbol"));
            const bool btc = symbol == QLatin1String("BTCUSDT");
            standin::Reply reply =
                standin::Reply::json(btc ? bookJson(symbol, 50010, 49990) : bookJson(symbol, 2501, 2499));
            // Only this book waits, so a test can have another symbol's book, asked for later,
            // arrive first.
            if (btc)
                reply.delay = btcBookDelay;
            return reply;
        });
}
} // namespace talvix
