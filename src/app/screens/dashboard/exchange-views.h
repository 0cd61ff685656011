#pragma once

#include <QList>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-models.h"

class QWidget;

namespace talvix {

// The exchange views the dashboard shows: the overview of one connection, and the dialogs that connect
// an exchange and manage the connections.

// The overview of `connection` on `tab` (0 holdings, 1 transfers, 2 trade, 3 positions), with the trading
// desk's views in it: `current` itself when it already shows that connection (switched to the tab, loading
// nothing), else a new one. `current` may be null.
QWidget *exchangeOverviewFor(QWidget *current, const ExchangeConnection &connection, int tab);
// True once an exchange was connected.
QCoro::Task<bool> connectExchange(QWidget *from);
// True when a connection was removed while the dialog was open.
QCoro::Task<bool> manageExchanges(QWidget *from, QList<ExchangeConnection> connections);

} // namespace talvix
