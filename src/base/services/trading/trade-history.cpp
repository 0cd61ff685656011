#include "trade-history.h"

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

} // namespace talvix
