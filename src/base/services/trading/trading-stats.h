#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "services/exchange/exchange-models.h"
#include "services/exchange/trading-models.h"
#include "services/trading/journal.service.h"

#include <array>
#include <optional>
#include <vector>

namespace talvix {

// The time a past position is placed by: its close, else its open; none without either.
const SentTime &timeKey(const PositionHistoryEntry &entry);
// The positions by time key, earliest first; those without one come first, so that the order stays strict.
// Equal keys keep the order they came in.
QList<PositionHistoryEntry> inTimeOrder(QList<PositionHistoryEntry> entries);

// Positions held in a list elsewhere, by reference: the figures of some of a long list without a copy of
// them.
using PositionRefs = std::vector<const PositionHistoryEntry *>;

// The realized P&L of one symbol.
struct PairPnl
{
    QString symbol;
    double pnl = 0;
};

// The trades that carry one journal tag.
struct TagStat
{
    QString tag;
    int count = 0;
    int wins = 0; // of those with a P&L above 0
    double pnl = 0;
};

// The figures of a connection's closed positions, worked out in one pass over them in time order.
// Amounts are US dollars.
struct Stats
{
    int wins = 0;
    int losses = 0;
    int breakeven = 0;
    double netPnl = 0;
    double grossProfit = 0;
    double grossLoss = 0; // a magnitude
    double avgWin = 0;
    double avgLoss = 0; // a magnitude
    double maxDrawdown = 0;
    double avgLeverage = 0;
    double totalFees = 0;
    double totalFunding = 0;
    std::optional<PositionHistoryEntry> best;  // the first of equal highs
    std::optional<PositionHistoryEntry> worst; // the first of equal lows
    int streak = 0;                            // +n wins or -n losses in a row up to the newest trade
    std::optional<qint64> avgHoldSeconds;
    QList<double> equity; // 0, then the running sum after each trade
    int longCount = 0;
    int shortCount = 0;
    double longWinRate = 0; // 0 to 1
    double shortWinRate = 0;
    double longPnl = 0;
    double shortPnl = 0;
    QList<PairPnl> topPairs; // at most five, largest magnitude first
    double topPairMax = 0;
    double expectancy = 0;
    double currentDrawdown = 0;
    std::array<double, 7> byWeekday{}; // Monday first, by the user's local time

    // The closed positions may come in any order; the list is not changed. A trade is timed by its close,
    // else its open; trades with neither come first.
    static Stats from(const QList<PositionHistoryEntry> &closed);
    static Stats fromRefs(const PositionRefs &closed);

    // Wins out of decided trades (breakeven ones left out); 0 without any.
    double winRate() const;
    // The mean win over the mean loss, when both are above 0.
    std::optional<double> riskReward() const;
    // Gross profit over gross loss; infinite without losses but with a profit; none when both are 0.
    std::optional<double> profitFactor() const;
    // "—", "0m" … "60m" below an hour, "1.0h" … "23.9h" below a day, then "1.0d".
    QString avgHoldLabel() const;
    // "—", "1 win", "3 wins", "1 loss", "2 losses".
    QString streakLabel() const;

    // The six tags carried by the most trades, in the journal's tags of the closed positions (taken in
    // their order); a journal entry of another trade counts for nothing.
    static QList<TagStat> byTag(const QList<PositionHistoryEntry> &closed,
                                const JournalService::Journal &journal);
    static QList<TagStat> byTagOfRefs(const PositionRefs &closed, const JournalService::Journal &journal);
};

// One point of a curve as drawn: its place among the curve's points and its value.
struct CurvePoint
{
    int index = 0;
    double value = 0;

    bool operator==(const CurvePoint &) const = default;
};

// A curve thinned for drawing: of each of `runs` equal runs of its points, the lowest and the highest in
// their order, with the first and the last point, so that it looks the same at any width up to `runs`
// pixels. A curve of at most twice as many points keeps them all.
QList<CurvePoint> thinnedCurve(const QList<double> &points, int runs = 1024);

// What the open positions and the USDT holding say about the account.
struct AccountFigures
{
    double longExposure = 0;  // size times mark price of the long positions
    double shortExposure = 0; // the same of every other side
    double total = 0;         // free and locked USDT
    double marginUsage = 0;   // locked over total, 0 to 1; 0 without a total

    static AccountFigures from(const QList<ExchangePosition> &positions, double usdtFree, double usdtLocked);
};

} // namespace talvix
