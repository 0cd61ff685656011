#pragma once

#include <QColor>
#include <QList>
#include <QRectF>

class QPainter;

namespace talvix {

// A ring of arcs, one per slice, from twelve o'clock clockwise, each leaving a small gap to its neighbours,
// over a faint full track. The maths is in pure helpers that every donut of the app shares (the dashboard's
// allocation, an exchange account's holdings).
class DonutPainter
{
public:
    static constexpr double kFullTurn = 6.283185307179586;
    static constexpr double kSmallestSweep = 0.06; // radians: every slice stays visible
    static constexpr double kGap = 0.05;           // radians between neighbours, half at each end
    static constexpr qreal kStroke = 22;

    // Where one slice's arc is drawn: radians clockwise from three o'clock on screen.
    struct Arc
    {
        double start = 0;
        double span = 0; // 0: too small to draw
    };

    DonutPainter(QList<double> sweeps, QList<QColor> colours, QColor track);

    // Fills `box` (a square) with the track and the arcs, flat-ended, stroked kStroke wide.
    void paint(QPainter &painter, const QRectF &box) const;

    // Each share's angle: its part of the sum of a full turn, raised to kSmallestSweep; whatever that
    // raising adds beyond a full turn comes off the largest slice (the first of equal ones). Without a
    // positive sum every slice gets an equal part.
    static QList<double> sweeps(const QList<double> &shares);
    // The arcs of the sweeps drawn to `progress` (0 to 1) of their length; each slice starts where the
    // previous one's share ended, whether or not that one was drawn.
    static QList<Arc> arcs(const QList<double> &sweeps, double progress = 1);

private:
    QList<double> _sweeps;
    QList<QColor> _colours;
    QColor _track;
};

} // namespace talvix
