/*
 * Lists the available area of each of Qt's screens, the primary one first, and gives the pointer's
 * position as Qt reports it.
 */
#include "desktop-screen-info.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace talvix {

QList<QRect> DesktopScreenInfo::visibleAreas() const
{
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens()) {
        // The primary screen already heads the list; without this test it would appear twice.
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    }
    return areas;
}

QPoint DesktopScreenInfo::cursorPosition() const
{
    return QCursor::pos();
}

} // namespace talvix
