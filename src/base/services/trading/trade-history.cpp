/*
 * Fetches a connection's position history and journal, then reduces them to figures for its closed
 * trades. What load answers is awaited by of, which passes a failure on and otherwise runs from in
 * a worker. There the totals and the figures by tag are computed side by side from pointers into
 * one history list, which the result then takes over.
 */
#include "trade-history.h"

#include <QtConcurrent/QtConcurrentRun>

#include "core/in-worker.h"
#include "core/number-text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace talvix {

QCoro::Task<ApiResult<TradeHistory>> TradeHistory::load(QString connectionId)
{
    ExchangeService exchange;
    JournalService journal;
    // Both start before either is awaited.
    auto historyCall = exchange.positionHistory(connectionId);
    auto journalCall = journal.list(connectionId);
    // Both replies are awaited before a failed history returns, so neither call outlives the two
    // services local to this coroutine.
    const ApiResult<QList<PositionHistoryEntry>> history = co_await std::move(historyCall);
    const ApiResult<JournalService::Journal> notes = co_await std::move(journalCall);
    if (!history)
        co_return history.failure();
    TradeHistory loaded;
    loaded.history = history.value();
    loaded.journal = notes.toOptional();
    co_return loaded;
}

QList<PositionHistoryEntry> ClosedTrades::closed() const
{
    // With nothing open, the list is returned as it is, sharing its data.
    if (closedCount == history.size())
        return history;
    QList<PositionHistoryEntry> closed;
    closed.reserve(closedCount);
    std::copy_if(history.cbegin(), history.cend(), std::back_inserter(closed), isClosed);
    return closed;
}

ClosedTrades ClosedTrades::from(TradeHistory loaded)
{
    ClosedTrades trades;
    PositionRefs counted;
    counted.reserve(size_t(loaded.history.size()));
    for (const PositionHistoryEntry &entry : std::as_const(loaded.history)) {
        if (!isClosed(entry))
            continue;
        ++trades.closedCount;
        // Of 10 entries with 2 open and 1 closed with an unreal fee, closedCount is 8, counted
        // holds 7 and uncounted 1.
        if (isRealFigure(entry.pnl) && isRealFigure(entry.fee) && isRealFigure(entry.funding))
            counted.push_back(&entry);
        else
            trades.uncounted << entry;
    }
    // The figures by tag on another core meanwhile: of a long history, they take as long as the others.
    QFuture<QList<TagStat>> tags = QtConcurrent::run([&counted, &loaded] {
        // Without a journal an empty one stands in, which yields no tags.
        return Stats::byTagOfRefs(counted, loaded.journal.value_or(JournalService::Journal()));
    });
    trades.stats = Stats::fromRefs(counted);
    trades.curve = thinnedCurve(trades.stats.equity);
    // The equity starts with a 0 before the first trade, so 7 counted trades give 8 points.
    trades.curveLength = trades.stats.equity.size();
    trades.stats.equity = {}; // held as long as the card: of a long history, megabytes drawn nowhere
    // Waits for the other thread, which reads counted and loaded by reference: the history may be
    // moved only after this.
    trades.tags = tags.result();
    trades.history = std::move(loaded.history);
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
