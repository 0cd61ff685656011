#pragma once

#include <QWidget>

namespace talvix {

class ExchangeAccount;
class TradeDesk;

// Spot trading on one exchange connection, in one column: the market header with the picker and the book's
// prices, the Buy and Sell cards, the live order book, the open orders and the trade history, each following
// the panel's desk, which trades on `account` and reloads it after an order is placed or cancelled.
class TradePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TradePanel(ExchangeAccount &account, QWidget *parent = nullptr);

    TradeDesk &desk() const { return *_desk; }

private:
    TradeDesk *_desk;
};

} // namespace talvix
