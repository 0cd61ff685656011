/*
 * Shows a chart card that puts off making its web view until it is first shown. That first show
 * fixes the look, creates the view where one can run and stacks the cover above it; later shows
 * change nothing. Resizing fits both layers inside the painted border.
 */
#include "inline-symbol-chart.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "screens/markets/chart-cover.h"
#include "screens/markets/chart-view.h"
#include "services/markets/chart.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"

namespace talvix {

namespace {
constexpr int kGapBelow = 10;
constexpr qreal kRadius = 12;
} // namespace

InlineSymbolChart::InlineSymbolChart(QString symbol, int height, QWidget *parent)
    : QWidget(parent), _symbol(std::move(symbol)), _height(height), _cover(new ChartCover(22, this))
{
    setObjectName(QStringLiteral("inlineSymbolChart"));
    // The widget is taller than its card: a height of 200 gives 210, the last 10 left unpainted as
    // a gap.
    setFixedHeight(height + kGapBelow);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Price chart of ") + tvSymbol(_symbol));
}

QString InlineSymbolChart::tvSymbol(const QString &symbol)
{
    const QString letters = ChartService::symbolLetters(symbol);
    // "USD" counts anywhere in the letters: BTC becomes BTCUSDT, while BTCUSDT and ETHUSD stay as
    // they are.
    return letters.contains(QLatin1String("USD")) ? letters : letters + QStringLiteral("USDT");
}

QRect InlineSymbolChart::card() const
{
    return QRect(0, 0, width(), _height);
}

void InlineSymbolChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_setUpDone)
        _setUp();
}

void InlineSymbolChart::_setUp()
{
    _setUpDone = true;
    // The look in force when the chart first shows stays the chart's.
    _dark = AppColors::of(this).isDark;
    if (ChartView::isAvailable()) {
        _view = new ChartView(tvSymbol(_symbol), _dark, this);
        connect(_view, &ChartView::chartLoaded, this, [this] { _loaded = true; });
        _cover->follow(_view);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        _view->show();
    }
    _cover->setDark(_dark);
    // The view was made after the cover and so lies above it until this call.
    _cover->raise();
    // The new view has missed earlier resizes. The handler ignores its event, so null will do; it
    // must stay that way.
    resizeEvent(nullptr);
    update();
}

void InlineSymbolChart::resizeEvent(QResizeEvent *)
{
    // Inside the border, cut to the card's rounded corners.
    const QRect inner = card().adjusted(1, 1, -1, -1);
    // A mask uses the layer's own coordinates, so the shape starts at 0,0. Its radius is 12 - 1 =
    // 11, to follow the inside of the border.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, inner.width(), inner.height()), kRadius - 1, kRadius - 1);
    const QRegion mask(shape.toFillPolygon().toPolygon());
    for (QWidget *layer : {static_cast<QWidget *>(_view.data()), static_cast<QWidget *>(_cover)}) {
        if (layer) {
            layer->setGeometry(inner);
            layer->setMask(mask);
        }
    }
}

void InlineSymbolChart::paintEvent(QPaintEvent *)
{
    const bool dark = _setUpDone ? _dark : AppColors::of(this).isDark;
    QPainter p(this);
    paintBorderedBox(p, QRectF(card()), QColor(ChartService::background(dark)),
                     AppColors::of(this).text(0.08), kRadius);
}

} // namespace talvix
