#include "band-fill.h"

#include <QPainter>

#include <cmath>

namespace talvix {

namespace {
bool whole(qreal value)
{
    return value == std::floor(value);
}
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

} // namespace talvix
