#include "surface-card.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"

namespace talvix {

void SurfaceCard::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 14);
}

} // namespace talvix
