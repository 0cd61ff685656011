#include "app-fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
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

void loadAppFonts()
{
    // The font package's copy is in fontconfig's cache already; registering the embedded one as well would
    // read every face again at each start, for the same letters.
    if (!systemHasInter()) {
        for (const char *weight : {"Regular", "Medium", "SemiBold", "Bold"})
            QFontDatabase::addApplicationFont(
                QStringLiteral(":/fonts/opentype/inter/Inter-%1.otf").arg(QLatin1String(weight)));
    }
    // Before any text is laid out: adding a font drops every font Qt has loaded until then, and the sign-in
    // screen's first frame would load them all again.
    Icon::fontFamily();
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

} // namespace talvix
