#include "scroll-area.h"

#include <QAccessibleWidget>
#include <QScrollBar>

namespace talvix {

namespace {
// A scroll area as Qt reads it out (its view, the scroll bars that show, the
// corner widget), but a part asked for by a place it no longer has is none. A
// screen reader asks for a part by the place it counted earlier, and Qt's own
// reading takes that place on trust: once a scroll bar hid meanwhile (a page
// grew short as it loaded), it read past the end of its parts and took what lay
// there for a widget.
class ScrollAreaAccessible : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QScrollArea *area) : QAccessibleWidget(area, QAccessible::Client) {}

    bool isValid() const override { return QAccessibleWidget::isValid() && area()->viewport(); }

    int childCount() const override { return int(parts().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList shown = parts();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index))
                                                  : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        auto *part = child ? qobject_cast<QWidget *>(child->object()) : nullptr;
        return part ? int(parts().indexOf(part)) : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!area()->isVisible())
            return nullptr;
        for (QWidget *part : parts()) {
            if (QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(part);
        }
        return nullptr;
    }

private:
    QScrollArea *area() const { return static_cast<QScrollArea *>(widget()); }

    QWidgetList parts() const
    {
        QWidgetList parts;
        if (QWidget *view = area()->viewport())
            parts << view;
        for (const QScrollBar *bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget())
                parts << bar->parentWidget(); // its container, as Qt has it
        }
        if (QWidget *corner = area()->cornerWidget(); corner && corner->isVisible())
            parts << corner;
        return parts;
    }
};

QAccessibleInterface *scrollAreaFactory(const QString &, QObject *object)
{
    auto *area = qobject_cast<QScrollArea *>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}
} // namespace

ScrollArea::ScrollArea(QWidget *parent) : QScrollArea(parent)
{
    static const bool readable = (QAccessible::installFactory(scrollAreaFactory), true);
    Q_UNUSED(readable);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
}

} // namespace talvix
