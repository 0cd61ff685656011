#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "core/value-history.h"

class QPainter;

namespace talvix {

// Draws a value history as a smooth line over a soft area, with five value labels on the left, five time
// labels underneath and a dot with a halo on the latest point. Needs at least two points. The maths is in
// pure helpers.
class PortfolioLinePainter
{
public:
    // The value range of the scale: the points' range with headroom, never below 0.
    struct Scale
    {
        double bottom = 0;
        double top = 1;
    };

    static constexpr qreal kLeft = 52; // room for the value labels
    static constexpr qreal kRight = 8;
    static constexpr qreal kTop = 8;
    static constexpr qreal kBottom = 26; // room for the time labels

    // "24h" labels times by the clock; any other range by the date.
    PortfolioLinePainter(const QList<WalletChartPoint> &points, QColor textColour, QString rangeKey);

    void paint(QPainter &painter, const QSizeF &size) const;
    // The labels of the value scale, bottom to top, and of the time axis, left to right.
    QStringList valueLabels() const;
    QStringList timeLabels() const;

    static Scale scaleOf(const QList<WalletChartPoint> &points);
    // The points the five time labels sit on.
    static QList<int> labelIndices(int count);
    // Where point `index` of `count` lies in a chart of `size`.
    static QPointF position(int index, int count, double value, const Scale &scale, const QSizeF &size);
    // The index of the point nearest to `x` in a chart `width` wide.
    static int nearestIndex(qreal x, int count, qreal width);
    static QString fmtTime(const QDateTime &time, const QString &rangeKey);

private:
    const QList<WalletChartPoint> &_points;
    QColor _textColour;
    QString _rangeKey;
};

} // namespace talvix
