/*
 * Draws a position's stop-loss, take-profit and current price as a marker on a coloured bar, with
 * a chip at each side for the distance left. setLevels() stores the figures, asks for a repaint
 * and rewrites the accessible name; paintEvent() then derives all geometry from the stored figures
 * and the widget's width. The static helpers hold the arithmetic and depend on nothing but their
 * arguments.
 */
#include "tp-sl-gauge.h"

#include <QLinearGradient>
#include <QPainter>

#include "core/number-text.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/icon.h"
#include "widgets/table-delegate.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
// The captions and target prices above take up the first 30 px, so the bar at 34 clears them.
constexpr qreal kBarTop = 34;
constexpr qreal kBarHeight = 8;
constexpr qreal kChipHeight = 22;

// A chip with an arrow and its text on a tint of its colour, at the left or the right of `row`.
void paintDistanceChip(QPainter &p, const QRectF &row, bool atLeft, const QString &icon, const QString &text,
                       const QColor &colour)
{
    const QFont font = TextView::font(11, QFont::DemiBold);
    // The 34 px cover the 24 before the text (7 margin, 14 icon, 3 gap) and the 8 after it, plus 2
    // spare so that rounding doesn't cut the text. Change them together with the adjusted() call
    // below.
    const qreal width = QFontMetricsF(font).horizontalAdvance(text) + 34;
    const QRectF chip(atLeft ? row.left() : row.right() - width, row.top(), width, kChipHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(colour, 0.12));
    drawRoundedRectInBands(p, chip, kChipHeight / 2);
    Icon::paint(p, QRectF(chip.left() + 7, chip.top() + 4, 14, 14), icon, colour);
    TableDelegate::paintLine(p, chip.adjusted(24, 0, -8, 0), text, font, colour, Qt::AlignLeft);
}
} // namespace

const QColor TpSlGauge::kMarker(0xFF7C73FF);

TpSlGauge::TpSlGauge(double entry, double current, double tp, double sl, bool isLong, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tpSlGauge"));
    // The vertical positions in paintEvent() add up for this height of 96: the bar ends at 42, the
    // price label runs from 50 to 66 and the chips start at 74.
    setFixedHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::StaticText);
    setLevels(entry, current, tp, sl, isLong);
}

void TpSlGauge::setLevels(double entry, double current, double tp, double sl, bool isLong)
{
    _entry = entry;
    _current = current;
    _tp = tp;
    _sl = sl;
    _isLong = isLong;
    update();
    // The drawing says nothing to a screen reader, so the name repeats its figures and has to be
    // renewed with them.
    setAccessibleName(QStringLiteral("Stop loss ") + withDollarSign(orderPriceText(sl)) +
                      QStringLiteral(", take profit ") + withDollarSign(orderPriceText(tp)) +
                      QStringLiteral(", price ") + withDollarSign(orderPriceText(current)) +
                      QStringLiteral(", ") + pctText(current, sl) + QStringLiteral(" to SL, ") +
                      pctText(current, tp) + QStringLiteral(" to TP"));
}

// Turns the distances so that positive means towards profit for either side, then scales the move
// by the half it falls in. For a long from 100 with targets 120 and 90, a price of 105 gives 0.5 +
// 5/20 × 0.5 = 0.625, and 95 gives 0.5 − 5/10 × 0.5 = 0.25. For a short from 100 with a
// take-profit of 80, a price of 90 gives 0.75.
double TpSlGauge::fraction(double entry, double current, double tp, double sl, bool isLong)
{
    const double toTp = isLong ? tp - entry : entry - tp;
    const double toSl = isLong ? entry - sl : sl - entry;
    const double move = isLong ? current - entry : entry - current;
    double frac = 0.5;
    // The tests on toTp and toSl also keep the divisions from a zero or negative divisor.
    if (move >= 0 && toTp > 0)
        frac = 0.5 + move / toTp * 0.5;
    else if (move < 0 && toSl > 0)
        frac = 0.5 - std::abs(move) / toSl * 0.5;
    // A price beyond a target stays at that end of the bar.
    return std::clamp(frac, 0.0, 1.0);
}

