/*
 * Renders a widget to a PNG file, running pending events first so that changes already queued show
 * in the picture.
 */
#include "shots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace talvix::testing {

void saveShot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TALVIX_TEST_SHOTS");
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace talvix::testing
