#include "trade-history.h"

#include "core/in-worker.h"

#include <algorithm>

namespace talvix {

QCoro::Task<ApiResult<TradeHistory>> TradeHistory::load(QString connectionId)
{
    ExchangeService exchange;
    JournalService journal;
    // Both start before either is awaited.
    auto historyCall = exchange.positionHistory(connectionId);
    auto journalCall = journal.list(connectionId);
    const ApiResult<QList<PositionHistoryEntry>> history = co_await std::move(historyCall);
    const ApiResult<JournalService::Journal> notes = co_await std::move(journalCall);
    if (!history)
        co_return history.failure();
    TradeHistory loaded;
    loaded.history = history.value();
    loaded.journal = notes.toOptional();
    co_return loaded;
}

ClosedTrades ClosedTrades::from(const TradeHistory &loaded)
{
    ClosedTrades trades;
    const QList<PositionHistoryEntry> &history = loaded.history;
    // A history of closed positions alone is kept as it is, not copied.
    if (std::any_of(history.cbegin(), history.cend(),
                    [](const PositionHistoryEntry &e) { return e.isOpen(); })) {
        trades.closed.reserve(history.size());
        for (const PositionHistoryEntry &entry : history) {
            if (!entry.isOpen())
                trades.closed.append(entry);
        }
    } else {
        trades.closed = history;
    }
    trades.journal = loaded.journal.value_or(JournalService::Journal());
    trades.stats = Stats::from(trades.closed);
    trades.tags = Stats::byTag(trades.closed, trades.journal);
    trades.curve = thinnedCurve(trades.stats.equity);
    return trades;
}

QCoro::Task<ApiResult<ClosedTrades>> ClosedTrades::load(QString connectionId)
{
    auto loading = TradeHistory::load(connectionId);
    const ApiResult<TradeHistory> answer = co_await std::move(loading);
    const ApiResult<TradeHistory> loaded = closedTradesOf(answer);
    if (!loaded)
        co_return loaded.failure();
    auto working = inWorker([history = loaded.value()] { return from(history); });
    const ClosedTrades trades = co_await std::move(working);
    co_return trades;
}

} // namespace talvix
