#include "trade-history.h"

#include "core/in-worker.h"
#include "core/number-text.h"

#include <utility>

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

ClosedTrades ClosedTrades::from(TradeHistory loaded)
{
    ClosedTrades trades;
    // Taken, not copied: a long history held nowhere else loses its open positions in place.
    trades.closed = std::move(loaded.history);
    trades.closed.removeIf([](const PositionHistoryEntry &e) { return e.isOpen(); });
    const auto counts = [](const PositionHistoryEntry &e) {
        return isRealFigure(e.pnl) && isRealFigure(e.fee) && isRealFigure(e.funding);
    };
    for (const PositionHistoryEntry &entry : std::as_const(trades.closed)) {
        if (!counts(entry))
            trades.uncounted << entry;
    }
    {
        // Shares the trades until one is left out; gone before their ids are cleared, which would copy them.
        QList<PositionHistoryEntry> counted = trades.closed;
        if (!trades.uncounted.isEmpty())
            counted.removeIf([&counts](const PositionHistoryEntry &e) { return !counts(e); });
        trades.stats = Stats::from(counted);
        trades.tags = Stats::byTag(counted, loaded.journal.value_or(JournalService::Journal()));
    }
    trades.curve = thinnedCurve(trades.stats.equity);
    // The trades stay shared with the history they came from, which the store may hold meanwhile: changed
    // (their ids cleared, say), they would be a second copy of a long history.
    return trades;
}

QCoro::Task<ApiResult<ClosedTrades>> ClosedTrades::of(QCoro::Task<ApiResult<TradeHistory>> answer)
{
    ApiResult<TradeHistory> answered = co_await std::move(answer);
    ApiResult<TradeHistory> loaded = closedTradesOf(std::move(answered));
    if (!loaded)
        co_return loaded.failure();
    auto working =
        inWorker([history = std::move(loaded.value())]() mutable { return from(std::move(history)); });
    const ClosedTrades trades = co_await std::move(working);
    co_return trades;
}

} // namespace talvix
