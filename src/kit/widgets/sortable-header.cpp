/*
 * Paints one column caption: it measures the label and its icon as one unit, lines that unit up in
 * the box, then draws the two parts. Room for the icon is set aside before the label is cut, so a
 * narrow column loses letters before it loses the arrow.
 */
#include "sortable-header.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"

namespace talvix {

void SortableHeader::paint(QPainter &painter, const QRectF &box, const AppColors &colors) const
{
    const QFont font = TextView::font(12, active ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF metrics(font);
    const qreal iconRoom = sortable ? kGap + kIconSize : 0;
    // In a box 60 wide a sortable label may take 60 - 14 = 46. The qMax keeps the width from going
    // negative in a box narrower than the icon's room.
    const QString shown = metrics.elidedText(label, Qt::ElideRight, qMax<qreal>(0, box.width() - iconRoom));
    const qreal width = metrics.horizontalAdvance(shown) + iconRoom;
    qreal left = box.left();
    if (alignment & Qt::AlignRight)
        left = box.right() - width;
    else if (alignment & Qt::AlignHCenter)
        left = box.center().x() - width / 2;

    const QColor labelColour = active ? AppColors::accent() : colors.text(0.4);
    painter.save();
    painter.setFont(font);
    painter.setPen(labelColour);
    // The extra 1 leaves slack for rounding at the label's right edge.
    painter.drawText(QRectF(left, box.top(), width - iconRoom + 1, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (sortable) {
        const QString icon = !active     ? QStringLiteral("unfold_more")
                             : ascending ? QStringLiteral("arrow_upward")
                                         : QStringLiteral("arrow_downward");
        const QRectF iconBox(left + width - kIconSize, box.center().y() - kIconSize / 2.0, kIconSize,
                             kIconSize);
        Icon::paint(painter, iconBox, icon, active ? AppColors::accent() : colors.text(0.6));
    }
    painter.restore();
}

} // namespace talvix
