/*
 * Turns a list of value points into a chart, with static helpers that map points to pixels and
 * labels, and a paint method that puts them together. Scale, positions and labels are worked out
 * afresh on each call, so nothing has to be refreshed when the list changes. The helpers share the
 * same margins, which keeps grid lines, labels and curve lined up. A pointer position can be
 * mapped back to a point with the same arithmetic run in reverse.
 */
#include "portfolio-line-painter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "services/shell/currency.h"
#include "widgets/app-colors.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <cmath>

namespace talvix {

namespace {
const QColor kLine(0xFF7C73FF);
constexpr int kGridLines = 5;
} // namespace

// The list is held by reference, not copied, so it has to outlive the painter.
PortfolioLinePainter::PortfolioLinePainter(const QList<WalletChartPoint> &points, QColor textColour,
                                           QString rangeKey)
    : _points(points), _textColour(std::move(textColour)), _rangeKey(std::move(rangeKey))
{}

PortfolioLinePainter::Scale PortfolioLinePainter::scaleOf(const QList<WalletChartPoint> &points)
{
    // On an empty list the iterators below would be the end and must not be read, so the default
    // scale of 0 to 1 is returned.
    if (points.isEmpty())
        return {};
    const auto [low, high] = std::minmax_element(points.cbegin(), points.cend(),
                                                 [](const auto &a, const auto &b) { return a.usd < b.usd; });
    const double lo = low->usd;
    const double hi = high->usd;
    const double span = hi - lo;
    // The headroom is 12% of the span, so 100 to 200 gives a scale of 88 to 212. A flat line has
    // no span and takes a tenth of its value, 50 giving 45 to 55, or 1 when it lies at zero; the
    // range thus stays above zero height.
    const double headroom = span > 0 ? 0.12 * span : (lo != 0 ? 0.1 * std::abs(lo) : 1);
    return {std::max(0.0, lo - headroom), hi + headroom};
}

QList<int> PortfolioLinePainter::labelIndices(int count)
{
    QList<int> indices;
    // Rounds five evenly spaced places to whole indices: 7 points give 0, 2, 3, 5, 6. With fewer
    // than five points some indices repeat.
    for (int i = 0; i < kGridLines; ++i)
        indices << int(std::round(double(i) * (count - 1) / 4));
    return indices;
}

QPointF PortfolioLinePainter::position(int index, int count, double value, const Scale &scale,
                                       const QSizeF &size)
{
    // The divisor is at least 1, so a single point lands on the left edge instead of dividing by
    // zero.
    const qreal x = kLeft + qreal(index) / qMax(1, count - 1) * (size.width() - kLeft - kRight);
    const double range = scale.top - scale.bottom;
    const qreal share = range > 0 ? (value - scale.bottom) / range : 0;
    // Pixel y grows downwards, so the share is taken off the bottom edge: in a height of 234 the
    // middle of the scale lies at 234 - 26 - 100 = 108.
    return {x, size.height() - kBottom - share * (size.height() - kTop - kBottom)};
}

int PortfolioLinePainter::nearestIndex(qreal x, int count, qreal width)
{
    if (count < 2)
        return 0;
    const qreal share = (x - kLeft) / qMax<qreal>(1, width - kLeft - kRight);
    // Undoes the x mapping of position: at width 360 with 7 points, x = 130 gives 0.26 * 6 = 1.56
    // and so index 2. The clamp catches an x in the margins or outside the chart.
    return std::clamp(int(std::round(share * (count - 1))), 0, count - 1);
}

QStringList PortfolioLinePainter::valueLabels() const
{
    const Scale scale = scaleOf(_points);
    QStringList labels;
    for (int i = 0; i < kGridLines; ++i)
        labels << Currency::format(scale.bottom + (scale.top - scale.bottom) * i / 4, true);
    return labels;
}

QStringList PortfolioLinePainter::timeLabels() const
{
    QStringList labels;
    for (const int k : labelIndices(int(_points.size())))
        labels << fmtTime(_points.at(k).time, _rangeKey);
    return labels;
}

QString PortfolioLinePainter::fmtTime(const QDateTime &time, const QString &rangeKey)
{
    const QDateTime local = time.toLocalTime();
    if (rangeKey == QLatin1String("24h"))
        return local.toString(QStringLiteral("HH:mm"));
    return QLocale(QLocale::English).toString(local, QStringLiteral("MMM d"));
}

void PortfolioLinePainter::paint(QPainter &p, const QSizeF &size) const
{
    const int n = int(_points.size());
    if (n < 2)
        return;
    const qreal w = size.width();
    const qreal h = size.height();
    const Scale scale = scaleOf(_points);
    const QFont labelFont = TextView::font(10);
    const QColor labelColour = AppColors::withOpacity(_textColour, 0.3);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    p.setFont(labelFont);
    const QStringList values = valueLabels();
    for (int i = 0; i < kGridLines; ++i) {
        // The i-th line stands a quarter of the plot height higher per step, just as the i-th
        // value label is a quarter of the range higher, so the two agree.
        const qreal y = (h - kBottom) - qreal(i) / 4 * (h - kTop - kBottom);
        p.fillRect(QRectF(kLeft, y - 0.5, w - kLeft - kRight, 1), AppColors::withOpacity(_textColour, 0.06));
        p.setPen(labelColour);
        p.drawText(QRectF(0, y - 8, kLeft - 4, 16), Qt::AlignLeft | Qt::AlignVCenter, values.at(i));
    }
    const QStringList times = timeLabels();
    const QList<int> indices = labelIndices(n);
    for (qsizetype i = 0; i < indices.size(); ++i) {
        const qreal x = kLeft + qreal(indices.at(i)) / (n - 1) * (w - kLeft - kRight);
        const QString &label = times.at(i);
        const qreal width = QFontMetricsF(labelFont).horizontalAdvance(label) + 2;
        // Centred on its point, but kept inside the chart so that the last label is not cut.
        const qreal left = std::clamp(x - width / 2, 0.0, qMax(0.0, w - width));
        p.drawText(QRectF(left, h - 20, width, 16), Qt::AlignHCenter | Qt::AlignTop, label);
    }

    QPainterPath line;
    QPointF previous = position(0, n, _points.first().usd, scale, size);
    line.moveTo(previous);
    for (int j = 1; j < n; ++j) {
        const QPointF next = position(j, n, _points.at(j).usd, scale, size);
        // Both control points sit halfway across, each at the height of its own end. The curve
        // leaves and enters every point level and never swings past the two values it joins.
        const qreal middle = (previous.x() + next.x()) / 2;
        line.cubicTo(QPointF(middle, previous.y()), QPointF(middle, next.y()), next);
        previous = next;
    }
    const QPointF first = position(0, n, _points.first().usd, scale, size);
    const QPointF last = previous;

    QPainterPath area = line;
    // The area follows the curve, then drops to the plot's bottom edge and runs back along it.
    area.lineTo(last.x(), h - kBottom);
    area.lineTo(first.x(), h - kBottom);
    area.closeSubpath();
    QLinearGradient fill(0, kTop, 0, h - kBottom);
    fill.setColorAt(0, AppColors::withOpacity(AppColors::accent(), 0.35));
    fill.setColorAt(1, AppColors::withOpacity(AppColors::accent(), 0));
    p.fillPath(area, fill);

    QPen pen(kLine, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.strokePath(line, pen);

    p.setPen(Qt::NoPen);
    p.setBrush(kLine);
    p.drawEllipse(last, 4, 4);
    // The translucent halo goes over the dot in the same colour, so the dot keeps its look.
    p.setBrush(AppColors::withOpacity(kLine, 0.25));
    p.drawEllipse(last, 7, 7);
    p.restore();
}

} // namespace talvix
