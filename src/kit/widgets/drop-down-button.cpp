/*
 * Paints a button from its text, icon name and hover state, and opens a menu when clicked. The
 * click leads to openMenu(), which gives the stored choices to ChoiceMenu and sends the menu's
 * chosen signal on as the button's own. A choice does not change the label here: whoever listens
 * to the signal has to call setLabel().
 */
#include "drop-down-button.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kIcon = 18;
constexpr int kArrow = 20;
constexpr int kHeight = 36;

QFont labelFont()
{
    return TextView::font(13, QFont::Medium);
}
} // namespace

DropDownButton::DropDownButton(const QString &icon, QWidget *parent) : PaintedButton(parent), _icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleRole(this, QAccessible::ButtonMenu);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &DropDownButton::openMenu);
}

void DropDownButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    // The text's width is part of sizeHint(), so the layout has to ask for it again.
    updateGeometry();
    update();
}

void DropDownButton::setIconName(const QString &icon)
{
    _icon = icon;
    update();
}

void DropDownButton::setChoices(QList<Choice> choices)
{
    _choices = std::move(choices);
}

void DropDownButton::openMenu()
{
    // The QPointer becomes null by itself when the menu is deleted, so a click opens a new menu
    // only once the earlier one is gone.
    if (_menu)
        return;
    _menu = ChoiceMenu::open(this, _choices);
    connect(_menu, &ChoiceMenu::chosen, this, &DropDownButton::chosen);
}

QSize DropDownButton::sizeHint() const
{
    const int iconRoom = _icon.isEmpty() ? 0 : kIcon + 8;
    // The 28 covers the 12 before the content, the 4 between text and arrow and the 8 after the
    // arrow, with 4 to spare. A text 50 wide with an icon gives 50 + 26 + 20 + 28 = 124.
    return {qCeil(QFontMetricsF(labelFont()).horizontalAdvance(text())) + iconRoom + kArrow + 28, kHeight};
}

QSize DropDownButton::minimumSizeHint() const
{
    // Enough for a shortened label: 80 without an icon leaves 80 - 12 - 4 - 28 = 36 for the text,
    // which paintEvent() cuts to fit.
    return {(_icon.isEmpty() ? 0 : kIcon + 8) + kArrow + 60, kHeight};
}

void DropDownButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DropDownButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DropDownButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus lights the button the same way as the pointer does.
    const bool lit = _hovered || hasFocus();
    paintBorderedBox(p, rect(), colors.text(lit ? 0.07 : 0.04),
                     lit ? AppColors::withOpacity(AppColors::accent(), 0.5) : colors.text(0.1), 10);
    qreal x = 12;
    if (!_icon.isEmpty()) {
        Icon::paint(p, QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon), _icon, AppColors::accent());
        x += kIcon + 8;
    }
    const QRectF arrow(width() - 8 - kArrow, (height() - kArrow) / 2.0, kArrow, kArrow);
    const QFont font = labelFont();
    // Cut to the same width as the rectangle it is drawn in below, so the text never runs under
    // the arrow.
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, arrow.left() - 4 - x);
    p.setFont(font);
    p.setPen(colors.text(0.85));
    p.drawText(QRectF(x, 0, arrow.left() - 4 - x, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    Icon::paint(p, arrow, QStringLiteral("arrow_drop_down"), colors.text(0.5));
}

} // namespace talvix
