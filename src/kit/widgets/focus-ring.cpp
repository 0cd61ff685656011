/*
 * Strokes two adjoining rounded bands inside the box and leaves the painter's state as it was.
 */
#include "focus-ring.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/band-fill.h"

namespace talvix {

namespace {
constexpr qreal kBand = 2;
} // namespace

void paintFocusRing(QPainter &p, const QRectF &box, qreal radius, const AppColors &colors)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so insets of 1 and 3 make the bands cover 0 to 2 and 2 to 4
    // pixels from the edge.
    const qreal half = kBand / 2;
    p.setPen(QPen(colors.text(), kBand));
    drawRoundedRectInBands(p, box.adjusted(half, half, -half, -half), radius - half);
    const qreal inner = kBand + half;
    p.setPen(QPen(colors.background(), kBand));
    drawRoundedRectInBands(p, box.adjusted(inner, inner, -inner, -inner), qMax(0.0, radius - inner));
    p.restore();
}

} // namespace talvix
