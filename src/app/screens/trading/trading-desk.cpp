#include "trading-desk.h"

#include <QPointer>

#include "core/detach.h"
#include "screens/exchange/exchange-account.h"
#include "screens/exchange/exchange-overview.h"
#include "screens/trading/trade-panel.h"
#include "screens/trading/unrealized-pnl-card.h"

namespace talvix {

void addTradingDesk(ExchangeViews &views)
{
    views.tradePanel = [](ExchangeAccount &account) -> QWidget * {
        QPointer owner(&account);
        auto *panel = new TradePanel(account.connection(), account.holdings(), [owner] {
            if (owner)
                detach(owner->load(false)); // quietly: the balances follow the order
        });
        QObject::connect(&account, &ExchangeAccount::changed, panel,
                         [panel, owner] { panel->setHoldings(owner->holdings()); });
        return panel;
    };
    views.pnlCard = [](ExchangeAccount &account) -> QWidget * { return new UnrealizedPnlCard(account); };
}

} // namespace talvix
