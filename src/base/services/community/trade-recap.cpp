/*
 * Folds a position history into one set of totals, then derives the achievements and display texts
 * from those totals on demand. Open positions are dropped and the rest put in time order before a
 * single pass, because the win streak and the ties between symbols depend on that order. `of`
 * feeds the pass from a pending reply and runs it in a worker. No derived result is stored, so the
 * win rate and the achievements follow the fields as they stand when asked.
 */
#include "trade-recap.h"

#include <QHash>

#include "core/in-worker.h"
#include "core/number-text.h"
#include "services/exchange/exchange.service.h"
#include "services/trading/trading-stats.h"

#include <algorithm>
#include <cmath>

namespace talvix {

namespace {
// Rounded half away from zero to `decimals`.
QString fixed(double value, int decimals)
{
    // Rounding happens on the scaled number, before formatting: 0.125 at 2 decimals becomes 12.5,
    // then 13, and is shown as "0.13".
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(value * scale) / scale, 'f', decimals);
}

Achievement counting(QString emoji, QString title, QString description, int value, int goal)
{
    // Reaching the goal is enough: for a goal of 10, a value of 10 or 12 unlocks and drops the
    // progress text, while 3 stays locked with "3/10".
    const bool unlocked = value >= goal;
    return {std::move(emoji), std::move(title), std::move(description), unlocked,
            unlocked ? std::nullopt : std::optional<QString>(QStringLiteral("%1/%2").arg(value).arg(goal))};
}

Achievement milestone(QString emoji, QString title, QString description, bool unlocked)
{
    return {std::move(emoji), std::move(title), std::move(description), unlocked, std::nullopt};
}
} // namespace

TradeRecap TradeRecap::from(const QList<PositionHistoryEntry> &history)
{
    QList<PositionHistoryEntry> kept;
    kept.reserve(history.size());
    for (const PositionHistoryEntry &entry : history) {
        if (entry.status != QLatin1String("open"))
            kept.append(entry);
    }
    // A trade without any time cannot be placed among the others; comparing it as equal to every trade
    // would be no ordering at all, so it goes first.
    kept = inTimeOrder(std::move(kept));

    TradeRecap r;
    r.trades = int(kept.size());
    int streak = 0;
    bool best = false;                 // a trade set the best yet
    QList<QPair<QString, int>> counts; // in order of first appearance
    // Where each symbol sits in `counts`. That list is only appended to, so a stored position
    // stays right; the hash alone would lose the order that settles ties.
    QHash<QString, qsizetype> index;
    for (const PositionHistoryEntry &entry : std::as_const(kept)) {
        // Leverage is not applied here: a size of 0.5 at 60,000 counts as 30,000 at 1× and at 10×
        // alike.
        const double notional = entry.size * entry.entryPrice;
        r.volume += notional;
        r.maxNotional = std::max(r.maxNotional, notional);
        r.maxLeverage = std::max(r.maxLeverage, entry.leverage);
        // A trade missing either time adds nothing to the longest hold, and a close before its
        // open cannot lower it. Milliseconds are cut to whole seconds, so 1999 ms counts as 1.
        if (entry.openedAt && entry.closedAt)
            r.longestHoldSeconds =
                std::max(r.longestHoldSeconds, entry.openedAt->msecsTo(*entry.closedAt) / 1000);
        // The first trade sets the best, so that a record of losses names its smallest loss.
        if (!best || entry.pnl > r.bestPnl) {
            // Reached only by the first trade or by a strictly larger P&L, so of two equal bests
            // the earlier one keeps its symbol.
            best = true;
            r.bestPnl = entry.pnl;
            r.bestSymbol = entry.symbol;
        }
        if (entry.pnl > 0) {
            ++r.wins;
            // The streak grows before it is compared, so the current win counts. P&Ls of 5, 0, 3,
            // -1, 4 give streaks of 1, 1, 2, 0, 1 and a longest run of 2.
            r.longestWinStreak = std::max(r.longestWinStreak, ++streak);
        } else if (entry.pnl < 0) {
            ++r.losses;
            streak = 0;
        }
        const auto found = index.constFind(entry.symbol);
        if (found == index.cend()) {
            index.insert(entry.symbol, counts.size());
            counts.append({entry.symbol, 1});
        } else {
            ++counts[*found].second;
        }
        r.totalPnl += entry.pnl;
    }
    for (const auto &[symbol, count] : std::as_const(counts)) {
        // Strictly greater, so a tie stays with the symbol seen first: counts of 2, 3 and 3 choose
        // the second symbol.
        if (count > r.mostTradedCount) {
            r.mostTradedSymbol = symbol;
            r.mostTradedCount = count;
        }
    }
    return r;
}

