#include "check-row.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"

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
    const QFontMetricsF metrics(font());
    return {28 + qCeil(metrics.horizontalAdvance(text())), qMax(20, qCeil(metrics.height()))};
}

void CheckRow::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    const QRectF box(0, (height() - 18) / 2.0, 18, 18);
    paintBorderedBox(p, box, isChecked() ? AppColors::accent() : Qt::transparent,
                     isChecked() ? Qt::transparent : colors.text(hasFocus() ? 0.6 : 0.3), 4);
    if (isChecked())
        Icon::paint(p, box.adjusted(3, 3, -3, -3), QStringLiteral("check"), Qt::white);
    const QFontMetricsF metrics(font());
    p.setFont(font());
    p.setPen(colors.text(0.7));
    p.drawText(QPointF(28, (height() - metrics.height()) / 2 + metrics.ascent()),
               metrics.elidedText(text(), Qt::ElideRight, width() - 28));
}

} // namespace talvix
