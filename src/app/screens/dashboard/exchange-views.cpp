#include "exchange-views.h"

#include "screens/exchange/exchange-connect-dialog.h"
#include "screens/exchange/exchange-overview.h"
#include "screens/trading/statistics-views.h"
#include "screens/trading/trading-desk.h"
#include "services/exchange/exchange-account.h"

namespace talvix {

namespace {
// Everything of the trading desk that an overview shows.
ExchangeViews tradingDeskViews()
{
    ExchangeViews views;
    addTradingDesk(views);
    addStatisticsViews(views);
    return views;
}
} // namespace

QWidget *exchangeOverviewFor(QWidget *current, const ExchangeConnection &connection, int tab)
{
    // The same connection keeps its overview, loads and timer included; only the tab changes, and its name
    // where the service renamed it.
    if (auto *overview = qobject_cast<ExchangeOverview *>(current);
        overview && overview->account().connection().id == connection.id) {
        overview->setConnection(connection);
        overview->setTab(tab);
        return overview;
    }
    return new ExchangeOverview(connection, tab, tradingDeskViews());
}

QCoro::Task<bool> connectExchange(QWidget *from)
{
    return showExchangeConnectDialog(from);
}

QCoro::Task<bool> manageExchanges(QWidget *from, QList<ExchangeConnection> connections)
{
    return showExchangeManageDialog(from, std::move(connections));
}

} // namespace talvix
