#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "services/exchange/exchange.service.h"
#include "services/trading/journal.service.h"

#include <optional>

namespace talvix {

// A connection's position history with its trade journal, both asked for at once.
struct TradeHistory
{
    QList<PositionHistoryEntry> history;
    std::optional<JournalService::Journal> journal; // none when it could not be read

    // Fails as the history does; the journal's failure only leaves it out.
    static QCoro::Task<ApiResult<TradeHistory>> load(QString connectionId);
};

} // namespace talvix
