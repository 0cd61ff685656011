#include "trade-history.h"

namespace talvix {

QCoro::Task<TradeHistory> TradeHistory::load(QString connectionId)
{
    ExchangeService exchange;
    JournalService journal;
    // Both start before either is awaited.
    auto historyCall = exchange.positionHistory(connectionId);
    auto journalCall = journal.list(connectionId);
    TradeHistory loaded;
    loaded.history = co_await std::move(historyCall);
    loaded.journal = co_await std::move(journalCall);
    co_return loaded;
}

} // namespace talvix
