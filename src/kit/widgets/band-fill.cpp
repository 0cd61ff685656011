#include "band-fill.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvix {

namespace {
bool whole(qreal value)
{
    return value == std::floor(value);
}

// Runs of one coverage Qt's raster engine fills on the calling thread.
constexpr int kRunsPerFill = 95;
// Runs a row of a box's straight part makes at most: the fill's two edges and inside, or the outline's
// two sides of a pixel or two each.
constexpr int kRunsPerStraightRow = 7;
// From about this many device pixels, the pool's threads share enough work to pay for waking them.
constexpr qreal kPixelsWorthThePool = 500'000;
} // namespace

qreal wholeDeviceScale(const QPainter &painter)
{
    const QTransform &device = painter.deviceTransform();
    const qreal scale = device.m11();
    if (device.type() > QTransform::TxScale || scale != device.m22() || scale < 1 || !whole(scale))
        return 0;
    return scale;
}

void fillInBands(QPainter &painter, const QRectF &rect, const QBrush &brush)
{
    const qreal scale = wholeDeviceScale(painter);
    const QRectF device = painter.deviceTransform().mapRect(rect);
    if (!scale || !whole(device.top()) || !whole(device.bottom()) || rect.height() * scale <= kRowsPerFill) {
        painter.fillRect(rect, brush);
        return;
    }
    const qreal piece = kRowsPerFill / scale;
    for (qreal y = rect.top(); y < rect.bottom(); y += piece)
        painter.fillRect(QRectF(rect.left(), y, rect.width(), std::min(piece, rect.bottom() - y)), brush);
}

void drawRoundedRectInBands(QPainter &painter, const QRectF &rect, qreal radius)
{
    const QTransform &device = painter.deviceTransform();
    const qreal penWidth =
        painter.pen().style() == Qt::NoPen ? 0 : std::max<qreal>(painter.pen().widthF(), 1);
    const qreal scale = std::max(std::abs(device.m11()), std::abs(device.m22()));
    // The rows the shape's antialiased edges can touch, and of those the ones inside the painter's clip and
    // the region being painted.
    const qreal reach = penWidth * scale + 2;
    const QRectF shape = device.mapRect(rect).adjusted(-reach, -reach, reach, reach);
    QRectF shown = shape;
    if (painter.hasClipping())
        shown &= device.mapRect(painter.clipBoundingRect());
    if (const QPaintEngine *engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        shown &= QRectF(engine->systemClip().boundingRect());
    const qreal top = std::floor(shown.top());
    const qreal bottom = std::ceil(shown.bottom());
    if (device.type() > QTransform::TxScale || (bottom - top) * kRunsPerStraightRow <= kRunsPerFill ||
        shown.width() * shown.height() >= kPixelsWorthThePool) {
        painter.drawRoundedRect(rect, radius, radius);
        return;
    }
    // A row through a rounded corner makes a run for each pixel the curve crosses, on both sides.
    const qreal corner = std::ceil((radius + penWidth) * scale) + 2;
    const qreal cornersEnd = std::floor(shape.top()) + corner;
    const qreal cornersStart = std::ceil(shape.bottom()) - corner;
    const qreal cornerRows = std::max(1, kRunsPerFill / int(2 * corner + kRunsPerStraightRow));
    const qreal straightRows = std::floor(qreal(kRunsPerFill) / kRunsPerStraightRow);
    const QTransform toLogical = device.inverted();
    for (qreal y = top; y < bottom;) {
        const bool inCorner = y < cornersEnd || y >= cornersStart;
        const qreal rows =
            std::min(inCorner ? cornerRows : std::min(straightRows, cornersStart - y), bottom - y);
        painter.save();
        painter.setClipRect(toLogical.mapRect(QRectF(shape.left() - 1, y, shape.width() + 2, rows)),
                            Qt::IntersectClip);
        painter.drawRoundedRect(rect, radius, radius);
        painter.restore();
        y += rows;
    }
}

} // namespace talvix
