/*
 * Finds the look in force for a widget and derives colours and palettes from it. of() lets the
 * nearest forced look win and otherwise asks ThemeController; darkTheme() and lightTheme() feed a
 * fixed look through one shared palette builder. The remaining functions compute colours without
 * regard to the look.
 */
#include "app-colors.h"

#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

#include "services/shell/theme-controller.h"

namespace talvix {

AppColors AppColors::of(const QWidget *view)
{
    // The search starts at the view itself; a null view goes straight to the app's look.
    for (const QWidget *w = view; w; w = w->parentWidget()) {
        const QVariant forced = w->property("talvixDark");
        if (forced.isValid())
            return AppColors(forced.toBool());
    }
    return AppColors(ThemeController::instance().isDark());
}

QColor AppColors::withOpacity(QColor colour, qreal opacity)
{
    // Scales the alpha the colour already has: 0.5 at opacity 0.4 becomes 0.2.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

namespace {
QPalette palette(const AppColors &c, QColor error)
{
    QPalette p;
    p.setColor(QPalette::Window, c.background());
    p.setColor(QPalette::WindowText, c.text());
    p.setColor(QPalette::Base, c.surface());
    p.setColor(QPalette::AlternateBase, c.background());
    p.setColor(QPalette::Text, c.text());
    p.setColor(QPalette::PlaceholderText, c.text(0.35));
    p.setColor(QPalette::Button, c.surface());
    p.setColor(QPalette::ButtonText, c.text());
    p.setColor(QPalette::Highlight, AppColors::accent());
    p.setColor(QPalette::HighlightedText, c.isDark ? Qt::black : Qt::white);
    p.setColor(QPalette::ToolTipBase, c.surface());
    p.setColor(QPalette::ToolTipText, c.text());
    p.setColor(QPalette::Link, AppColors::accent());
    p.setColor(QPalette::BrightText, error);
    // setColor() without a group sets all groups, so the disabled shades have to come after the
    // general ones.
    p.setColor(QPalette::Disabled, QPalette::Text, c.text(0.35));
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.text(0.35));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.text(0.35));
    return p;
}
} // namespace

QColor AppColors::blend(const QColor &from, const QColor &to, qreal t)
{
    // t is not clamped here; 0.2 towards 0.6 at t = 0.25 gives 0.3.
    auto mix = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

std::optional<QColor> AppColors::fromHex(const QString &text)
{
    static const QRegularExpression sixDigits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{6}")));
    // "#" goes before trimming, so blanks between it and the digits are trimmed too.
    const QString hex = QString(text).remove(QLatin1Char('#')).trimmed();
    if (!sixDigits.match(hex).hasMatch())
        return std::nullopt;
    // The match guarantees the number parses; "F7931A" becomes 0xFFF7931A, the top byte making it
    // opaque.
    return QColor::fromRgb(QRgb(0xFF000000 | hex.toUInt(nullptr, 16)));
}

QPalette AppColors::darkTheme()
{
    return palette(AppColors(true), QColor(0xFFCF6679));
}

QPalette AppColors::lightTheme()
{
    return palette(AppColors(false), QColor(0xFFB00020));
}

} // namespace talvix
