#pragma once

#include <QBrush>
#include <QRectF>

class QPainter;

namespace talvix {

// Device rows Qt's raster engine fills on the calling thread: a fill of more than 96 rows goes to its thread
// pool, and starting and waking that pool costs the UI thread more than the pixels.
constexpr int kRowsPerFill = 64;

// The scale of the painter's device when it is whole and alike on both axes with no rotation; 0 otherwise.
qreal wholeDeviceScale(const QPainter &painter);

// QPainter::fillRect, the same pixels, in pieces of kRowsPerFill device rows where `rect` lies on whole
// device pixels.
void fillInBands(QPainter &painter, const QRectF &rect, const QBrush &brush);

} // namespace talvix
