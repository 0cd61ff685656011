#include "statistics-views.h"

#include "screens/exchange/exchange-overview.h"
#include "screens/trading/position-history-screen.h"
#include "screens/trading/trading-stats-card.h"
#include "widgets/pnl-calendar.h"

namespace talvix {

namespace {
// The open positions and the USDT holding (any letter case) as the overview holds them.
TradingStatsCard::Account accountOf(const ExchangeOverview &overview)
{
    TradingStatsCard::Account account;
    if (overview.positions())
        account.positions = overview.positions()->positions;
    for (const ExchangeHolding &holding : overview.holdings()) {
        if (holding.asset.toUpper() == QLatin1String("USDT")) {
            account.usdtFree = holding.free;
            account.usdtLocked = holding.locked;
            break;
        }
    }
    return account;
}
} // namespace

void embedStatisticsViews()
{
    ExchangeOverview::Embedded &views = ExchangeOverview::embedded();
    views.statistics = [](ExchangeOverview &overview) -> QWidget * {
        auto *card = new TradingStatsCard(overview.connection().id, accountOf(overview));
        QObject::connect(&overview, &ExchangeOverview::changed, card,
                         [card, &overview] { card->setAccount(accountOf(overview)); });
        return card;
    };
    views.pnlCalendar = [](ExchangeOverview &overview) -> QWidget * {
        return new PnlCalendar({.connectionId = overview.connection().id});
    };
    views.positionHistory = [](const ExchangeConnection &connection) -> QWidget * {
        return new PositionHistoryScreen(connection);
    };
}

} // namespace talvix
