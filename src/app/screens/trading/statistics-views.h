#pragma once

namespace talvix {

// Puts the trading statistics card and the PnL calendar on the exchange overview's first tab, and the
// position history behind its positions' "History". Called once at start-up.
void embedStatisticsViews();

} // namespace talvix
