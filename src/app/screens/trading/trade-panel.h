#pragma once

#include <QList>
#include <QWidget>

#include "services/exchange/exchange-models.h"

#include <functional>

namespace talvix {

class TradeDesk;

// Spot trading on one exchange connection, in one column: the market header with the picker and the book's
// prices, the Buy and Sell cards, the live order book, the open orders and the trade history, each following
// the panel's desk. Balances come from the exchange overview, which `onChanged` reloads after an order is
// placed or cancelled.
class TradePanel : public QWidget
{
    Q_OBJECT
public:
    TradePanel(ExchangeConnection connection, QList<ExchangeHolding> holdings,
               std::function<void()> onChanged, QWidget *parent = nullptr);

    // The balances as the overview last loaded them.
    void setHoldings(QList<ExchangeHolding> holdings);

    TradeDesk &desk() const { return *_desk; }

private:
    TradeDesk *_desk;
};

} // namespace talvix
