#include "text-width.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QThread>

#include "core/app-scoped.h"

namespace talvix {

namespace {
// Enough for every text of the screens open at once; past it, the widths are worked out anew.
constexpr qsizetype kMostWidths = 4096;

struct Widths
{
    QHash<QFont, QHash<QString, qreal>> byFont;
    qsizetype count = 0;
    QMetaObject::Connection fontsWatch;

    ~Widths() { QObject::disconnect(fontsWatch); }

    void clear()
    {
        byFont.clear();
        count = 0;
    }
};

// Its fonts go with the application, before Qt's font engines do.
Widths &widths()
{
    static AppScoped<Widths> remembered([] { return new Widths; });
    Widths &known = remembered.get();
    if (!known.fontsWatch) {
        // A font added or removed can change the face a family stands for, and so every width.
        known.fontsWatch = QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp,
                                            [] { widths().clear(); });
    }
    return known;
}
} // namespace

qreal textWidth(const QFont &font, const QString &text)
{
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return QFontMetricsF(font).horizontalAdvance(text);
    Widths &known = widths();
    if (known.count >= kMostWidths)
        known.clear();
    QHash<QString, qreal> &ofFont = known.byFont[font];
    const auto found = ofFont.constFind(text);
    if (found != ofFont.cend())
        return *found;
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    ofFont.insert(text, width);
    ++known.count;
    return width;
}

QString elidedToWidth(const QFont &font, const QString &text, qreal width)
{
    if (textWidth(font, text) <= width)
        return text;
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

} // namespace talvix
