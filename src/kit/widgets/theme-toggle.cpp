/*
 * Draws a pill with a sliding knob and asks ThemeController for the other look when clicked. The
 * click itself moves nothing: the controller's `changed` signal runs sync, which reads the look in
 * force, renames the button and starts both animations. paintEvent then draws from their current
 * values, and each new value asks for a repaint.
 */
#include "theme-toggle.h"

#include <QPainter>

#include "core/detach.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"

namespace talvix {

ThemeToggle::ThemeToggle(QWidget *parent) : PaintedButton(parent)
{
    setObjectName(QStringLiteral("themeToggle"));
    setFixedSize(64, 32);
    setFocusRingRadius(16);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    for (QVariantAnimation *a : {&_slide, &_turn}) {
        a->setDuration(350);
        a->setEasingCurve(QEasingCurve::OutCubic);
        connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    connect(this, &QAbstractButton::clicked, this, &ThemeToggle::switchLook);
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] { sync(true); });
    sync(false);
}

void ThemeToggle::sync(bool animate)
{
    // The old look is compared before it is overwritten, so an unchanged one is not announced.
    const bool changed = _dark != AppColors::of(this).isDark;
    _dark = AppColors::of(this).isDark;
    setAccessibleName(_dark ? QStringLiteral("Switch to light mode") : QStringLiteral("Switch to dark mode"));
    setToolTip(accessibleName());
    // A screen reader says nothing of a button renamed under the keyboard: the look it switched to is said.
    if (changed && hasFocus())
        AccessibleAlerts::say(this, _dark ? QStringLiteral("Dark mode on") : QStringLiteral("Light mode on"));
    const double target = _dark ? 0.0 : 1.0;
    _slide.stop();
    _turn.stop();
    if (animate) {
        // The slide starts from where the knob stands, so a switch back at 0.4 runs from 0.4 to 0
        // without a jump.
        _slide.setStartValue(_slide.currentValue().isValid() ? _slide.currentValue().toDouble()
                                                             : 1.0 - target);
        _slide.setEndValue(target);
        _slide.start();
        _turn.setStartValue(0.65);
        _turn.setEndValue(1.0);
        _turn.start();
    } else {
        // With equal start and end values the animations stand at their target from the first
        // moment.
        _slide.setStartValue(target);
        _slide.setEndValue(target);
        _turn.setStartValue(1.0);
        _turn.setEndValue(1.0);
        _slide.start();
        _turn.start();
    }
    update();
}

QColor ThemeToggle::fillAt(double t)
{
    return AppColors::blend(QColor(0xFF0D1117), QColor(0xFFE2E7F3), t);
}

// Both ends name their mode instead of asking for the look in force, which has already changed
// when the slide starts.
QColor ThemeToggle::borderAt(double t)
{
    return AppColors::blend(AppColors::forMode(true).text(0.12), AppColors::forMode(false).text(0.12), t);
}

void ThemeToggle::switchLook()
{
    detach(ThemeController::setDark(!AppColors::of(this).isDark));
}

void ThemeToggle::paintEvent(QPaintEvent *)
{
    const double t = _slide.currentValue().toDouble();
    QPainter p(this);
    // A 20 px radius on a 32 px pill is clamped to a full half-circle end.
    paintBorderedBox(p, rect(), fillAt(t), borderAt(t), 15.5);

    // The knob's left edge runs from 3 to 3 + (64 - 6 - 26) = 35, leaving 3 px free at either end.
    const QRectF knob(3 + t * (width() - 6 - 26), 3, 26, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::accent());
    p.drawEllipse(knob);

    const double turn = _turn.currentValue().toDouble();
    p.save();
    p.translate(knob.center());
    p.rotate(360.0 * turn);
    // At 0.65 the icon is turned by 234 degrees and invisible, at 0.825 by 297 and half visible,
    // at 1 upright and opaque. The swap to the new look's icon is thus hidden, as the turn starts
    // at zero opacity.
    p.setOpacity((turn - 0.65) / 0.35);
    Icon::paint(p, QRectF(-8, -8, 16, 16), _dark ? QStringLiteral("dark_mode") : QStringLiteral("light_mode"),
                Qt::white);
    p.restore();
}

} // namespace talvix
