/*
 * A mouse click or an activating key ends in the button's clicked signal, which pops the dialog's
 * route with the row's result. Painting lays a rounded tint under a hovered or focused row, then
 * hands the padded box to the subclass through paintContent().
 */
#include "picker-row.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/navigator.h"

namespace talvix {

PickerRow::PickerRow(QWidget *dialog, const QVariant &result, int height, QWidget *parent)
    : PaintedButton(parent), _dialog(dialog), _result(result)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Has Qt repaint the row as the pointer enters and leaves, which paintEvent() needs because it
    // reads underMouse().
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(_dialog))
            navigator->popRoute(Navigator::routeOf(_dialog), _result);
    });
}

void PickerRow::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(hasFocus() ? AppColors::withOpacity(AppColors::accent(), 0.1) : colors.text(0.04));
        drawRoundedRectInBands(p, QRectF(rect()), 10);
    }
    paintContent(p, QRectF(rect()).adjusted(10, 0, -10, 0), colors);
}

} // namespace talvix
