#include "hairline.h"

#include <QPainter>

#include "widgets/app-colors.h"

namespace talvix {

Hairline::Hairline(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::of(this).text(0.08));
}

} // namespace talvix
