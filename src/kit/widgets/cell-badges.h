#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace talvix {

// Small marks that table cells and painted rows share.

// A word such as BUY or SHORT in bold on a rounded tint of its colour (`tint` is the tint's opacity),
// vertically centred at the left of `box`, with a faint border in the colour when `outlined`; gives the
// width it took.
qreal paintWordBadge(QPainter &painter, const QRectF &box, const QString &word, const QColor &colour,
                     qreal tint, bool outlined);

// A small rounded chip holding `text`, vertically centred at the right end of `box`.
void paintEndChip(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                  const QColor &ink, const QColor &fill);

} // namespace talvix
