#include "app-fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace talvix {

void loadAppFonts()
{
    for (const char *weight : {"Regular", "Medium", "SemiBold", "Bold"})
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/fonts/opentype/inter/Inter-%1.otf").arg(QLatin1String(weight)));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

} // namespace talvix
