#include "band-fill.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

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
// Runs a row of a box's straight part makes at most in one fill: the fill's two edges and inside, or the
// outline's two sides, of a pixel or two each when the outline is thin and of two edges and inside when not.
constexpr int kRunsPerStraightRow = 4;
constexpr int kRunsPerStraightRowOfThickOutline = 6;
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
    const int straightRuns = penWidth * scale > 1 ? kRunsPerStraightRowOfThickOutline : kRunsPerStraightRow;
    // An opaque fill of one colour alone Qt draws on the calling thread.
    const QBrush &brush = painter.brush();
    const bool onCallingThread =
        penWidth == 0 &&
        (brush.style() == Qt::NoBrush ||
         (brush.style() == Qt::SolidPattern && brush.color().alpha() == 255 && painter.opacity() == 1));
    if (onCallingThread || device.type() > QTransform::TxScale ||
        (bottom - top) * straightRuns <= kRunsPerFill) {
        painter.drawRoundedRect(rect, radius, radius);
        return;
    }
    // The rows a rounded end can touch. Through them, the curve makes a run for each pixel it crosses on
    // either side, as many as the device pixels of the radius all told, which a band of them adds to its
    // rows' runs (the outline's two edges and the fill's make it at most three times).
    const qreal curve = std::ceil(radius * scale) + 2;
    const qreal corner = curve + std::ceil(2 * reach);
    const qreal cornersEnd = std::floor(shape.top()) + corner;
    const qreal cornersStart = std::ceil(shape.bottom()) - corner;
    const qreal cornerRows = std::max(1, int(kRunsPerFill - 3 * curve) / straightRuns);
    const qreal straightRows = kRunsPerFill / straightRuns;
    // Each band draws only as much of the box as reaches into it, so that a tall box costs no more than one
    // drawing: in its straight rows, its sides are all there is of it, and a rectangle reaching past the band
    // gives their pixels; in a rounded end, the box cut short well past that end gives them.
    const QTransform toLogical = device.inverted();
    const qreal pastBand = (reach + 1) / std::abs(device.m22());
    const qreal endHeight = std::min(rect.height(), 2 * (corner + reach) / std::abs(device.m22()));
    for (qreal y = top; y < bottom;) {
        const bool inCorner = y < cornersEnd || y >= cornersStart;
        const qreal rows =
            std::min(inCorner ? cornerRows : std::min(straightRows, cornersStart - y), bottom - y);
        const QRectF band = toLogical.mapRect(QRectF(shape.left() - 1, y, shape.width() + 2, rows));
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        if (!inCorner) {
            // As a path: a rectangle of its own takes another way through the engine, of other pixels.
            QPainterPath sides;
            sides.addRect(
                QRectF(rect.left(), band.top() - pastBand, rect.width(), band.height() + 2 * pastBand));
            painter.drawPath(sides);
        } else {
            const bool topEnd = y < cornersEnd;
            painter.drawRoundedRect(
                QRectF(rect.left(), topEnd ? rect.top() : rect.bottom() - endHeight, rect.width(), endHeight),
                radius, radius);
        }
        painter.restore();
        y += rows;
    }
}

} // namespace talvix
