/*
 * Paints a form's main button by hand and swaps its label for a child spinner while it is busy.
 * The busy and retry states each change the painting and what is read out. The spinner is placed
 * on a state change or a resize; a new busy text alone is only stored, so it should be set before
 * the button turns busy.
 */
#include "primary-button.h"

#include <QFontMetricsF>
#include <QPainter>

#include "state/submit.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/button-label.h"
#include "widgets/progress-ring.h"
#include "widgets/text-view.h"
#include "widgets/text-width.h"

namespace talvix {

namespace {
constexpr qreal kCorner = 12;
constexpr qreal kSpinnerGap = 8;
} // namespace

PrimaryButton::PrimaryButton(const QString &label, const QString &trailingIcon, QWidget *parent)
    : PaintedButton(parent), _trailingIcon(trailingIcon), _spinner(new ProgressRing(22, 2, this)),
      _fill(AppColors::accent())
{
    setText(label);
    setAccessibleName(label);
    setAccessibleRole(this, QAccessible::Button); // which tells when it is busy
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(52);
    _spinner->setColor(Qt::white);
    _spinner->hide();
}

void PrimaryButton::setBusy(bool busy)
{
    _busy = busy;
    // Leaving the busy state enables the button, whatever had disabled it before.
    setEnabled(!busy);
    setAccessibleBusy(this, busy);
    _spinner->setVisible(busy);
    placeSpinner();
    update();
}

void PrimaryButton::setRetry(bool retry)
{
    if (retry)
        setAccessibleName(kCheckAgainText);
    else if (_retry)
        setAccessibleName(text());
    _retry = retry;
    update();
}

void PrimaryButton::setCompact(int fixedHeight)
{
    _labelSize = 14;
    setFixedHeight(fixedHeight);
    // A ring's size is fixed when it is made, so a smaller one replaces it and takes over the
    // colour and the current visibility.
    delete _spinner;
    _spinner = new ProgressRing(20, 2, this);
    _spinner->setColor(Qt::white);
    _spinner->setVisible(_busy);
    placeSpinner();
    update();
}

void PrimaryButton::setFill(const QColor &fill)
{
    _fill = fill;
    update();
}

QSize PrimaryButton::sizeHint() const
{
    // Fixing the height sets the minimum and maximum alike, so the maximum reads it back.
    return {200, maximumHeight()}; // the fixed height
}

void PrimaryButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

QFont PrimaryButton::labelFont() const
{
    return TextView::font(_labelSize, QFont::DemiBold);
}

void PrimaryButton::placeSpinner()
{
    // Alone in the middle, or before the busy text with the usual icon gap, the pair centred.
    qreal left = (width() - _spinner->width()) / 2.0;
    if (!_busyText.isEmpty())
        left -= (textWidth(labelFont(), _busyText) + kSpinnerGap) / 2;
    _spinner->move(qRound(left), (height() - _spinner->height()) / 2);
}

void PrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor fill = isEnabled() ? _fill : AppColors::withOpacity(_fill, 0.6);
    paintBorderedBox(p, rect(), isDown() ? fill.darker(110) : fill, Qt::transparent, kCorner);
    if (!_busy) {
        paintButtonLabel(p, QRectF(rect()).adjusted(16, 0, -16, 0), _retry ? kCheckAgainText : text(),
                         labelFont(), Qt::white, _retry ? QString() : _trailingIcon, 18, _iconLeading);
    } else if (!_busyText.isEmpty()) {
        const QFontMetricsF metrics(labelFont());
        // The right edge of a QRect is its last pixel, one short of its left plus its width, hence
        // the 1.
        const qreal left = _spinner->geometry().right() + 1 + kSpinnerGap;
        p.setFont(labelFont());
        p.setPen(Qt::white);
        p.drawText(QPointF(left, (height() - metrics.height()) / 2 + metrics.ascent()), _busyText);
    }
}

} // namespace talvix
