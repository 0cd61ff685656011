/*
 * Keeps a direction and a text, fixes its width to them in setChange, and paints from the two
 * fields, the direction choosing both colour and arrow.
 */
#include "change-pill.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
QFont pillFont()
{
    return TextView::font(12, QFont::DemiBold);
}
} // namespace

ChangePill::ChangePill(QWidget *parent) : QWidget(parent)
{
    setAccessibleRole(this, QAccessible::StaticText);
    setFixedHeight(24);
}

void ChangePill::setChange(bool up, const QString &text)
{
    _up = up;
    _text = text;
    // The direction is otherwise only painted, so the name carries it as a word.
    setAccessibleName((up ? QStringLiteral("Up ") : QStringLiteral("Down ")) + text);
    // The 36 is 26 before the text (8, the 16-pixel arrow, 2) and 10 after it: text 40 wide makes
    // a pill of 76.
    setFixedWidth(qCeil(QFontMetricsF(pillFont()).horizontalAdvance(text)) + 36);
    update();
}

void ChangePill::paintEvent(QPaintEvent *)
{
    const QColor colour = _up ? AppColors::gain() : AppColors::loss();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(colour, 0.12));
    // Radius 12 is half the fixed height, so the ends are half circles.
    drawRoundedRectInBands(p, QRectF(rect()), 12);
    Icon::paint(p, QRectF(8, 4, 16, 16),
                _up ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), colour);
    p.setFont(pillFont());
    p.setPen(colour);
    p.drawText(QRectF(26, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

} // namespace talvix
