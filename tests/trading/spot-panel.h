#pragma once

#include <QVBoxLayout>

#include "exchange/exchange-replies.h"
#include "fixtures/await.h"
#include "screens/trading/trade-panel.h"
#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange.service.h"
#include "services/trading/trade-desk.h"
#include "trading/desk-replies.h"
#include "widgets/scroll-column.h"

#include <functional>

namespace talvix {

// The spot connection's trade panel on a page of its own, with 5000 USDT to spend: the page to show, the
// panel, and whether its market, book, orders and history are in.
struct SpotPanelPage
{
    QWidget *page = nullptr;
    TradePanel *panel = nullptr;
    std::function<bool()> loaded;
};

inline SpotPanelPage spotPanelPage(standin::StandIn &service)
{
    const ApiResult<QList<ExchangeConnection>> connections = await(ExchangeService().list());
    if (!connections)
        return {};
    const auto spot = std::find_if(connections->cbegin(), connections->cend(),
                                   [](const ExchangeConnection &c) { return c.id == kSpot; });
    if (spot == connections->cend())
        return {};
    fixBalances(service, {holding(QStringLiteral("USDT"), 5000)});
    auto *scroll = new ScrollColumn(1200);
    auto *account = new ExchangeAccount(*spot, scroll);
    await(account->load());
    auto *panel = new TradePanel(*account);
    scroll->column()->addWidget(panel);
    scroll->column()->addStretch(1);
    const auto loaded = [panel] {
        const TradeDesk &desk = panel->desk();
        return desk.book() && desk.orders() && desk.history();
    };
    return {scroll, panel, loaded};
}

} // namespace talvix
