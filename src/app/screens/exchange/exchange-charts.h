#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "services/exchange/exchange-models.h"

#include <optional>

class QPainter;

namespace talvix {

class KeyedRows;

// One slice of the allocation: a held asset, or "Other" for everything after the five largest.
struct DonutSegment
{
    QString label;
    double value = 0; // US dollars
    QColor colour;
    QString iconUrl; // empty for "Other"
};

// Paints the ring: a faint track, then each slice clockwise from the top with a small gap, grown to
// `progress` of its sweep; the hovered slice is wider and glows, the others fade.
struct GlowingDonutPainter
{
    QList<double> sweeps; // radians
    QList<QColor> colours;
    double progress = 1;
    std::optional<int> hovered;
    QColor track;

    void paint(QPainter &painter, const QRectF &square) const;
};

// How one exchange account's value is spread: a ring of the five most valuable assets and "Other", the
// total or the pointed slice in its centre, and a row per slice with its value and share. Pointing at a
// slice or a row highlights it; nothing is clickable.
class AllocationDonut : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 150;

    explicit AllocationDonut(QList<ExchangeHolding> holdings, QWidget *parent = nullptr);

    void setHoldings(QList<ExchangeHolding> holdings);
    const QList<DonutSegment> &segments() const { return _segments; }
    std::optional<int> hovered() const { return _hovered; }
    void setHovered(std::optional<int> index);
    // The three lines in the ring's centre.
    QStringList centreLines() const;

    static const QList<QColor> &palette();
    static QList<DonutSegment> segmentsFrom(const QList<ExchangeHolding> &holdings);
    // Each slice's share of a full turn, at least 0.06 rad; the largest slice gives up what that adds.
    static QList<double> normalizedSweeps(const QList<DonutSegment> &segments, double total);
    // The slice under a point of the ring's square (its centre at 75, 75), counted from the top clockwise.
    static std::optional<int> sliceAt(const QPointF &position, const QList<double> &sweeps);

private:
    friend class DonutRing;

    double _total() const;

    QList<ExchangeHolding> _holdings;
    QList<DonutSegment> _segments;
    QList<double> _sweeps;
    std::optional<int> _hovered;
    QWidget *_ring;
    KeyedRows *_rows;
};

} // namespace talvix
