#pragma once

#include <QPointer>
#include <QWidget>

#include "services/markets/market-models.h"

namespace talvix {

class ChartCover;
class ChartView;

// The full-page chart of one listed asset: its name, rank, price and day's change over the provider's chart,
// which a layer with a spinner covers until it has loaded.
class AssetChartScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AssetChartScreen(MarketAsset asset, QWidget *parent = nullptr);

    // The charted symbol: the asset's, upper case, only A-Z and 0-9, followed by "USD".
    static QString chartSymbol(const QString &symbol);
    // "+2.35% today"; "-1.20% today".
    static QString changeText(double change);

    bool isLoaded() const { return _loaded; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_buildHeader();
    void _setUp();

    MarketAsset _asset;
    bool _setUpDone = false;
    bool _loaded = false;
    bool _dark = true;
    QWidget *_chartArea;
    QPointer<ChartView> _view;
    ChartCover *_cover;
};

} // namespace talvix
