#include "trade-history.h"

#include <QtConcurrent/QtConcurrentRun>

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
    const auto counts = [](const PositionHistoryEntry &e) {
        return isRealFigure(e.pnl) && isRealFigure(e.fee) && isRealFigure(e.funding);
    };
    // Of a history the store shares, removing the open positions copies it (a history without any stays
    // shared); what is kept of the trades needs no change besides.
    const auto keep = [&counts](ClosedTrades &trades) {
        trades.closed.removeIf([](const PositionHistoryEntry &e) { return e.isOpen(); });
        for (const PositionHistoryEntry &entry : std::as_const(trades.closed)) {
            if (!counts(entry))
                trades.uncounted << entry;
        }
    };
    const auto figures = [&counts, &loaded](ClosedTrades &trades) {
        PositionRefs counted;
        counted.reserve(size_t(loaded.history.size()));
        for (const PositionHistoryEntry &entry : std::as_const(loaded.history)) {
            if (!entry.isOpen() && counts(entry))
                counted.push_back(&entry);
        }
        // The figures by tag on another core meanwhile: of a long history, they take as long as the others.
        QFuture<QList<TagStat>> tags = QtConcurrent::run([&counted, &loaded] {
            return Stats::byTagOfRefs(counted, loaded.journal.value_or(JournalService::Journal()));
        });
        trades.stats = Stats::fromRefs(counted);
        trades.curve = thinnedCurve(trades.stats.equity);
        trades.tags = tags.result();
    };
    ClosedTrades trades;
    if (loaded.history.isDetached()) {
        // Held nowhere else: worked out first, then the trades lose their open positions in place.
        figures(trades);
        trades.closed = std::move(loaded.history);
        keep(trades);
    } else {
        // What is kept is made on another core while the figures are worked out here from the history as it
        // is: of a long history, a copy takes as long as the figures.
        QFuture<void> kept = QtConcurrent::run([&trades, &keep, history = loaded.history] {
            trades.closed = history;
            keep(trades);
        });
        figures(trades);
        kept.waitForFinished();
    }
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
