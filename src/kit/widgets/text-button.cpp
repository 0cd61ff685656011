#include "text-button.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/button-label.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kIconSize = 18;
constexpr int kSidePadding = 14;
} // namespace

TextButton::TextButton(const QString &label, ColourRole colour, const QString &leadingIcon,
                       QFont::Weight weight, QWidget *parent)
    : QAbstractButton(parent), _colour(std::move(colour)), _leadingIcon(leadingIcon)
{
    setText(label);
    setAccessibleName(label);
    setFont(TextView::font(14, weight));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // repainted as the pointer comes and goes
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const
{
    const qreal label = QFontMetricsF(font()).horizontalAdvance(text());
    const qreal icon = _leadingIcon.isEmpty() ? 0 : kIconSize + 8;
    return {qCeil(label + icon) + 2 * kSidePadding + 1, 38};
}

void TextButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QColor colour = _colour(colors);
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() * 0.5);
    QPainter p(this);
    if ((underMouse() || hasFocus() || isDown()) && isEnabled())
        paintBorderedBox(p, rect(), AppColors::withOpacity(colour, 0.08), Qt::transparent, 10);
    paintButtonLabel(p, QRectF(rect()).adjusted(kSidePadding, 0, -kSidePadding, 0), text(), font(), colour,
                     _leadingIcon, kIconSize, true);
}

} // namespace talvix
