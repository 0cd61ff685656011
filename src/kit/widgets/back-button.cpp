/*
 * Draws a fixed-size "Back" button with an arrow, brighter under the mouse or with keyboard focus.
 */
#include "back-button.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/button-label.h"
#include "widgets/text-view.h"

namespace talvix {

BackButton::BackButton(QWidget *parent) : PaintedButton(parent)
{
    setText(QStringLiteral("Back"));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    const QFontMetricsF metrics(TextView::font(14));
    // Measured with the font paintEvent() draws with: a text 30.4 px wide gives 57 + 2 = 59 px.
    setFixedSize(qCeil(18 + 8 + metrics.horizontalAdvance(text())) + 2, 28);
}

void BackButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal opacity = underMouse() || hasFocus() ? 0.9 : 0.7;
    paintButtonLabel(p, rect(), text(), TextView::font(14), AppColors::of(this).text(opacity),
                     QStringLiteral("arrow_back"), 18, true);
}

} // namespace talvix
