#include "accessible-role.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace talvix {

namespace {
const char *const kRoleProperty = "talvixAccessibleRole";
const char *const kBusyProperty = "talvixAccessibleBusy";

class RoleAccessible : public QAccessibleWidget
{
public:
    RoleAccessible(QWidget *view, QAccessible::Role role) : QAccessibleWidget(view, role) {}

    // The role given last: a view whose role changes stays the object a screen reader is on.
    QAccessible::Role role() const override
    {
        return QAccessible::Role(widget()->property(kRoleProperty).toInt());
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) {
            if (const auto *label = qobject_cast<const QLabel *>(widget()))
                return label->text();
        }
        // Without a description Qt reads the hover text; where that only repeats the name, it says nothing
        // new.
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty() &&
            text == QAccessibleWidget::text(QAccessible::Name))
            return {};
        return text;
    }

    bool pressable() const
    {
        if (!qobject_cast<const QAbstractButton *>(widget()))
            return false; // a view that is only read has nothing to press
        switch (role()) {
        case QAccessible::Button:
        case QAccessible::ButtonMenu:
        case QAccessible::PageTab:
        case QAccessible::RadioButton:
        case QAccessible::CheckBox:
        case QAccessible::ListItem:
            return true;
        default:
            return false;
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = widget()->property(kBusyProperty).toBool();
        const auto *button = qobject_cast<const QAbstractButton *>(widget());
        if (button && role() == QAccessible::PageTab) {
            // A tab is a checkable button: the checked one is the selected tab.
            state.selectable = true;
            state.selected = button->isChecked();
        } else if (button && (role() == QAccessible::RadioButton || role() == QAccessible::CheckBox)) {
            state.checkable = true;
            state.checked = button->isChecked();
        } else if (role() == QAccessible::ButtonMenu) {
            state.hasPopup = true;
            state.expanded = !openMenus().isEmpty();
            state.collapsed = !state.expanded;
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (!pressable() || !widget()->isEnabled())
            return names;
        if (role() == QAccessible::RadioButton || role() == QAccessible::CheckBox)
            names.prepend(toggleAction());
        if (role() == QAccessible::ButtonMenu)
            names.prepend(showMenuAction());
        names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        const bool press = action == pressAction() || action == toggleAction() || action == showMenuAction();
        if (!press || !actionNames().contains(action)) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Painted buttons act on the space bar, and their owners on the click it makes: pressing or toggling
        // one for a screen reader goes the same way, so the content follows the checked state.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(widget(), &key);
        }
    }

    // A pop-up menu is a window of its own, which screen readers find only under the button that opened it.
    int childCount() const override { return QAccessibleWidget::childCount() + int(openMenus().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<QMenu *> menus = openMenus();
        return index - own < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - own))
                                          : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int menu = int(openMenus().indexOf(qobject_cast<QMenu *>(child ? child->object() : nullptr)));
        return menu >= 0 ? QAccessibleWidget::childCount() + menu : QAccessibleWidget::indexOfChild(child);
    }

private:
    QList<QMenu *> openMenus() const
    {
        if (role() != QAccessible::ButtonMenu)
            return {};
        QList<QMenu *> open;
        for (QMenu *menu : widget()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
            if (menu->isVisible())
                open << menu;
        }
        return open;
    }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    const QVariant role = object ? object->property(kRoleProperty) : QVariant();
    if (!role.isValid() || !object->isWidgetType())
        return nullptr;
    return new RoleAccessible(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}
} // namespace

void setAccessibleBusy(QWidget *view, bool busy)
{
    if (view->property(kBusyProperty).toBool() == busy)
        return;
    view->setProperty(kBusyProperty, busy);
    QAccessible::State changed;
    changed.busy = true;
    QAccessibleStateChangeEvent event(view, changed);
    QAccessible::updateAccessibility(&event);
}

void setPageName(QWidget *page, const QString &name)
{
    // Screen readers read a named layer as its name alone; a panel would have them read every text in it.
    setAccessibleRole(page, QAccessible::LayeredPane);
    page->setAccessibleName(name);
}

void setReadingStop(QWidget *entry, const QString &name)
{
    setAccessibleRole(entry, QAccessible::ListItem);
    entry->setAccessibleName(name);
    entry->setFocusPolicy(Qt::TabFocus);
}

void setAccessibleRole(QWidget *view, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    view->setProperty(kRoleProperty, int(role));
    // An interface Qt made before (a label makes one as soon as it gets a text) would keep its role, and
    // would not read the view's busy state; one of these reads the role given now.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(view);
    if (made && !dynamic_cast<RoleAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace talvix
