/*
 * Measures the label after cutting it and places text, gap and icon as one run, so the pair is
 * centred and not the text alone.
 */
#include "button-label.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/icon.h"
#include "widgets/text-width.h"

namespace talvix {

void paintButtonLabel(QPainter &p, const QRectF &box, const QString &label, const QFont &font,
                      const QColor &colour, const QString &icon, int iconSize, bool iconFirst)
{
    const QFontMetricsF metrics(font);
    const qreal gap = icon.isEmpty() ? 0 : 8;
    const qreal room = box.width() - (icon.isEmpty() ? 0 : iconSize + gap);
    const QString shown = elidedToWidth(font, label, room);
    const qreal shownWidth = textWidth(font, shown);
    // With the box from 0 to 200, 60 of text and a 16 icon, the run is 84 wide and starts at 58;
    // an icon put first moves the text to 82.
    qreal x = box.center().x() - (shownWidth + (icon.isEmpty() ? 0 : gap + iconSize)) / 2;
    const qreal iconTop = box.center().y() - iconSize / 2.0;
    if (!icon.isEmpty() && iconFirst) {
        Icon::paint(p, QRectF(x, iconTop, iconSize, iconSize), icon, colour);
        x += iconSize + gap;
    }
    p.setFont(font);
    p.setPen(colour);
    // A point given to drawText is the baseline, hence the ascent below the line's top.
    p.drawText(QPointF(x, box.center().y() - metrics.height() / 2 + metrics.ascent()), shown);
    if (!icon.isEmpty() && !iconFirst)
        Icon::paint(p, QRectF(x + shownWidth + gap, iconTop, iconSize, iconSize), icon, colour);
}

} // namespace talvix
