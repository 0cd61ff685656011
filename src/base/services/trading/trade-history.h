#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange.service.h"
#include "services/trading/journal.service.h"

#include <optional>

namespace talvix {

// A connection's position history with its trade journal, both asked for at once.
struct TradeHistory
{
    ExchangeResult<QList<PositionHistoryEntry>> history;
    std::optional<JournalService::Journal> journal; // none when it could not be read

    // Throws when the history got no reply; the journal never does.
    static QCoro::Task<TradeHistory> load(QString connectionId);
};

} // namespace talvix
