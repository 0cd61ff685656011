/*
 * Paints a fixed label between two lines one pixel thick, without child widgets. The constructor
 * sets the font that both the size hint and the painting measure with, and gives the widget a role
 * and name because painted text alone tells a screen reader nothing.
 */
#include "or-divider.h"

#include <QPainter>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/text-view.h"
#include "widgets/text-width.h"

namespace talvix {

namespace {
const QString kLabel = QStringLiteral("or continue with");
}

OrDivider::OrDivider(QWidget *parent) : QWidget(parent)
{
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(kLabel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(TextView::font(13));
}

QSize OrDivider::sizeHint() const
{
    return {200, qCeil(QFontMetricsF(font()).height())};
}

void OrDivider::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    const QFontMetricsF metrics(font());
    const qreal labelWidth = textWidth(font(), kLabel);
    // The 28 is a gap of 14 on each side of the label. With a width of 300 and a label 112 wide,
    // each line is 80 long and the label starts at 94. The clamp keeps the lines from going
    // negative in a narrow widget.
    const qreal lineWidth = qMax<qreal>(0, (width() - labelWidth - 28) / 2);
    const qreal middle = height() / 2.0;
    QPainter p(this);
    p.fillRect(QRectF(0, middle - 0.5, lineWidth, 1), colors.text(0.1));
    p.fillRect(QRectF(width() - lineWidth, middle - 0.5, lineWidth, 1), colors.text(0.1));
    p.setFont(font());
    p.setPen(colors.text(0.35));
    // The point is the text's baseline, so the ascent is added to the top of the centred line.
    p.drawText(QPointF(lineWidth + 14, (height() - metrics.height()) / 2 + metrics.ascent()), kLabel);
}

} // namespace talvix
