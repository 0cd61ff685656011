/*
 * Compares colours channel by channel, leaving alpha out, and searches part of an image for a
 * match.
 */
#include "pixels.h"

namespace talvix::testing {

bool nearColour(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

bool anyPixel(const QImage &image, const QRect &area, const QColor &colour)
{
    // Clipping keeps pixelColor() inside the image; an area wholly outside gives an empty
    // rectangle and so false.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (nearColour(image.pixelColor(x, y), colour))
                return true;
        }
    }
    return false;
}

} // namespace talvix::testing
