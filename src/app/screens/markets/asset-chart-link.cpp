/*
 * Pushes a new chart page onto the navigator found from `from`; without a navigator nothing
 * happens.
 */
#include "asset-chart-link.h"

#include "core/detach.h"
#include "screens/markets/asset-chart-screen.h"
#include "widgets/navigator.h"

namespace talvix {

void openAssetChart(QWidget *from, const MarketAsset &asset)
{
    if (Navigator *navigator = Navigator::of(from))
        detach(navigator->push(new PageRoute(new AssetChartScreen(asset))));
}

} // namespace talvix
