#include "trading-desk.h"

#include <QPointer>

#include "core/detach.h"
#include "screens/exchange/exchange-overview.h"
#include "screens/trading/trade-panel.h"
#include "screens/trading/unrealized-pnl-card.h"

namespace talvix {

void registerTradingDesk()
{
    ExchangeOverview::Embedded &views = ExchangeOverview::embedded();
    views.tradePanel = [](ExchangeOverview &overview) -> QWidget * {
        QPointer owner(&overview);
        auto *panel = new TradePanel(overview.connection(), overview.holdings(), [owner] {
            if (owner)
                detach(owner->_load(false)); // quietly: the balances follow the order
        });
        QObject::connect(&overview, &ExchangeOverview::changed, panel,
                         [panel, owner] { panel->setHoldings(owner->holdings()); });
        return panel;
    };
    views.pnlCard = [](ExchangeOverview &overview) -> QWidget * { return new UnrealizedPnlCard(overview); };
}

} // namespace talvix
