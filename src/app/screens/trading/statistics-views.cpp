/*
 * Fills three slots of an ExchangeViews with factories, each of which builds a new widget when
 * called. The statistics card gets a snapshot of the account and a fresh one at each change
 * signal, while the calendar fetches its own days and hands them back to the account.
 */
#include "statistics-views.h"

#include "screens/exchange/exchange-overview.h"
#include "screens/trading/position-history-screen.h"
#include "screens/trading/trading-stats-card.h"
#include "services/exchange/exchange-account.h"
#include "widgets/pnl-calendar.h"

namespace talvix {

namespace {
// The open positions and the USDT holding (any letter case) as the exchange account holds them.
TradingStatsCard::Account accountOf(const ExchangeAccount &exchange)
{
    TradingStatsCard::Account account;
    if (exchange.positions())
        account.positions = exchange.positions()->positions;
    // The first USDT entry is taken and the search stops there; without one, the free and locked
    // amounts keep their defaults.
    for (const ExchangeHolding &holding : exchange.holdings()) {
        if (holding.asset.toUpper() == QLatin1String("USDT")) {
            account.usdtFree = holding.free;
            account.usdtLocked = holding.locked;
            break;
        }
    }
    return account;
}
} // namespace

void addStatisticsViews(ExchangeViews &views)
{
    views.statistics = [](ExchangeAccount &exchange) -> QWidget * {
        auto *card = new TradingStatsCard(exchange.connection().id, accountOf(exchange));
        // With the card as context object, the connection ends when the card is destroyed, so the
        // lambda can't run on a dangling pointer.
        QObject::connect(&exchange, &ExchangeAccount::changed, card,
                         [card, &exchange] { card->setAccount(accountOf(exchange)); });
        return card;
    };
    views.pnlCalendar = [](ExchangeAccount &exchange) -> QWidget * {
        const QString id = exchange.connection().id;
        // The loader captures a copy of the id, so it doesn't need the account to be alive.
        auto *calendar = new PnlCalendar(
            {.load = [id] { return ExchangeService().pnlCalendar(id); }, .lastLoaded = exchange.pnlDays()});
        QObject::connect(calendar, &PnlCalendar::daysLoaded, &exchange, &ExchangeAccount::setPnlDays);
        return calendar;
    };
    views.positionHistory = [](const ExchangeConnection &connection) -> QWidget * {
        return new PositionHistoryScreen(connection);
    };
}

} // namespace talvix
