/*
 * Decodes one named PNG, giving a null image when reading fails.
 */
#include "bundled-image.h"

#include <QImageReader>

namespace talvix {

QImage bundledPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace talvix
