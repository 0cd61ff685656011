/*
 * Keeps two values apart: the checked state, which is what the owner holds, and the animated
 * position from 0 to 1, which is what gets painted. Clicks and outside toggles end in `switched`
 * with the wanted state; the owner answers with setOn, which changes the held state and starts the
 * slide. `_applying` marks the class's own setChecked calls, so that their toggled signals are not
 * taken for requests.
 */
#include "switch-button.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/progress-ring.h"

namespace talvix {

SwitchButton::SwitchButton(const QString &accessibleName, QWidget *parent) : PaintedButton(parent)
{
    setAccessibleName(accessibleName);
    setCheckable(true);
    setFixedSize(sizeHint());
    setFocusRingRadius(height() / 2.0);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _slide.setDuration(180);
    _slide.setEasingCurve(QEasingCurve::OutCubic);
    _slide.setStartValue(0.0);
    _slide.setEndValue(0.0);
    connect(&_slide, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // nextCheckState does nothing, so isChecked() is still the held state here and its opposite is
    // the wanted one.
    connect(this, &QAbstractButton::clicked, this, [this] { emit switched(!isChecked()); });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (_applying)
            return;
        // Toggled from outside (an assistive tool): ask for that state and keep showing the held one.
        _applying = true;
        // Put back before the signal goes out: an owner that calls setOn(checked) from its slot
        // would otherwise meet an equal state and return without moving the knob.
        setChecked(!checked);
        _applying = false;
        emit switched(checked);
    });
}

void SwitchButton::setOn(bool on)
{
    if (on == isChecked())
        return;
    _applying = true;
    setChecked(on);
    _applying = false;
    _slide.stop();
    // Starts from where the knob is, so turning back at 0.6 slides from 0.6 to 0 without a jump.
    _slide.setStartValue(_slide.currentValue().isValid() ? _slide.currentValue().toDouble() : 0.0);
    _slide.setEndValue(on ? 1.0 : 0.0);
    if (isVisible())
        _slide.start();
    else
        _slide.setCurrentTime(_slide.duration()); // no motion where nobody sees it
    update();
}

void SwitchButton::setBusy(bool busy)
{
    if (busy == (_spinner != nullptr))
        return;
    if (busy) {
        _spinner = new ProgressRing(18, 2, this);
        _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
        _spinner->show();
    } else {
        delete _spinner;
        _spinner = nullptr;
    }
    update();
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    const double t = _slide.currentValue().toDouble();
    QPainter p(this);
    if (hasFocus()) {
        p.setPen(QPen(AppColors::withOpacity(AppColors::accent(), 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        drawRoundedRectInBands(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0);
    }
    if (_spinner)
        return;
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintBorderedBox(p, track, AppColors::blend(colors.text(0.18), AppColors::accent(), t), Qt::transparent,
                     track.height() / 2);
    const qreal knob = track.height() - 6;
    // In the 44 by 24 switch the track is 42 by 22 and the knob 16, so left runs from 4 to 24, 3
    // inside either end.
    const qreal left = track.left() + 3 + t * (track.width() - 6 - knob);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(left, track.top() + 3, knob, knob));
}

} // namespace talvix
