#include "asset-chart-link.h"

#include <QDebug>

namespace talvix {

void openAssetChart(QWidget *from, const MarketAsset &asset)
{
    // Until the chart page is part of the app, a tap only says which chart it asked for. With it this
    // pushes `new PageRoute(new AssetChartScreen(asset))` on `Navigator::of(from)`.
    Q_UNUSED(from);
    qInfo().noquote() << "Chart page asked for" << asset.symbol;
}

} // namespace talvix
