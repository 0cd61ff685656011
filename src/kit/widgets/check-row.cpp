/*
 * Paints a check box and its label from the button's own state: the checked flag picks the box's
 * fill, border and tick, and the label is cut to the width left.
 */
#include "check-row.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"
#include "widgets/text-width.h"

namespace talvix {

CheckRow::CheckRow(const QString &label, QWidget *parent) : PaintedButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(TextView::font(14));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CheckRow::sizeHint() const
{
    // The 28 is the 18-pixel box and a gap of 10, the same offset paintEvent draws the label at; a
    // change to one needs the other.
    return {28 + qCeil(textWidth(font(), text())), qMax(20, qCeil(QFontMetricsF(font()).height()))};
}

void CheckRow::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    const QRectF box(0, (height() - 18) / 2.0, 18, 18);
    // Checked, the transparent border makes paintBorderedBox draw the fill alone. Unchecked, the
    // fill is transparent and the border is stronger with the keyboard focus.
    paintBorderedBox(p, box, isChecked() ? AppColors::accent() : Qt::transparent,
                     isChecked() ? Qt::transparent : colors.text(hasFocus() ? 0.6 : 0.3), 4);
    if (isChecked())
        Icon::paint(p, box.adjusted(3, 3, -3, -3), QStringLiteral("check"), Qt::white);
    const QFontMetricsF metrics(font());
    p.setFont(font());
    p.setPen(colors.text(0.7));
    p.drawText(QPointF(28, (height() - metrics.height()) / 2 + metrics.ascent()),
               elidedToWidth(font(), text(), width() - 28));
}

} // namespace talvix
