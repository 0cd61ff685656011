/*
 * Lets a screen reader run a list entry's action instead of just selecting the entry. The action
 * is stored as a child object of the list, and its presence is what makes the factory answer for
 * that list. The list's interface then makes an entry object for a row when it is first asked for,
 * and keeps its id. An entry holds no action of its own: it looks it up on the list at each call,
 * so replacing the action also reaches entries already handed out.
 */
#include "list-item-action.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

namespace talvix {

namespace {

// What the entries of its list run; the list owns it.
class ItemAction : public QObject
{
public:
    // Being the list's child does two jobs: it ends with the list, and itemActionOf() can find it
    // there.
    ItemAction(QListView *list, const QString &name, std::function<void(int)> run)
        : QObject(list), name(name), run(std::move(run))
    {}

    const QString name;
    const std::function<void(int)> run;
};

// Searches the direct children with dynamic_cast, because ItemAction has no Q_OBJECT and
// qobject_cast could not tell it apart. Null for a null list or one without an action.
ItemAction *itemActionOf(const QListView *list)
{
    if (!list)
        return nullptr;
    for (QObject *child : list->children()) {
        if (auto *action = dynamic_cast<ItemAction *>(child))
            return action;
    }
    return nullptr;
}

// One row as the screen reader sees it. It has no QObject behind it, so Qt does not drop it along
// with one; the list's interface has to delete it. A reader may hold it after its row or list is
// gone, which is why the methods that use the index check isValid() first.
class Entry : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    Entry(QListView *list, const QModelIndex &index) : _list(list), _index(index) {}

    int row() const { return _index.row(); }

    bool isValid() const override { return !_list.isNull() && _index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _list ? _list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_list); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name) {
            // An accessible text that is set wins even when it is an empty string; the display
            // text is used only when the role gives no value.
            const QVariant text = _index.data(Qt::AccessibleTextRole);
            return (text.isValid() ? text : _index.data(Qt::DisplayRole)).toString();
        }
        return kind == QAccessible::Description ? _index.data(Qt::AccessibleDescriptionRole).toString()
                                                : QString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() is in viewport coordinates: an entry at (0, 40) in a viewport whose corner
        // is at (100, 200) on screen is reported at (100, 240).
        const QRect entry = _list->visualRect(_index);
        return entry.isEmpty() ? QRect() : entry.translated(_list->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        // An entry merely scrolled out of view is not marked invisible.
        state.invisible = !_list->isVisible() || _list->isRowHidden(_index.row());
        state.focusable = true;
        state.selectable = true;
        state.selected = _list->selectionModel()->isSelected(_index);
        // The current entry is where a screen reader is, even while the keyboard types into a field over it.
        state.focused = _list->currentIndex() == QModelIndex(_index);
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override
    {
        // An entry whose row is gone offers no action, and doAction() and keyBindingsForAction()
        // rely on this list to turn such calls away.
        const ItemAction *action = isValid() ? itemActionOf(_list) : nullptr;
        return action ? QStringList{action->name} : QStringList();
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        return actionNames().contains(name) ? QStringList{QStringLiteral("Return")} : QStringList();
    }

    void doAction(const QString &name) override
    {
        // Passing this check also means that the index is valid and the list has an action, so the
        // next line needs no null check.
        if (!actionNames().contains(name))
            return;
        // The row is read now, not when the entry was made: after an insertion above row 2, the
        // function gets 3.
        itemActionOf(_list)->run(_index.row());
    }

private:
    QPointer<QListView> _list;
    // Follows its row when others are inserted or removed, and turns invalid when the row is
    // removed or the model reset.
    QPersistentModelIndex _index;
};

// The list, its entries its children in row order (the index its focus events name).
class ActionListAccessible : public QAccessibleWidget
{
public:
    explicit ActionListAccessible(QListView *list) : QAccessibleWidget(list, QAccessible::List) {}

    ~ActionListAccessible() override
    {
        // Qt's registry owns the entries and would keep them after the list's interface is gone.
        for (const QAccessible::Id id : std::as_const(_entries))
            QAccessible::deleteAccessibleInterface(id);
    }

    // A list without a model has no children, which also keeps child() from reaching for a null
    // model.
    int childCount() const override { return list()->model() ? list()->model()->rowCount() : 0; }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto found = _entries.constFind(index); found != _entries.cend()) {
            const auto *entry = static_cast<Entry *>(QAccessible::accessibleInterface(*found));
            // The held entry is reused only if it still stands at this row. After an insertion
            // above, the one kept under 2 reports row 3, so it is deleted and row 2 gets a new
            // one.
            if (entry && entry->isValid() && entry->row() == index)
                return QAccessible::accessibleInterface(*found);
            QAccessible::deleteAccessibleInterface(*found); // its row went with a reload
        }
        auto *entry = new Entry(list(), list()->model()->index(index, 0));
        // Registering hands the entry to Qt and yields the id to delete it by; the insert
        // overwrites a stale id for the same row.
        _entries.insert(index, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An interface of another kind, or an entry whose row is gone, gives -1.
        const auto *entry = dynamic_cast<const Entry *>(child);
        return entry && entry->isValid() ? entry->row() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // indexAt() expects viewport coordinates, so the screen point is mapped first; a point on
        // no entry gives null.
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        // Follows the list's current index, whether or not the list has keyboard focus.
        const QModelIndex current = list()->currentIndex();
        return current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QListView *list() const { return static_cast<QListView *>(widget()); }

    // Ids by the row each entry was made for, filled on demand from the const child(), hence
    // mutable.
    mutable QHash<int, QAccessible::Id> _entries;
};

QAccessibleInterface *actionListFactory(const QString &, QObject *object)
{
    // The class name is not needed: the cast gives null for anything but a list view, and
    // itemActionOf() passes that on, so other objects and lists without an action are left to Qt.
    auto *list = qobject_cast<QListView *>(object);
    return itemActionOf(list) ? new ActionListAccessible(list) : nullptr;
}
} // namespace

void setListItemAction(QListView *list, const QString &name, std::function<void(int row)> run)
{
    // Installed once, however many lists are given an action.
    static const bool readable = (QAccessible::installFactory(actionListFactory), true);
    Q_UNUSED(readable);
    // The old action must go first, as itemActionOf() returns the first one it finds. On a first
    // call this deletes null, which does nothing.
    delete itemActionOf(list);
    // Has to be attached before the query below: the factory answers only for a list that has an
    // action, so an interface made by that query is already the right kind and is kept.
    new ItemAction(list, name, std::move(run));
    // An interface made before would be Qt's own, whose entries only select.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(list);
        made && !dynamic_cast<ActionListAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace talvix
