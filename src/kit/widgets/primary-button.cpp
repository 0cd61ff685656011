#include "primary-button.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/button-label.h"
#include "widgets/progress-ring.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr qreal kCorner = 12;
}

PrimaryButton::PrimaryButton(const QString &label, const QString &trailingIcon, QWidget *parent)
    : QAbstractButton(parent), _trailingIcon(trailingIcon), _spinner(new ProgressRing(22, 2, this)),
      _fill(AppColors::accent())
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(52);
    _spinner->setColor(Qt::white);
    _spinner->hide();
}

void PrimaryButton::setBusy(bool busy)
{
    _busy = busy;
    setEnabled(!busy);
    _spinner->setVisible(busy);
    update();
}

void PrimaryButton::setFill(const QColor &fill)
{
    _fill = fill;
    update();
}

QSize PrimaryButton::sizeHint() const
{
    return {200, 52};
}

void PrimaryButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void PrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor fill = isEnabled() ? _fill : AppColors::withOpacity(_fill, 0.6);
    paintBorderedBox(p, rect(), isDown() ? fill.darker(110) : fill, Qt::transparent, kCorner);
    if (hasFocus()) {
        p.setPen(QPen(AppColors::withOpacity(Qt::white, 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), kCorner - 3, kCorner - 3);
    }
    if (!_busy)
        paintButtonLabel(p, QRectF(rect()).adjusted(16, 0, -16, 0), text(),
                         TextView::font(16, QFont::DemiBold), Qt::white, _trailingIcon, 18);
}

} // namespace talvix
