#pragma once

namespace talvix {

struct ExchangeViews;

// Puts the trading desk's views into an exchange overview's: the trade panel on the Trade tab and the
// unrealized P&L card on the Overview tab.
void addTradingDesk(ExchangeViews &views);

} // namespace talvix
