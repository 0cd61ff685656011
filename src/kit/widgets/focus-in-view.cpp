/*
 * Scrolls a widget into the part of its scroll areas that no floating widget covers.
 * floatOverPages() enters covers in one list for the whole process; keepInView() walks outwards
 * through the parents and, at each scroll area, asks clearBand() for the free band before moving
 * the scroll bars. A cover counts only from its registration on, and only while it is visible in
 * the same window.
 */
#include "focus-in-view.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>

namespace talvix {

namespace {
// Space kept between a control and what floats over the page.
constexpr int kGap = 8;
const char *const kShadowProperty = "talvixFloatShadow";

QList<QPointer<QWidget>> &floating()
{
    static QList<QPointer<QWidget>> covers;
    return covers;
}

// The band of `viewport` that nothing floating covers where `part` (in viewport coordinates) stands.
std::pair<int, int> clearBand(const QWidget *viewport, const QRect &part)
{
    int top = 0;
    int bottom = viewport->height();
    for (const QPointer<QWidget> &cover : std::as_const(floating())) {
        if (!cover || !cover->isVisible() || cover->window() != viewport->window())
            continue;
        const QMargins shadow = cover->property(kShadowProperty).value<QMargins>();
        const QRect area = QRect(viewport->mapFromGlobal(cover->mapToGlobal(QPoint(0, 0))), cover->size())
                               .marginsRemoved(shadow);
        if (!area.intersects(viewport->rect()) || area.right() < part.left() || area.left() > part.right())
            continue;
        // A cover limits the band from the side its middle is nearer to: in a viewport 600 high,
        // one without shadow that fills 540 to 600 leaves the band ending at 532.
        if (area.center().y() > viewport->height() / 2)
            bottom = qMin(bottom, area.top() - kGap);
        else
            top = qMax(top, area.bottom() + 1 + kGap);
    }
    return {top, bottom};
}
} // namespace

void floatOverPages(QWidget *cover, QMargins shadow)
{
    cover->setProperty(kShadowProperty, QVariant::fromValue(shadow));
    // Destroyed covers leave null pointers behind, dropped here so the list doesn't grow.
    // Registering a cover again only updates its shadow.
    floating().removeIf([](const QPointer<QWidget> &entry) { return entry.isNull(); });
    if (!floating().contains(cover))
        floating() << cover;
}

void keepInView(QWidget *widget, QRect part)
{
    if (part.isEmpty())
        part = widget->rect();
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        QWidget *viewport = area->viewport();
        // Mapped anew for each area, as scrolling an inner one has already moved the widget within
        // the outer ones.
        const QRect place(widget->mapTo(viewport, part.topLeft()), part.size());
        const auto [top, bottom] = clearBand(viewport, place);
        int by = 0;
        // A part too tall for the band is aligned to its top. Otherwise it moves just far enough:
        // with a band of 0 to 532, a part 40 high at 520 ends at 560 and scrolls by 28.
        if (place.top() < top || place.height() > bottom - top)
            by = place.top() - top;
        else if (place.bottom() + 1 > bottom)
            by = place.bottom() + 1 - bottom;
        QScrollBar *vertical = area->verticalScrollBar();
        vertical->setValue(vertical->value() + by);
        QScrollBar *sideways = area->horizontalScrollBar();
        if (place.left() < 0 || place.width() > viewport->width())
            sideways->setValue(sideways->value() + place.left());
        else if (place.right() >= viewport->width())
            sideways->setValue(sideways->value() + place.right() + 1 - viewport->width());
    }
}

} // namespace talvix
