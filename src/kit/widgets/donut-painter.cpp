/*
 * Turns shares into angles and draws them as a ring. Shares go through sweeps(), its result goes
 * to the constructor, and paint() has arcs() place each slice before stroking it over the track.
 * Angles stay in radians, clockwise, until paint() converts them for Qt.
 */
#include "donut-painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace talvix {

namespace {
constexpr double kTwelveOClock = -DonutPainter::kFullTurn / 4;

double degrees(double radians)
{
    return radians * 360 / DonutPainter::kFullTurn;
}
} // namespace

DonutPainter::DonutPainter(QList<double> sweeps, QList<QColor> colours, QColor track)
    : _sweeps(std::move(sweeps)), _colours(std::move(colours)), _track(std::move(track))
{}

QList<double> DonutPainter::sweeps(const QList<double> &shares)
{
    double sum = 0;
    for (const double share : shares)
        sum += share;
    // Written as a negation so that a NaN sum also ends here; the max() keeps the divisor at 1 or
    // more for an empty list.
    if (!(sum > 0))
        return QList<double>(shares.size(), kFullTurn / double(std::max<qsizetype>(1, shares.size())));
    QList<double> result;
    result.reserve(shares.size());
    double total = 0;
    for (const double share : shares) {
        result << std::max(share / sum * kFullTurn, kSmallestSweep);
        total += result.last();
    }
    // Shares 1 and 999 give about 0.0063, raised to 0.06, and 6.2769. The total is 0.0537 over a
    // full turn, so the larger slice drops to 6.2232.
    const double excess = total - kFullTurn;
    if (excess > 0) {
        const auto largest = std::max_element(result.begin(), result.end());
        *largest = std::max(*largest - excess, kSmallestSweep);
    }
    return result;
}

QList<DonutPainter::Arc> DonutPainter::arcs(const QList<double> &sweeps, double progress)
{
    QList<Arc> result;
    result.reserve(sweeps.size());
    double start = kTwelveOClock;
    for (const double sweep : sweeps) {
        const double share = sweep * progress;
        // Half the gap is left at each end: a sweep of 0.06 at full progress starts 0.025 in and
        // spans 0.01. A share no longer than the gap gets a span of 0.
        result << Arc{start + kGap / 2, std::max(0.0, share - kGap)};
        start += share;
    }
    return result;
}

void DonutPainter::paint(QPainter &painter, const QRectF &box) const
{
    // A pen is centred on its line, so the ring is drawn half a stroke inside: a box 100 wide
    // gives a radius of 39 and an outer edge at 50.
    const qreal radius = (box.width() - kStroke) / 2;
    const QRectF ring(box.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(_track, kStroke));
    painter.drawEllipse(ring);
    const QList<Arc> all = arcs(_sweeps);
    for (qsizetype i = 0; i < all.size() && i < _colours.size(); ++i) {
        if (all.at(i).span <= 0)
            continue;
        QPainterPath arc;
        // Qt counts degrees anticlockwise; these angles run clockwise on screen.
        arc.arcMoveTo(ring, -degrees(all.at(i).start));
        arc.arcTo(ring, -degrees(all.at(i).start), -degrees(all.at(i).span));
        // Flat ends stop at the arc's own angles; round or square ones would reach into the gaps.
        painter.setPen(QPen(_colours.at(i), kStroke, Qt::SolidLine, Qt::FlatCap));
        painter.drawPath(arc);
    }
    painter.restore();
}

} // namespace talvix
