/*
 * Paints a label, with an optional icon before it, in one of four styles and keeps the button
 * sized to that content. layOut works out the geometry for both paintEvent and placeSpinner, so
 * the spinner, a child widget, lands exactly where the icon would be drawn. Changes of label or
 * text size go through updateGeometry, while hover and colour changes only repaint.
 */
#include "text-button.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/progress-ring.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kGap = 6;
constexpr int kSpinner = 14;
} // namespace

TextButton::TextButton(const QString &label, const QString &icon, Style style, QWidget *parent)
    : PaintedButton(parent), _icon(icon), _style(style), _colour(AppColors::accent()),
      _spinner(new ProgressRing(kSpinner, 2, this))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _spinner->hide();
}

// A role wins over a colour given to setColour, in whichever order they are set; an empty role
// brings that colour back. It is asked at each paint, so it follows the look.
void TextButton::setColourRole(ColourRole colour)
{
    _colourRole = std::move(colour);
    update();
}

void TextButton::setColour(const QColor &colour)
{
    _colour = colour;
    update();
}

void TextButton::setPixelSize(int pixelSize)
{
    _pixelSize = pixelSize;
    updateGeometry();
    update();
}

void TextButton::setBusy(bool busy, const QString &busyLabel)
{
    // Both fields are set first because shownLabel, sizeHint and layOut read them. The enabled
    // state follows `busy` alone, so ending the busy state enables the button.
    _busy = busy;
    _busyLabel = busyLabel;
    setEnabled(!busy);
    _spinner->setColor(ink());
    _spinner->setVisible(busy);
    setAccessibleName(shownLabel());
    updateGeometry();
    // A resize event comes only if the size really changes, so the spinner is also placed here.
    placeSpinner();
    update();
}

QString TextButton::shownLabel() const
{
    return _busy && !_busyLabel.isEmpty() ? _busyLabel : text();
}

QColor TextButton::base() const
{
    return _colourRole ? _colourRole(AppColors::of(this)) : _colour;
}

QColor TextButton::ink() const
{
    switch (_style) {
    case Style::filled:
        return Qt::white;
    case Style::neutral:
        return AppColors::of(this).text(0.8);
    case Style::plain:
    case Style::tinted:
        break;
    }
    return base();
}

// A 60 px label at the default 14 px with an icon needs 60 + 18 + 6 = 84 px, so 116 px wide in a
// box and 92 px plain. A busy button reserves the icon's room even when it has no icon, for the
// spinner.
QSize TextButton::sizeHint() const
{
    const QFontMetricsF metrics(TextView::font(_pixelSize, QFont::DemiBold));
    const bool showsIcon = _busy || !_icon.isEmpty();
    const qreal content = metrics.horizontalAdvance(shownLabel()) + (showsIcon ? _pixelSize + 4 + kGap : 0);
    const int padding = _style == Style::plain ? 4 : 16;
    return {qCeil(content) + 2 * padding,
            qMax(_style == Style::plain ? 32 : 38, qCeil(metrics.height()) + 12)};
}

QSize TextButton::minimumSizeHint() const
{
    return sizeHint();
}

void TextButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void TextButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TextButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TextButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus lights the button just as hovering does; a disabled one is not lit.
    const bool lit = (_hovered || hasFocus()) && isEnabled();
    const QRectF box(rect());
    switch (_style) {
    case Style::filled:
        paintBorderedBox(
            p, box, isEnabled() ? (lit ? base().lighter(110) : base()) : AppColors::withOpacity(base(), 0.6),
            Qt::transparent, 10);
        break;
    case Style::tinted:
        paintBorderedBox(p, box, AppColors::withOpacity(base(), lit ? 0.2 : 0.12),
                         AppColors::withOpacity(base(), 0.3), 10);
        break;
    case Style::neutral:
        paintBorderedBox(p, box, colors.text(lit ? 0.1 : 0.06), colors.text(0.1), 10);
        break;
    case Style::plain:
        if (lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::withOpacity(base(), 0.08));
            drawRoundedRectInBands(p, box, 8);
        }
        break;
    }

    // A busy button is disabled too, but keeps its full ink so that the busy label stays readable.
    const QColor colour = isEnabled() || _busy ? ink() : AppColors::withOpacity(ink(), 0.5);
    const Layout layout = layOut();
    if (!_busy && !_icon.isEmpty())
        Icon::paint(p, layout.icon, _icon, colour);
    p.setFont(layout.font);
    p.setPen(colour);
    const QFontMetricsF metrics(layout.font);
    p.drawText(QPointF(layout.textLeft, height() / 2.0 - metrics.height() / 2 + metrics.ascent()),
               layout.text);
}

// At least 4 px stay free on either side, and the label is cut to what remains. At 116 px wide
// with an icon, the room is 116 - 8 - 24 = 84; a 60 px label fits, so the icon starts at 58 - 42 =
// 16 and the text at 40.
TextButton::Layout TextButton::layOut() const
{
    Layout layout;
    layout.font = TextView::font(_pixelSize, QFont::DemiBold);
    const QFontMetricsF metrics(layout.font);
    const bool showsIcon = _busy || !_icon.isEmpty();
    const int iconSize = _pixelSize + 4;
    const qreal room = width() - 8 - (showsIcon ? iconSize + kGap : 0);
    layout.text = metrics.elidedText(shownLabel(), Qt::ElideRight, room);
    const qreal contentWidth = metrics.horizontalAdvance(layout.text) + (showsIcon ? iconSize + kGap : 0);
    qreal x = width() / 2.0 - contentWidth / 2;
    if (showsIcon) {
        layout.icon = QRectF(x, height() / 2.0 - iconSize / 2.0, iconSize, iconSize);
        x += iconSize + kGap;
    }
    layout.textLeft = x;
    return layout;
}

// With neither an icon nor a busy state the slot is an empty rectangle and the spinner goes to
// (-7, -7), but it is hidden then.
void TextButton::placeSpinner()
{
    _spinner->move(layOut().icon.center().toPoint() - QPoint(kSpinner / 2, kSpinner / 2));
}

} // namespace talvix
