/*
 * Shows a button as one line of accent text, underlined while hovered or focused. The size hint
 * asks for the whole label but the minimum only for an ellipsis, so a layout may squeeze the link
 * and paintEvent then cuts the label to the width it got.
 */
#include "text-link.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/text-view.h"
#include "widgets/text-width.h"

namespace talvix {

TextLink::TextLink(const QString &label, int pixelSize, QWidget *parent) : PaintedButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setFont(TextView::font(pixelSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Rounding up and adding a pixel keeps the label uncut at this width: 40.2 px asks for 42.
QSize TextLink::sizeHint() const
{
    return {qCeil(textWidth(font(), text())) + 1, qCeil(QFontMetricsF(font()).height())};
}

QSize TextLink::minimumSizeHint() const
{
    return {qCeil(textWidth(font(), QStringLiteral("…"))) + 1, sizeHint().height()};
}

void TextLink::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TextLink::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TextLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont shown = font();
    // The underline goes on a copy, so the font that the size hints measure stays as it was.
    shown.setUnderline(_hovered || hasFocus());
    p.setFont(shown);
    p.setPen(AppColors::accent());
    const QFontMetricsF metrics(shown);
    p.drawText(QPointF(0, (height() - metrics.height()) / 2 + metrics.ascent()),
               elidedToWidth(shown, text(), width()));
}

} // namespace talvix
