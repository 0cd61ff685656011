/*
 * Fills a box fixed at one pixel high with the text colour at 0.08, looked up at each paint and
 * not stored.
 */
#include "hairline.h"

#include <QPainter>

#include "widgets/app-colors.h"

namespace talvix {

Hairline::Hairline(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor Hairline::colour(const QWidget *view)
{
    return AppColors::of(view).text(0.08);
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), colour(this));
}

} // namespace talvix
