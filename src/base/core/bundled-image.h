#pragma once

#include <QImage>
#include <QString>

namespace talvix {

// A PNG image the program carries in its resources (":/assets/talvix.png"), read by Qt's own PNG reader:
// reading an image without naming its format loads every image format plugin (and their libraries) to
// probe it, which start-up does not need.
QImage bundledPng(const QString &path);

} // namespace talvix
