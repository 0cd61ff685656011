#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace talvix {

// A button's label with an optional icon before or after it, centred in `box` and cut with an ellipsis
// when it does not fit.
void paintButtonLabel(QPainter &painter, const QRectF &box, const QString &label, const QFont &font,
                      const QColor &colour, const QString &icon = {}, int iconSize = 0,
                      bool iconFirst = false);

} // namespace talvix
