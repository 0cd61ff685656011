#pragma once

namespace talvix {

// Plugs the trading desk's views into every exchange overview made from now on: the trade panel on the
// Trade tab and the unrealized P&L card on the Overview tab (ExchangeOverview::embedded). Called once at
// start-up, before the first overview is made.
void registerTradingDesk();

} // namespace talvix
