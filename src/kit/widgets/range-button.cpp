/*
 * A checkable button that paints its own chip: accent when chosen, a faint fill under the mouse or
 * with focus, otherwise just the label. The checked state alone decides fill, weight and text
 * colour.
 */
#include "range-button.h"

#include <QPainter>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/text-view.h"

namespace talvix {

RangeButton::RangeButton(const QString &key, const QString &label, const QString &period, QWidget *parent)
    : PaintedButton(parent), _key(key)
{
    setText(label);
    setAccessibleName(label);
    setAccessibleDescription(period);
    setObjectName(QStringLiteral("range-") + key);
    setCheckable(true);
    setAccessibleRole(this, QAccessible::RadioButton);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key and not by a click, so clicking leaves no focus fill behind.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(40, 28);
    setFocusRingRadius(8);
}

void RangeButton::nextCheckState()
{
    // Takes the place of the toggle a checkable button does by default, which would let a second
    // click uncheck it.
    stepChoice();
}

void RangeButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::accent());
        drawRoundedRectInBands(p, QRectF(rect()), 8);
    } else if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colors.text(0.06));
        drawRoundedRectInBands(p, QRectF(rect()), 8);
    }
    p.setFont(TextView::font(12, isChecked() ? QFont::DemiBold : QFont::Normal));
    p.setPen(isChecked() ? QColor(Qt::white) : colors.text(0.4));
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace talvix
