/*
 * Builds the header at construction and puts the chart itself off until the page is first shown.
 * _setUp then reads the look, hands it to the cover and, where ChartView is available, makes the
 * view and lets the cover follow it. View and cover lie in one grid cell, so the cover hides the
 * view until its chart has loaded; without a view only the cover fills the area.
 */
#include "asset-chart-screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/number-text.h"
#include "screens/markets/chart-cover.h"
#include "screens/markets/chart-view.h"
#include "services/markets/chart.service.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/page-back-button.h"
#include "widgets/remote-icon.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

AssetChartScreen::AssetChartScreen(MarketAsset asset, QWidget *parent)
    : QWidget(parent), _asset(std::move(asset))
{
    setObjectName(QStringLiteral("assetChartScreen"));
    // Read from _asset, as the parameter `asset` has been moved from by now.
    setPageName(this, _asset.name + QStringLiteral(", ") + _asset.symbol + QStringLiteral(" chart"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    _chartArea = new QWidget;
    _chartArea->setObjectName(QStringLiteral("chartArea"));
    // The stretch gives the chart all the height the header leaves.
    column->addWidget(_chartArea, 1);
    // The chart and its cover share one cell: the cover lies on top until the chart has loaded.
    auto *stack = new QGridLayout(_chartArea);
    stack->setContentsMargins(0, 0, 0, 0);
    _cover = new ChartCover(28, _chartArea);
    stack->addWidget(_cover, 0, 0);
}

QWidget *AssetChartScreen::_buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 24, 14);
    row->setSpacing(12);
    auto *back = new PageBackButton;
    back->setObjectName(QStringLiteral("chartBack"));
    row->addWidget(back);
    auto *icon = new RemoteIcon(32, IconShape::circle);
    const QColor accent = AppColors::accent();
    icon->setIcon(_asset.icon,
                  {firstLetter(_asset.symbol), AppColors::withOpacity(accent, 0.15), accent, 13});
    row->addWidget(icon);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new TextView(_asset.name, TextView::font(17, QFont::Bold),
                              [](const AppColors &c) { return c.text(); });
    name->setObjectName(QStringLiteral("chartName"));
    setAccessibleRole(name, QAccessible::Heading);
    names->addWidget(name);
    auto *rank = new TextView(_asset.symbol + QStringLiteral(" · Rank #") + QString::number(_asset.rank),
                              TextView::font(12), [](const AppColors &c) { return c.text(0.5); });
    rank->setObjectName(QStringLiteral("chartRank"));
    names->addWidget(rank);
    // The names take the spare width, which pushes the price and change to the right edge.
    row->addLayout(names, 1);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(2);
    auto *price = new TextView(marketPriceText(_asset.price), TextView::font(17, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    price->setObjectName(QStringLiteral("chartPrice"));
    figures->addWidget(price, 0, Qt::AlignRight);
    // An unchanged price, 0, counts as a gain.
    const QColor changeColour = _asset.priceChange1d >= 0 ? AppColors::gain() : AppColors::loss();
    auto *change = new TextView(changeText(_asset.priceChange1d), TextView::font(12, QFont::DemiBold),
                                [changeColour](const AppColors &) { return changeColour; });
    change->setObjectName(QStringLiteral("chartChange"));
    figures->addWidget(change, 0, Qt::AlignRight);
    row->addLayout(figures);
    return header;
}

QString AssetChartScreen::chartSymbol(const QString &symbol)
{
    return ChartService::symbolLetters(symbol) + QStringLiteral("USD");
}

QString AssetChartScreen::changeText(double change)
{
    return signedPercentText(change) + QStringLiteral(" today");
}

void AssetChartScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page can be shown more than once, for instance after being hidden; the flag keeps it to
    // one chart view.
    if (!_setUpDone)
        _setUp();
}

void AssetChartScreen::_setUp()
{
    _setUpDone = true;
    // Read once and given to both cover and chart, so the two match each other even if the app's
    // look changes later.
    _dark = AppColors::of(this).isDark;
    _cover->setDark(_dark);
    if (ChartView::isAvailable()) {
        _view = new ChartView(chartSymbol(_asset.symbol), _dark, _chartArea);
        connect(_view, &ChartView::chartLoaded, this, [this] { _loaded = true; });
        _cover->follow(_view);
        // The cast holds because the constructor gave _chartArea a QGridLayout; changing that
        // layout means changing this line too.
        static_cast<QGridLayout *>(_chartArea->layout())->addWidget(_view, 0, 0);
        // A newer sibling is stacked above older ones, so the view, made after the cover, would
        // otherwise lie on top of the spinner.
        _cover->raise();
    }
    update();
}

void AssetChartScreen::paintEvent(QPaintEvent *)
{
    // The header follows the look; the chart keeps the look it was made in.
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).background());
}

} // namespace talvix
