/*
 * Paints a pill-shaped choice button by hand and hands each click to stepChoice() in place of the
 * usual toggle.
 */
#include "filter-chip.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/text-view.h"

namespace talvix {

FilterChip::FilterChip(const QString &label, QWidget *parent) : PaintedButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setAccessibleRole(this, QAccessible::RadioButton);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Half the fixed height of 34, the same radius as the painted box, so the focus ring follows
    // its round ends.
    setFocusRingRadius(17);
    setFixedHeight(34);
}

QSize FilterChip::sizeHint() const
{
    // Measured in bold, the weight of the checked state, so choosing a chip doesn't change its
    // width and shift the row; the 32 leaves 16 pixels at each side of the text.
    return {qCeil(QFontMetricsF(TextView::font(13, QFont::Bold)).horizontalAdvance(text())) + 32, 34};
}

void FilterChip::nextCheckState()
{
    stepChoice();
}

void FilterChip::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    const bool lit = underMouse() || hasFocus();
    if (isChecked())
        paintBorderedBox(p, rect(), AppColors::accent(), Qt::transparent, 17);
    else
        paintBorderedBox(p, rect(), lit ? colors.text(0.05) : QColor(Qt::transparent),
                         colors.text(lit ? 0.3 : 0.15), 17);
    p.setFont(TextView::font(13, isChecked() ? QFont::Bold : QFont::Medium));
    p.setPen(isChecked() ? QColor(Qt::white) : colors.text(0.6));
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace talvix
