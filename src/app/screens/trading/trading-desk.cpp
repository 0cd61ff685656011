/*
 * Sets the two factories of an exchange overview's views; each call makes a new widget without a
 * parent, for the caller to place.
 */
#include "trading-desk.h"

#include "screens/exchange/exchange-overview.h"
#include "screens/trading/trade-panel.h"
#include "screens/trading/unrealized-pnl-card.h"

namespace talvix {

void addTradingDesk(ExchangeViews &views)
{
    views.tradePanel = [](ExchangeAccount &account) -> QWidget * { return new TradePanel(account); };
    views.pnlCard = [](ExchangeAccount &account) -> QWidget * { return new UnrealizedPnlCard(account); };
}

} // namespace talvix
