/*
 * Sizes a rounded shape from its text's measured width, then draws the text over it through
 * TableDelegate::paintLine; both functions restore the painter's state before they return.
 */
#include "cell-badges.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/table-delegate.h"
#include "widgets/text-view.h"

namespace talvix {

qreal paintWordBadge(QPainter &painter, const QRectF &box, const QString &word, const QColor &colour,
                     qreal tint, bool outlined)
{
    const QFont font = TextView::font(10, QFont::Bold);
    // Six pixels on each side of the word. The box's width does not limit the badge, so a caller
    // placing something after it goes by the returned width.
    const qreal width = QFontMetricsF(font).horizontalAdvance(word) + 12;
    const QRectF badge(box.left(), box.center().y() - 10, width, 20);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(outlined ? QPen(AppColors::withOpacity(colour, 0.35), 1) : QPen(Qt::NoPen));
    painter.setBrush(AppColors::withOpacity(colour, tint));
    drawRoundedRectInBands(painter, badge.adjusted(0.5, 0.5, -0.5, -0.5), 5);
    TableDelegate::paintLine(painter, badge, word, font, colour, Qt::AlignHCenter);
    painter.restore();
    return width;
}

void paintEndChip(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                  const QColor &ink, const QColor &fill)
{
    // Text 40 wide gives a chip of 56; in a box of 30 the chip stays at 30 and its text gets 14
    // after the 8-pixel insets.
    const qreal width = qMin(box.width(), QFontMetricsF(font).horizontalAdvance(text) + 16);
    const QRectF chip(box.right() - width, box.center().y() - 11, width, 22);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Radius 11 is half the height of 22, which makes the ends half circles.
    drawRoundedRectInBands(painter, chip, 11);
    TableDelegate::paintLine(painter, chip.adjusted(8, 0, -8, 0), text, font, ink, Qt::AlignHCenter);
    painter.restore();
}

} // namespace talvix
