#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace talvix {

// A rounded box with a 1-pixel border drawn inside `bounds`, the look of every card, panel and bubble.
// Leaves the painter antialiased.
void paintBorderedBox(QPainter &painter, const QRect &bounds, const QColor &fill, const QColor &border,
                      qreal radius);

} // namespace talvix
