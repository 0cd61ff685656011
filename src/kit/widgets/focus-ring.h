#pragma once

#include <QRectF>

class QPainter;

namespace talvix {

class AppColors;

// The ring that shows where the keyboard is: a band in the text colour along the edge of `box` and one in the
// page's colour inside it. Whatever lies outside or under it, one of the two stands at least 3:1 against it.
void paintFocusRing(QPainter &p, const QRectF &box, qreal radius, const AppColors &colors);

} // namespace talvix
