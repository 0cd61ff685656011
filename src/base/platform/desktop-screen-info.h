#pragma once

#include "platform/screen-info.h"

namespace talvix {

// Screens as Qt reports them.
class DesktopScreenInfo : public ScreenInfo
{
public:
    QList<QRect> visibleAreas() const override;
    QPoint cursorPosition() const override;
};

} // namespace talvix
