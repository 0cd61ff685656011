#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "services/exchange/exchange.service.h"
#include "services/trading/journal.service.h"
#include "services/trading/trading-stats.h"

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

// What the statistics card shows of a connection's history: its closed positions, their figures, those by
// journal tag and the equity curve as drawn, worked out once per history, in a worker. The journal is not
// kept: only the figures by tag need it.
struct ClosedTrades
{
    // The history as loaded, open positions too: the list the store and the other views hold, never copied
    // (a long history is tens of megabytes). The closed positions are those of it that are not open.
    QList<PositionHistoryEntry> history;
    qsizetype closedCount = 0;
    // Those of them whose P&L, fee or funding cannot be real: left out of every figure, which one would
    // swamp, and named instead.
    QList<PositionHistoryEntry> uncounted;
    Stats stats; // without its equity, a point per trade: the curve as drawn and its length stand for it
    QList<TagStat> tags;
    QList<CurvePoint> curve;
    qsizetype curveLength = 0; // the equity's points, of which the curve keeps some

    // The closed positions in the order the service sent them, as a list of their own.
    QList<PositionHistoryEntry> closed() const;
    static bool isClosed(const PositionHistoryEntry &entry) { return !entry.isOpen(); }

    static ClosedTrades from(TradeHistory loaded);
    // What a history answered makes, as figures drawn from closed trades count it (closedTradesOf).
    static QCoro::Task<ApiResult<ClosedTrades>> of(QCoro::Task<ApiResult<TradeHistory>> answer);
};

} // namespace talvix
