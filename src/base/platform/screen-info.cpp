/*
 * Centres a frame in the visible area that holds the pointer, falling back to the first area, then
 * to the origin when there is no area.
 */
#include "screen-info.h"

namespace talvix {

QRect ScreenInfo::centredFrame(QSize size) const
{
    const QList<QRect> areas = visibleAreas();
    if (areas.isEmpty())
        return QRect(QPoint(0, 0), size);
    QRect area = areas.first();
    const QPoint cursor = cursorPosition();
    for (const QRect &candidate : areas) {
        if (candidate.contains(cursor)) {
            area = candidate;
            break;
        }
    }
    QRect frame(QPoint(0, 0), size);
    // Moves without resizing: 800x600 in an area of 1920x1080 at the origin lands at (560, 240). A
    // frame larger than the area sticks out of it.
    frame.moveCenter(area.center());
    return frame;
}

} // namespace talvix
