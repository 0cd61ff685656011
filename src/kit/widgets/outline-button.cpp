/*
 * Draws the whole button by hand from its current state: box first, then icon and label on top. An
 * optional tint, read at each paint, replaces the theme's colours for the outline and label and
 * makes the type heavier.
 */
#include "outline-button.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/button-label.h"
#include "widgets/text-view.h"

namespace talvix {

OutlineButton::OutlineButton(const QString &label, const QString &leadingIcon, QWidget *parent)
    : PaintedButton(parent), _leadingIcon(leadingIcon)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sets the minimum and maximum height together; sizeHint reads the maximum back, so the height
    // is stated only here.
    setFixedHeight(48);
}

void OutlineButton::setTint(const QColor &colour)
{
    _tint = colour;
    update();
}

QSize OutlineButton::sizeHint() const
{
    return {200, maximumHeight()}; // the fixed height
}

void OutlineButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    // Focus shares the pressed fill, so keyboard users can see where they are.
    const QColor fill = isDown() || hasFocus() ? colors.text(0.06) : QColor(Qt::transparent);
    const QColor border = _tint ? AppColors::withOpacity(*_tint, 0.4) : colors.text(0.15);
    paintBorderedBox(p, rect(), fill, border, 12);
    // The label keeps 16 clear at each side: 168 remain of a width of 200.
    paintButtonLabel(p, QRectF(rect()).adjusted(16, 0, -16, 0), text(),
                     TextView::font(14, _tint ? QFont::DemiBold : QFont::Medium),
                     _tint.value_or(colors.text(0.85)), _leadingIcon, 18, true);
}

} // namespace talvix
