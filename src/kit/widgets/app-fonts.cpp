#include "app-fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QSet>

#include "widgets/icon.h"

namespace talvix {

namespace {
// Whether the system's fonts hold Inter in every weight the app uses.
bool systemHasInter()
{
    QSet<int> weights;
    for (const QString &style : QFontDatabase::styles(QStringLiteral("Inter")))
        weights << QFontDatabase::weight(QStringLiteral("Inter"), style);
    // The faces embedded below.
    return weights.contains(QSet<int>{QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold});
}
} // namespace

int addBundledFont(const QString &path)
{
    // Qt reads a font added by its resource path whole to register it, and again whole when it first draws
    // with it (the icon font's second reading came within the sign-in screen's first paint). Data that stays
    // in place is read by neither.
    const QResource resource(path);
    if (!resource.isValid())
        return -1;
    const QByteArray data =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
            : resource.uncompressedData();
    return QFontDatabase::addApplicationFontFromData(data);
}

void loadAppFonts()
{
    // The font package's copy is in fontconfig's cache already; registering the embedded one as well would
    // read every face again at each start, for the same letters.
    if (!systemHasInter()) {
        for (const char *weight : {"Regular", "Medium", "SemiBold", "Bold"})
            addBundledFont(QStringLiteral(":/fonts/opentype/inter/Inter-%1.otf").arg(QLatin1String(weight)));
    }
    // Before any text is laid out: adding a font drops every font Qt has loaded until then, and the sign-in
    // screen's first frame would load them all again.
    Icon::fontFamily();
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

} // namespace talvix
