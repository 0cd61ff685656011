/*
 * Draws a round button around one icon, with the disc and the icon colour worked out at each paint
 * from hover, focus and enabled state. The setters and the hover events only store a value and ask
 * for a repaint. The size is fixed once, in the constructor, from the icon size.
 */
#include "icon-button.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/icon.h"

namespace talvix {

IconButton::IconButton(const QString &iconName, int iconSize, const QString &tooltip, QWidget *parent)
    : PaintedButton(parent), _iconName(iconName), _iconSize(iconSize)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not focus it, so a click leaves the caret in the
    // field being typed in.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    // Reads the height fixed just above: an 18 px icon gives a 30 px button and a radius of 15.
    setFocusRingRadius(height() / 2.0);
    setTooltipText(tooltip);
}

void IconButton::setIconName(const QString &iconName)
{
    _iconName = iconName;
    update();
}

void IconButton::setTooltipText(const QString &tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void IconButton::setColourRole(std::function<QColor(const AppColors &)> colour)
{
    _colour = std::move(colour);
    update();
}

QSize IconButton::sizeHint() const
{
    return {_iconSize + 12, _iconSize + 12};
}

void IconButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if ((_hovered || hasFocus()) && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colors.text(0.06));
        p.drawEllipse(QRectF(rect()));
    }
    // A set colour role replaces both strengths, so hovering then changes only the disc behind the
    // icon.
    QColor colour = _colour ? _colour(colors) : colors.text(_hovered ? 0.8 : 0.5);
    if (!isEnabled())
        colour = AppColors::withOpacity(colour, 0.4);
    const QRectF box((width() - _iconSize) / 2.0, (height() - _iconSize) / 2.0, _iconSize, _iconSize);
    Icon::paint(p, box, _iconName, colour);
}

} // namespace talvix