QString TpSlGauge::pctText(double current, double target)
{
    if (current <= 0)
        return {};
    // Measured from the current price, not the entry: from 100 to a target of 97.5 the value
    // passed on is −2.5.
    return roughPercentText((target - current) / current * 100);
}

qreal TpSlGauge::labelLeft(qreal markerX, qreal barWidth)
{
    // On a 320 px bar a marker at 10 gives −26, raised to 0, and one at 310 gives 274, lowered to
    // 248. The inner max() keeps the upper bound from going negative on a bar narrower than the
    // label, since std::clamp() needs its bounds in order.
    return std::clamp(markerX - kLabelWidth / 2.0, 0.0, std::max(0.0, barWidth - kLabelWidth));
}

void TpSlGauge::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal width = this->width();

    // The two ends: what each target is.
    const QFont caption = TextView::font(10, QFont::DemiBold);
    const QFont value = TextView::font(13, QFont::Bold);
    TableDelegate::paintLine(p, QRectF(0, 0, width, 12), QStringLiteral("STOP LOSS"), caption,
                             colors.text(0.45), Qt::AlignLeft);
    TableDelegate::paintLine(p, QRectF(0, 0, width, 12), QStringLiteral("TAKE PROFIT"), caption,
                             colors.text(0.45), Qt::AlignRight);
    TableDelegate::paintLine(p, QRectF(0, 13, width, 17), withDollarSign(orderPriceText(_sl)), value,
                             AppColors::loss(), Qt::AlignLeft);
    TableDelegate::paintLine(p, QRectF(0, 13, width, 17), withDollarSign(orderPriceText(_tp)), value,
                             AppColors::gain(), Qt::AlignRight);

    const QRectF bar(0, kBarTop, width, kBarHeight);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, AppColors::loss());
    gradient.setColorAt(0.5, AppColors::warning());
    gradient.setColorAt(1, AppColors::gain());
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    drawRoundedRectInBands(p, bar, kBarHeight / 2);
    // The entry's tick stands at the exact middle, because fraction() maps the entry to 0.5
    // whatever the targets are.
    p.fillRect(QRectF(width / 2 - 0.75, bar.top() - 3, 1.5, bar.height() + 6), colors.text(0.5));

    const qreal x = std::clamp(fraction(_entry, _current, _tp, _sl, _isLong) * width, 0.0, width);
    // Painted from back to front: the line, the faint halo, then the knob. The pen is set after
    // the halo, so the surface-coloured ring goes around the knob alone and sets it off from the
    // bar.
    p.fillRect(QRectF(x - 1, bar.top() - 5, 2, bar.height() + 10), kMarker);
    p.setBrush(AppColors::withOpacity(kMarker, 0.25));
    p.drawEllipse(QPointF(x, bar.center().y()), 11, 11);
    p.setPen(QPen(colors.surface(), 2.5));
    p.setBrush(kMarker);
    p.drawEllipse(QPointF(x, bar.center().y()), 7, 7);
    TableDelegate::paintLine(p, QRectF(labelLeft(x, width), bar.bottom() + 8, kLabelWidth, 16),
                             withDollarSign(orderPriceText(_current)), TextView::font(11, QFont::Bold),
                             kMarker, Qt::AlignHCenter);

    // Anchored to the bottom edge, unlike the rest, which is measured from the top.
    const QRectF chips(0, height() - kChipHeight, width, kChipHeight);
    paintDistanceChip(p, chips, true, QStringLiteral("arrow_downward"),
                      pctText(_current, _sl) + QStringLiteral(" to SL"), AppColors::loss());
    paintDistanceChip(p, chips, false, QStringLiteral("arrow_upward"),
                      pctText(_current, _tp) + QStringLiteral(" to TP"), AppColors::gain());
}

} // namespace talvix
