#include "bordered-box.h"

#include <QPainter>

namespace talvix {

void paintBorderedBox(QPainter &painter, const QRectF &bounds, const QColor &fill, const QColor &border,
                      qreal radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border.alpha() ? QPen(border, 1) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    // Half a pixel in, so the 1-pixel border falls on whole pixels.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace talvix
