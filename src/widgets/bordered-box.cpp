#include "bordered-box.h"

#include <QPainter>

namespace talvix {

void paintBorderedBox(QPainter &painter, const QRect &bounds, const QColor &fill, const QColor &border,
                      qreal radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // Half a pixel in, so the 1-pixel border falls on whole pixels.
    painter.drawRoundedRect(QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace talvix
