/*
 * Keeps one light or dark look for the process, resolves it for a given widget and draws the
 * switch that flips it. A click on the switch only asks the controller for the opposite look; the
 * controller stores the mode and emits changed(), and the switch answers that signal by reading
 * its look again and starting its animations. AppColors::of() lets a look forced on an ancestor
 * win over the controller's mode, so painting code asks it rather than the controller.
 */
#include "theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "core/detach.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"

namespace talvix {

namespace {
const QString kThemeKey = QStringLiteral("theme_mode");
}

void loadAppFonts()
{
    for (const char *weight : {"Regular", "Medium", "SemiBold", "Bold"})
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/fonts/opentype/inter/Inter-%1.otf").arg(QLatin1String(weight)));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

ThemeController &ThemeController::instance()
{
    static ThemeController controller;
    return controller;
}

void ThemeController::setMode(ThemeMode mode)
{
    if (_mode == mode)
        return;
    // Stored before the signal, because slots such as the one calling ThemeToggle::sync() read the
    // mode back while it is being emitted.
    _mode = mode;
    emit changed();
}

QCoro::Task<> ThemeController::load()
{
    // Just the exact text "light" changes anything; a missing or different value leaves the
    // initial dark mode.
    if (Platform::preferences().getString(kThemeKey) == QLatin1String("light"))
        instance().setMode(ThemeMode::light);
    co_return;
}

QCoro::Task<> ThemeController::setDark(bool dark)
{
    // Listeners hear of the new look before it is written to the preferences. With no co_await in
    // the body, both steps run in one go.
    instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
    Platform::preferences().setValue(kThemeKey, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    co_return;
}

AppColors AppColors::of(const QWidget *view)
{
    // The walk starts at the view itself and the nearest widget with the property wins, even when
    // its value is false, which forces the light look. A null view skips the loop.
    for (const QWidget *w = view; w; w = w->parentWidget()) {
        const QVariant forced = w->property("talvixDark");
        if (forced.isValid())
            return AppColors(forced.toBool());
    }
    return AppColors(ThemeController::instance().isDark());
}

QColor AppColors::withOpacity(QColor colour, qreal opacity)
{
    // Scales the alpha already there instead of replacing it: a colour at 0.5 asked for 0.6 ends
    // at 0.3.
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
    // setColor() without a group writes all groups, so these Disabled entries must follow the
    // general ones or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, c.text(0.35));
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.text(0.35));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.text(0.35));
    return p;
}
} // namespace

QColor AppColors::blend(const QColor &from, const QColor &to, qreal t)
{
    auto mix = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

QPalette AppColors::darkTheme()
{
    return palette(AppColors(true), QColor(0xFFCF6679));
}

QPalette AppColors::lightTheme()
{
    return palette(AppColors(false), QColor(0xFFB00020));
}

ThemeToggle::ThemeToggle(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("themeToggle"));
    setFixedSize(64, 32);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    for (QVariantAnimation *a : {&_slide, &_turn}) {
        a->setDuration(350);
        a->setEasingCurve(QEasingCurve::OutCubic);
        connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    connect(this, &QAbstractButton::clicked, this, &ThemeToggle::toggle);
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] { sync(true); });
    sync(false);
}

void ThemeToggle::sync(bool animate)
{
    _dark = AppColors::of(this).isDark;
    setAccessibleName(_dark ? QStringLiteral("Switch to light mode") : QStringLiteral("Switch to dark mode"));
    setToolTip(accessibleName());
    const double target = _dark ? 0.0 : 1.0;
    _slide.stop();
    _turn.stop();
    if (animate) {
        // Starts from where the knob stands, so a flip in mid-slide turns back without a jump; the
        // opposite end serves when there is no value yet.
        _slide.setStartValue(_slide.currentValue().isValid() ? _slide.currentValue().toDouble()
                                                             : 1.0 - target);
        _slide.setEndValue(target);
        _slide.start();
        _turn.setStartValue(0.65);
        _turn.setEndValue(1.0);
        _turn.start();
    } else {
        // Equal start and end values hold knob and icon at rest while still giving paintEvent() a
        // current value to read.
        _slide.setStartValue(target);
        _slide.setEndValue(target);
        _turn.setStartValue(1.0);
        _turn.setEndValue(1.0);
        _slide.start();
        _turn.start();
    }
    update();
}

void ThemeToggle::toggle()
{
    detach(ThemeController::setDark(!AppColors::of(this).isDark));
}

void ThemeToggle::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    const double t = _slide.currentValue().toDouble();
    QPainter p(this);
    // A 20 px radius on a 32 px pill is clamped to a full half-circle end.
    paintBorderedBox(p, rect(), AppColors::blend(QColor(0xFF0D1117), QColor(0xFFE2E7F3), t),
                     colors.text(0.12), 15.5);

    // The knob keeps 3 px clear at both ends: x runs from 3 at t = 0 to 3 + 32 = 35 at t = 1,
    // where its right edge is at 61 of 64.
    const QRectF knob(3 + t * (width() - 6 - 26), 3, 26, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::accent());
    p.drawEllipse(knob);

    const double turn = _turn.currentValue().toDouble();
    p.save();
    p.translate(knob.center());
    p.rotate(360.0 * turn);
    // The turn starts at 0.65, which is 234° and invisible; 0.825 gives 297° at half opacity, and
    // 1 ends upright and opaque.
    p.setOpacity((turn - 0.65) / 0.35);
    Icon::paint(p, QRectF(-8, -8, 16, 16), _dark ? QStringLiteral("dark_mode") : QStringLiteral("light_mode"),
                Qt::white);
    p.restore();
}

void ThemeToggle::keyPressEvent(QKeyEvent *event)
{
    // The button itself answers the space bar; Return and Enter act the same here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        click();
    else
        QAbstractButton::keyPressEvent(event);
}

} // namespace talvix
