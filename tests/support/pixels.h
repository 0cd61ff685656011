#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace talvix::testing {

// Whether two colours differ by at most `tolerance` in each of red, green and blue (3: the same but for
// rounding, which tells the dark surface from the dark background).
bool nearColour(const QColor &a, const QColor &b, int tolerance = 3);

// Whether some pixel in `area` has this colour but for rounding (the full-coverage strokes of text or an
// icon do).
bool anyPixel(const QImage &image, const QRect &area, const QColor &colour);

} // namespace talvix::testing
