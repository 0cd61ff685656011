#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace talvix {

// The displays' visible areas and the mouse pointer, for placing the window.
class ScreenInfo
{
public:
    virtual ~ScreenInfo() = default;
    // Visible areas, the primary display first.
    virtual QList<QRect> visibleAreas() const = 0;
    virtual QPoint cursorPosition() const = 0;

    // A frame of `size` centred in the visible area under the pointer, else in the primary one.
    QRect centredFrame(QSize size) const;
};

} // namespace talvix
