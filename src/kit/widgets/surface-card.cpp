#include "surface-card.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/focus-ring.h"

namespace talvix {

void SurfaceCard::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 14);
    if (hasFocus()) // a card Tab stops at to read it out
        paintFocusRing(p, rect(), 14, colors);
}

} // namespace talvix
