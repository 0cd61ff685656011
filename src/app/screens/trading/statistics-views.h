#pragma once

namespace talvix {

struct ExchangeViews;

// Puts the trading statistics card and the PnL calendar into an exchange overview's first tab, and the
// position history behind its positions' "History".
void addStatisticsViews(ExchangeViews &views);

} // namespace talvix
