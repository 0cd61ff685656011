#include "bordered-box.h"

#include <QPainter>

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
        painter.drawRoundedRect(box, radius, radius);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    for (const bool top : {true, false}) {
        painter.save();
        painter.setClipRect(
            QRectF(bounds.left(), top ? bounds.top() : bounds.bottom() - end, bounds.width(), end),
            Qt::IntersectClip);
        painter.drawRoundedRect(
            QRectF(box.left(), top ? box.top() : box.bottom() - 2 * end, box.width(), 2 * end), radius,
            radius);
        painter.restore();
    }
    // As lines: a tall rectangle one pixel wide is filled by several threads, which costs far more than the
    // pixels.
    const QRect sides = bounds.toRect().adjusted(0, int(end), 0, -int(end));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawLine(sides.topLeft(), sides.bottomLeft());
    painter.drawLine(sides.topRight(), sides.bottomRight());
    painter.restore();
}

} // namespace talvix
