#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace talvix {

// A rounded box with a 1-pixel border drawn inside `bounds`, the look of every card, panel, field and
// bubble; a fully transparent border draws none. Leaves the painter antialiased.
void paintBorderedBox(QPainter &painter, const QRectF &bounds, const QColor &fill, const QColor &border,
                      qreal radius);

} // namespace talvix
