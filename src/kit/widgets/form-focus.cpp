#include "form-focus.h"

#include <QAccessible>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <tuple>

namespace talvix {

namespace {
class FocusOnShow : public QObject
{
public:
    explicit FocusOnShow(QWidget *field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *field = static_cast<QWidget *>(watched);
        // Later than the navigator, which focuses a route as it places it.
        QTimer::singleShot(0, field, [field] {
            if (field->isVisible())
                field->setFocus(Qt::OtherFocusReason);
        });
        deleteLater();
        watched->removeEventFilter(this);
        return false;
    }
};
} // namespace

void focusWhenShown(QWidget *field)
{
    new FocusOnShow(field);
}

namespace {
const char *const kTabAfter = "talvixTabAfter";
} // namespace

void chainTabOrder(const QList<QWidget *> &widgets)
{
    for (qsizetype i = 1; i < widgets.size(); ++i) {
        QWidget::setTabOrder(widgets.at(i - 1), widgets.at(i));
        widgets.at(i)->setProperty(kTabAfter, QVariant::fromValue(QPointer<QWidget>(widgets.at(i - 1))));
    }
}

QList<QWidget *> tabOrder(const QWidget *root)
{
    QList<QWidget *> order;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (takesTabFocus(widget))
            order << widget;
    }
    // Each chained control right after the one it was chained to; a chain settles within its length.
    for (qsizetype pass = 0, moved = 1; moved > 0 && pass <= order.size(); ++pass) {
        moved = 0;
        for (qsizetype i = 0; i < order.size(); ++i) {
            QWidget *after = order.at(i)->property(kTabAfter).value<QPointer<QWidget>>();
            const qsizetype at = after ? order.indexOf(after) : -1;
            if (at < 0 || at + 1 == i)
                continue;
            QWidget *widget = order.takeAt(i);
            order.insert(at < i ? at + 1 : at, widget);
            ++moved;
        }
    }
    return order;
}

bool takesTabFocus(const QWidget *widget)
{
    // A widget with a focus proxy passes the focus on; the proxy has its own place in the chain.
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() &&
           widget->isVisible() && !widget->focusProxy();
}

namespace {
// How many widgets stand above `widget`.
int depthOf(const QWidget *widget)
{
    int depth = 0;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        ++depth;
    return depth;
}

// The nearest widget above both.
const QWidget *commonAncestor(const QWidget *a, const QWidget *b)
{
    for (const QWidget *w = a; w; w = w->parentWidget()) {
        if (w == b || w->isAncestorOf(b))
            return w;
    }
    return nullptr;
}
} // namespace

QWidget *nearestControl(const QWidget *place, const QWidget *root)
{
    const QList<QWidget *> tree = root->findChildren<QWidget *>();
    const qsizetype at = tree.indexOf(const_cast<QWidget *>(place));
    QWidget *best = nullptr;
    std::tuple<int, bool, bool> bestRank{-1, false, false};
    for (QWidget *control : tabOrder(root)) {
        const std::tuple<int, bool, bool> rank{depthOf(commonAncestor(control, place)),
                                               control->isAncestorOf(place), tree.indexOf(control) > at};
        if (rank > bestRank) {
            bestRank = rank;
            best = control;
        }
    }
    return best;
}

bool focusPageStart(QWidget *area)
{
    // Screen readers read a page tab alone, never with the page around it, so the page's name would go
    // unsaid: its tabs come last.
    QWidget *firstTab = nullptr;
    for (QWidget *widget : tabOrder(area)) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(widget);
        if (!read || read->text(QAccessible::Name).trimmed().isEmpty())
            continue;
        if (read->role() != QAccessible::PageTab) {
            widget->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (!firstTab)
            firstTab = widget;
    }
    for (QWidget *widget : area->findChildren<QWidget *>()) {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(widget);
        if (widget->isVisible() && read && read->role() == QAccessible::Heading) {
            widget->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (firstTab)
        firstTab->setFocus(Qt::OtherFocusReason);
    return firstTab != nullptr;
}

} // namespace talvix
