#include "outline-button.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/button-label.h"
#include "widgets/text-view.h"

namespace talvix {

OutlineButton::OutlineButton(const QString &label, const QString &leadingIcon, QWidget *parent)
    : QAbstractButton(parent), _leadingIcon(leadingIcon)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
}

QSize OutlineButton::sizeHint() const
{
    return {200, 48};
}

void OutlineButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), isDown() || hasFocus() ? colors.text(0.06) : Qt::transparent,
                     colors.text(0.15), 12);
    paintButtonLabel(p, QRectF(rect()).adjusted(16, 0, -16, 0), text(), TextView::font(14, QFont::Medium),
                     colors.text(0.85), _leadingIcon, 18, true);
}

} // namespace talvix
