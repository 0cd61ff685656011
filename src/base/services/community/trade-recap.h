#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"

#include "services/exchange/trading-models.h"
#include "services/trading/trade-history.h"

#include <optional>

namespace talvix {

// One milestone of a trader's record.
struct Achievement
{
    QString emoji;
    QString title;
    QString description;
    bool unlocked = false;
    // "3/10": only for the counting milestones, and only while locked.
    std::optional<QString> progress;
};

// What a connection's closed positions add up to over the whole history the service returns: the figures
// of the recap pages and the trader card, and the eleven achievements. Amounts are US dollars.
struct TradeRecap
{
    int trades = 0; // every position not "open"
    int wins = 0;
    int losses = 0;
    double totalPnl = 0;
    double volume = 0;  // size times entry price, summed
    double bestPnl = 0; // the largest P&L, a loss when every trade lost; 0 without trades
    QString bestSymbol; // of the trade with the largest P&L; "" without trades
    double maxLeverage = 0;
    int longestWinStreak = 0; // a breakeven trade neither extends nor breaks a run
    qint64 longestHoldSeconds = 0;
    QString mostTradedSymbol; // the first in time of equally traded ones
    int mostTradedCount = 0;
    double maxNotional = 0;

    // Positions in any order; open ones are left out. A trade is timed by its close, else its open; trades
    // with neither come first.
    static TradeRecap from(const QList<PositionHistoryEntry> &history);
    // The recap of a connection's position history as answered; a refused reply (no token, another
    // status) counts as no history.
    static QCoro::Task<ApiResult<TradeRecap>> of(QCoro::Task<ApiResult<TradeHistory>> answer);

    // The eleven achievements, always in the same order.
    QList<Achievement> achievements() const;
    int unlockedCount() const;

    // Money as the recap shows it: "$1.2K", "-$250.00", "$2.5M", "$1.5B".
    static QString money(double amount);
    // The same with "+" before an amount of 0 or more: "+$12.50", "-$67.05".
    static QString signedMoney(double amount);
    // Wins out of decided trades, whole percent: "67%".
    QString winRateText() const;
    // Wins out of decided trades, 0 to 1; 0 without any.
    double winRate() const;
};

} // namespace talvix
