#include "bordered-box.h"

#include <QPaintEngine>
#include <QPainter>

#include "widgets/band-fill.h"

#include <cmath>

namespace talvix {

namespace {
bool whole(qreal value)
{
    return value == std::floor(value);
}
} // namespace

void paintBorderedBox(QPainter &painter, const QRectF &bounds, const QColor &fill, const QColor &border,
                      qreal radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-pixel border falls on whole pixels.
    const QRectF box = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    // Stroking the outline of a tall box takes milliseconds, while its straight sides are whole pixel
    // columns: such a box gets its fill, the rounded ends of its border and the sides apart, the same pixels.
    const qreal end = std::ceil(radius) + 2;
    const bool split = border.alpha() && bounds.height() > 4 * end && whole(bounds.left()) &&
                       whole(bounds.top()) && whole(bounds.width()) && whole(bounds.height());
    if (!split) {
        painter.setPen(border.alpha() ? QPen(border, 1) : QPen(Qt::NoPen));
        painter.setBrush(fill);
        drawRoundedRectInBands(painter, box, radius);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    drawRoundedRectInBands(painter, box, radius);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    for (const bool top : {true, false}) {
        painter.save();
        painter.setClipRect(
            QRectF(bounds.left(), top ? bounds.top() : bounds.bottom() - end, bounds.width(), end),
            Qt::IntersectClip);
        drawRoundedRectInBands(
            painter, QRectF(box.left(), top ? box.top() : box.bottom() - 2 * end, box.width(), 2 * end),
            radius);
        painter.restore();
    }
    // The straight sides. Qt hands a fill of more than 96 pixel rows to its thread pool, and waking it costs
    // the UI thread more than the pixels (a tall card's sides were a third of its paint): at a whole scale
    // they go as lines of the border's width on whole pixels, in pieces of 64 device rows, which give the
    // pixels of the filled columns; at another scale, as those columns.
    const QTransform &device = painter.deviceTransform();
    const qreal scale = wholeDeviceScale(painter);
    const qreal sidesTop = bounds.top() + end;
    const qreal sidesBottom = bounds.bottom() - end;
    if (!scale) {
        painter.fillRect(QRectF(bounds.left(), sidesTop, 1, sidesBottom - sidesTop), border);
        painter.fillRect(QRectF(bounds.right() - 1, sidesTop, 1, sidesBottom - sidesTop), border);
        return;
    }
    // Only the rows that can show: inside the painter's clip and the region being painted.
    QRectF shown = bounds;
    if (painter.hasClipping())
        shown &= painter.clipBoundingRect();
    if (const QPaintEngine *engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        shown &= device.inverted().mapRect(QRectF(engine->systemClip().boundingRect()));
    const qreal from = std::max(sidesTop, std::floor(shown.top()));
    const qreal to = std::min(sidesBottom, std::ceil(shown.bottom()));
    painter.save();
    QPen side(border, 1);
    side.setCapStyle(Qt::FlatCap);
    painter.setPen(side);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const qreal piece = std::floor(kRowsPerFill / scale);
    for (qreal y = from; y < to; y += piece) {
        const qreal until = std::min(y + piece, to);
        painter.drawLine(QPointF(bounds.left() + 0.5, y), QPointF(bounds.left() + 0.5, until));
        painter.drawLine(QPointF(bounds.right() - 0.5, y), QPointF(bounds.right() - 0.5, until));
    }
    painter.restore();
}

} // namespace talvix
