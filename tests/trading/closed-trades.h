#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include "services/exchange/trading-models.h"

namespace talvix {
// Closed trades as the position history gives them, for the figures worked out from it.
inline const QDateTime kStart(QDate(2024, 3, 4), QTime(9, 0), Qt::UTC); // a Monday

// A closed trade opened at `kStart` plus `hour` hours and closed an hour later.
inline PositionHistoryEntry trade(double pnl, int hour, const QString &symbol = QStringLiteral("BTCUSDT"),
                                  const QString &side = QStringLiteral("long"))
{
    PositionHistoryEntry e;
    e.id = QStringLiteral("T%1").arg(hour);
    e.symbol = symbol;
    e.side = side;
    e.pnl = pnl;
    e.openedAt = kStart.addSecs(qint64(hour) * 3600);
    e.closedAt = e.openedAt->addSecs(3600);
    return e;
}

// Trades with these results, one an hour apart, handed over newest first as the service sends them.
inline QList<PositionHistoryEntry> results(const QList<double> &pnls)
{
    QList<PositionHistoryEntry> list;
    for (int i = 0; i < pnls.size(); ++i)
        list.prepend(trade(pnls.at(i), i));
    return list;
}
} // namespace talvix
