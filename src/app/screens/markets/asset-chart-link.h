#pragma once

#include "services/markets/market-models.h"

class QWidget;

namespace talvix {

// Opens the chart page of one listed asset over the screen `from` stands on.
void openAssetChart(QWidget *from, const MarketAsset &asset);

} // namespace talvix