QCoro::Task<ApiResult<TradeRecap>> TradeRecap::of(QCoro::Task<ApiResult<TradeHistory>> answer)
{
    const ApiResult<TradeHistory> answered = co_await std::move(answer);
    // After this step a refused reply already stands as an empty history, so the check below
    // passes on only the failures that remain.
    const ApiResult<TradeHistory> history = closedTradesOf(answered);
    if (!history)
        co_return history.failure();
    // The lambda holds its own copy of the entries, so the worker reads no local of this
    // coroutine.
    auto working = inWorker([entries = history->history] { return from(entries); });
    const TradeRecap recap = co_await std::move(working);
    co_return recap;
}

QList<Achievement> TradeRecap::achievements() const
{
    // Breakeven trades are left out: 7 wins, 3 losses and 5 breakevens pass the 70 % test with 70
    // against 70, while 6 wins and 3 losses fall short of the 10 decided trades it needs.
    const int decided = wins + losses;
    return {
        milestone(QStringLiteral("🌱"), QStringLiteral("First Trade"),
                  QStringLiteral("Close your first position."), trades >= 1),
        milestone(QStringLiteral("✅"), QStringLiteral("First Blood"),
                  QStringLiteral("Land your first winning trade."), wins >= 1),
        counting(QStringLiteral("🔟"), QStringLiteral("Getting Serious"), QStringLiteral("Close 10 trades."),
                 trades, 10),
        counting(QStringLiteral("💯"), QStringLiteral("Centurion"), QStringLiteral("Close 100 trades."),
                 trades, 100),
        counting(QStringLiteral("🔥"), QStringLiteral("On Fire"), QStringLiteral("Win 5 trades in a row."),
                 longestWinStreak, 5),
        // 70 % in whole numbers, so that 7 of 10 is exactly enough.
        milestone(QStringLiteral("🎯"), QStringLiteral("Sharpshooter"),
                  QStringLiteral("70%+ win rate over 10+ trades."),
                  decided >= 10 && wins * 10 >= decided * 7),
        milestone(QStringLiteral("🚀"), QStringLiteral("Leverage Legend"),
                  QStringLiteral("Take a trade at 10× or higher."), maxLeverage >= 10),
        milestone(QStringLiteral("💎"), QStringLiteral("Diamond Hands"),
                  QStringLiteral("Hold a position for 7+ days."), longestHoldSeconds >= 604800),
        milestone(QStringLiteral("🐳"), QStringLiteral("Whale Trade"),
                  QStringLiteral("Trade over $10k notional in one position."), maxNotional >= 10000),
        milestone(QStringLiteral("📈"), QStringLiteral("In the Green"),
                  QStringLiteral("Be net profitable overall."), trades >= 1 && totalPnl > 0),
        milestone(QStringLiteral("🛡️"), QStringLiteral("Risk Manager"),
                  QStringLiteral("Stay profitable despite taking losses."), losses >= 1 && totalPnl > 0),
    };
}

int TradeRecap::unlockedCount() const
{
    // Counts over a freshly built list, so the number cannot disagree with what achievements()
    // shows.
    const QList<Achievement> all = achievements();
    return int(std::count_if(all.cbegin(), all.cend(), [](const Achievement &a) { return a.unlocked; }));
}

QString TradeRecap::money(double amount)
{
    if (!isRealFigure(amount))
        return QStringLiteral("—");
    // The sign is taken off for choosing the unit and rounding, then put before the dollar sign at
    // the end: -1250 becomes 1.25, then 1.3, and is shown as "-$1.3K".
    const double a = std::abs(amount);
    QString number;
    if (a >= 1e9)
        number = fixed(a / 1e9, 1) + QLatin1Char('B');
    else if (a >= 1e6)
        number = fixed(a / 1e6, 1) + QLatin1Char('M');
    else if (a >= 1000)
        number = fixed(a / 1000, 1) + QLatin1Char('K');
    else
        number = fixed(a, 2);
    return (amount < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + number;
}

QString TradeRecap::signedMoney(double amount)
{
    // Only the plus is added here, as money() writes the minus itself.
    return (amount >= 0 ? QStringLiteral("+") : QString()) + money(amount);
}

double TradeRecap::winRate() const
{
    // 3 wins, 1 loss and 4 breakevens give 3 of 4, 0.75. Without the cast below, the integer
    // division would give 0.
    const int decided = wins + losses;
    return decided > 0 ? double(wins) / decided : 0;
}

QString TradeRecap::winRateText() const
{
    return wholePercentText(winRate());
}

} // namespace talvix
