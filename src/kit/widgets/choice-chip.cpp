/*
 * Paints a checkable button in one of two looks. The checked flag chooses between them, while
 * hover and focus strengthen only the unchecked one. Hover is kept in a field that the enter and
 * leave events set before asking for a repaint.
 */
#include "choice-chip.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
const QColor kLightAccent(0xFF9B94FF);
} // namespace

ChoiceChip::ChoiceChip(const QString &label, QWidget *parent) : PaintedButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setAccessibleRole(this, QAccessible::RadioButton);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the chip, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setFocusRingRadius(10);
    setFixedHeight(36);
}

QSize ChoiceChip::sizeHint() const
{
    const QFontMetricsF metrics(TextView::font(13, QFont::DemiBold));
    // Measured in the semi-bold of the checked look whatever the state, so that checking a chip
    // does not change the width it asks for. Text 50 wide asks for 78.
    return {qCeil(metrics.horizontalAdvance(text())) + 28, 36};
}

void ChoiceChip::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChoiceChip::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Qt calls this on a click in place of its plain toggle, which would uncheck a checked chip.
void ChoiceChip::nextCheckState()
{
    stepChoice();
}

void ChoiceChip::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    const bool lit = _hovered || hasFocus();
    QPainter p(this);
    if (isChecked())
        paintBorderedBox(p, rect(), AppColors::withOpacity(AppColors::accent(), 0.18), AppColors::accent(),
                         10);
    else
        paintBorderedBox(p, rect(), colors.text(lit ? 0.07 : 0.03), colors.text(lit ? 0.2 : 0.1), 10);
    // The light accent reads on the dark tint; on white the accent itself does.
    const QColor ink = isChecked() ? (colors.isDark ? kLightAccent : AppColors::accent()) : colors.text(0.7);
    const QFont font = TextView::font(13, isChecked() ? QFont::DemiBold : QFont::Medium);
    p.setFont(font);
    p.setPen(ink);
    // The cut width of width() - 16 matches the 8-pixel insets of the rectangle.
    p.drawText(QRectF(rect()).adjusted(8, 0, -8, 0), Qt::AlignCenter,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, width() - 16));
}

} // namespace talvix
