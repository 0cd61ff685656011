#include "card.h"

#include <QPaintEngine>
#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/focus-ring.h"

#include <algorithm>

namespace talvix {

namespace {
constexpr int kRadius = 14;
// Rows above and below the painted ones that the cut outline keeps: its rounded ends stay out of them.
constexpr int kOutlineMargin = kRadius + 2;
} // namespace

void paintCard(QWidget *card)
{
    const AppColors colors = AppColors::of(card);
    QPainter p(card);
    // A long card (a table of hundreds of rows) is mostly outside the rows being painted, and filling its
    // whole outline costs more than all that is drawn on it: the outline is cut to the painted rows, so
    // that what shows of it is the same.
    QRect box = card->rect();
    if (const QRegion painted = p.paintEngine() ? p.paintEngine()->systemClip() : QRegion();
        !painted.isEmpty()) {
        const QRect rows = p.deviceTransform().inverted().mapRect(painted.boundingRect());
        box.setTop(std::max(box.top(), rows.top() - kOutlineMargin));
        box.setBottom(std::min(box.bottom(), rows.bottom() + kOutlineMargin));
    }
    paintBorderedBox(p, box, colors.surface(), colors.text(0.06), kRadius);
    if (card->hasFocus()) // a card Tab stops at to read it out
        paintFocusRing(p, card->rect(), kRadius, colors);
}

void Card::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
