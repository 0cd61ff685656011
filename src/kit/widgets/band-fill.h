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

// QPainter::drawRoundedRect with the painter's pen and brush, the same pixels. Antialiased, Qt's raster
// engine blends a shape in runs of pixels of one coverage and hands more than 95 runs at once to its thread
// pool, which the outline or the see-through fill of a box of a few dozen rows already makes: such a box is
// drawn through a clip in bands of rows few enough that each stays on the calling thread.
void drawRoundedRectInBands(QPainter &painter, const QRectF &rect, qreal radius);

} // namespace talvix
