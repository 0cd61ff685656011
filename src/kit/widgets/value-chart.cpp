/*
 * Draws a value history as a line kept in a pixmap, with a guide, a dot and a bubble for the
 * pointed-at point painted over it. New points reset the hovered index and the kept pixmap and
 * rewrite the accessible name. Mouse moves only change the index and ask for a repaint, so
 * following the pointer costs a pixmap copy and the overlay, not a new line. With fewer than two
 * points nothing is painted and no point can be hovered.
 */
#include "value-chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/portfolio-line-painter.h"
#include "widgets/text-view.h"

#include <algorithm>

namespace talvix {

ValueChart::ValueChart(const QString &name, int height, QWidget *parent) : QWidget(parent), _name(name)
{
    setAccessibleRole(this, QAccessible::Chart);
    setAccessibleName(name);
    // Without tracking, Qt sends move events only while a button is held, and pointing would show
    // nothing.
    setMouseTracking(true);
    setFixedHeight(height);
}

void ValueChart::setPoints(QList<WalletChartPoint> points, const QString &rangeKey)
{
    _points = std::move(points);
    _rangeKey = rangeKey;
    // An index into the old points could name another moment in the new ones, or none.
    _hover = -1;
    // Two histories can share size, colours and scale labels, so the look alone would not tell
    // them apart. An empty look never equals a built one, which forces a new drawing.
    _drawnLook.clear();
    if (_points.size() >= 2) {
        const auto [low, high] = std::minmax_element(
            _points.cbegin(), _points.cend(), [](const auto &a, const auto &b) { return a.usd < b.usd; });
        // All in the name, scales included, as a screen reader reads no description of a chart.
        const PortfolioLinePainter painter(_points, {}, _rangeKey);
        setAccessibleName(QStringLiteral("%1, %2 points from %3 to %4, lowest %5, highest %6; scale %7; %8")
                              .arg(_name)
                              .arg(_points.size())
                              .arg(Currency::format(_points.first().usd),
                                   Currency::format(_points.last().usd), Currency::format(low->usd),
                                   Currency::format(high->usd),
                                   painter.valueLabels().join(QStringLiteral(", ")),
                                   painter.timeLabels().join(QStringLiteral(", "))));
    } else {
        setAccessibleName(_name);
    }
    update();
}

void ValueChart::paintEvent(QPaintEvent *)
{
    if (_points.size() < 2)
        return;
    const AppColors colors = AppColors::of(this);
    // Its curves, antialiased over the whole chart, cost milliseconds, and the chart is painted again with
    // each repaint of the page around it: drawn anew only when what it shows changed.
    const PortfolioLinePainter line(_points, colors.text(), _rangeKey);
    const qreal ratio = devicePixelRatioF();
    const QString look = QStringList{QString::number(width()),
                                     QString::number(height()),
                                     QString::number(ratio),
                                     colors.text().name(QColor::HexArgb),
                                     AppColors::accent().name(QColor::HexArgb),
                                     line.valueLabels().join(QLatin1Char('|')),
                                     line.timeLabels().join(QLatin1Char('|'))}
                             .join(QLatin1Char(' '));
    if (look != _drawnLook) {
        // The pixmap is measured in device pixels: a 300 x 120 chart at a ratio of 1.5 gets 450 x
        // 180. With the ratio set on it, the line is still painted in the widget's own
        // coordinates.
        _drawn = QPixmap((QSizeF(size()) * ratio).toSize());
        _drawn.setDevicePixelRatio(ratio);
        // A new pixmap holds undefined pixels; transparent ones let the card show through around
        // the line.
        _drawn.fill(Qt::transparent);
        QPainter onto(&_drawn);
        line.paint(onto, size());
        _drawnLook = look;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, _drawn);
    if (_hover < 0 || _hover >= _points.size())
        return;
    // Worked out from the same points and size as the line, so the dot follows the point when the
    // chart is resized.
    const QPointF at = PortfolioLinePainter::position(_hover, int(_points.size()), _points.at(_hover).usd,
                                                      PortfolioLinePainter::scaleOf(_points), size());
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(at.x() - 0.5, PortfolioLinePainter::kTop, 1,
                      height() - PortfolioLinePainter::kTop - PortfolioLinePainter::kBottom),
               colors.text(0.15));
    p.setPen(QPen(colors.surface(), 2));
    p.setBrush(AppColors::accent());
    p.drawEllipse(at, 5, 5);
    const QString value = Currency::format(_points.at(_hover).usd);
    const QString time = _points.at(_hover).time.toLocalTime().toString(
        _rangeKey == QLatin1String("24h") ? QStringLiteral("HH:mm") : QStringLiteral("yyyy-MM-dd HH:mm"));
    const QFont valueFont = TextView::font(12, QFont::DemiBold);
    const QFont timeFont = TextView::font(10);
    // The wider of the two lines sets the width, plus 10 px of padding on each side.
    const qreal bubbleWidth = qMax(QFontMetricsF(valueFont).horizontalAdvance(value),
                                   QFontMetricsF(timeFont).horizontalAdvance(time)) +
                              20;
    // The bubble sits 10 px to the right of the point and 6 px above it (44 less its height of
    // 38), but never above the chart's top. If it would run past the right edge it flips to the
    // left: in a 300 px chart, a point at 280 with an 80 px bubble would end at 370, so its right
    // edge goes to 270.
    QRectF bubble(at.x() + 10, qMax<qreal>(0, at.y() - 44), bubbleWidth, 38);
    if (bubble.right() > width())
        bubble.moveRight(at.x() - 10);
    paintBorderedBox(p, bubble, colors.surface(), colors.text(0.12), 8);
    p.setFont(valueFont);
    p.setPen(colors.text());
    // The insets split the 38 px height into two lines: the value from 4 to 20, the time from 20
    // to 34.
    p.drawText(bubble.adjusted(10, 4, -10, -18), Qt::AlignLeft | Qt::AlignVCenter, value);
    p.setFont(timeFont);
    p.setPen(colors.text(0.5));
    p.drawText(bubble.adjusted(10, 20, -10, -4), Qt::AlignLeft | Qt::AlignVCenter, time);
}

void ValueChart::mouseMoveEvent(QMouseEvent *event)
{
    const int count = int(_points.size());
    const int index =
        count >= 2 ? PortfolioLinePainter::nearestIndex(event->position().x(), count, width()) : -1;
    // Many moves stay nearest to the same point; only a change of point is worth a repaint.
    if (index != _hover) {
        _hover = index;
        update();
    }
}

void ValueChart::leaveEvent(QEvent *)
{
    _hover = -1;
    update();
}

} // namespace talvix
