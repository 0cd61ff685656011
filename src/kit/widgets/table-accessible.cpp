/*
 * Presents the table to assistive tools as one flat, numbered list of children that also answers
 * as a grid. TableAccessible makes a part when its number is first asked for, registers it with Qt
 * and remembers its id in `_children`; lookups by position, by focus and by row and column go
 * through child(), so they share the same objects. Model changes just set `_stale`, and the next
 * child() call renumbers the remembered parts before looking one up. Parts keep no copy of text or
 * state: they read the view and its model when asked.
 */
#include "table-accessible.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

#include "widgets/table-model.h"
#include "widgets/table-proxy.h"
#include "widgets/table-view.h"

namespace talvix {

const QString TableAccessible::kSortAction = QStringLiteral("Sort");

namespace {

// What every part of a table shares: it belongs to the table's window and has no parts of its own.
class TablePart : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit TablePart(TableView *view) : _view(view) {}

    // The pointer turns null when the table is destroyed, so a part that a tool still holds can
    // answer that it is no longer valid.
    bool isValid() const override { return !_view.isNull(); }
    // No QObject stands behind a part, which is why child() has to register it and keep the id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _view ? _view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_view); }
    void setText(QAccessible::Text, const QString &) override {}
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The caller turns the void pointer straight back into the interface it asked for, and with
    // two base classes that base can sit at another address than the object, so the cast has to
    // name it exactly.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }

protected:
    QPointer<TableView> _view;
};

// The corner, a column's caption or a row's (the rows have none on screen).
class Caption : public TablePart
{
public:
    enum class Kind
    {
        corner,
        column,
        row,
    };

    // `section` is read by kind: a column number for a column's caption, a row number for a row's,
    // and -1 for the corner, as child() passes them.
    Caption(TableView *view, Kind kind, int section) : TablePart(view), _kind(kind), _section(section) {}

    Kind kind() const { return _kind; }
    bool isColumn() const { return _kind == Kind::column; }
    int section() const { return _section; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || !isColumn())
            return {};
        const QAbstractItemModel *model = _view->model();
        if (kind == QAccessible::Name)
            return model->headerData(_section, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        // Of all captions, the sorted column's alone has a description; the others fall through to
        // an empty text.
        if (kind == QAccessible::Description && _view->proxy()->sortColumn() == _section)
            return _view->sortOrder() == Qt::AscendingOrder ? QStringLiteral("Sorted ascending")
                                                            : QStringLiteral("Sorted descending");
        return {};
    }

    QRect rect() const override
    {
        if (!shown())
            return {};
        const QHeaderView *header = _view->horizontalHeader();
        // The section's position is relative to the header's viewport and so follows sideways
        // scrolling; tools expect screen coordinates, hence the shift by the viewport's global
        // origin.
        const QRect section(header->sectionViewportPosition(_section), 0, header->sectionSize(_section),
                            header->height());
        return section.translated(header->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override
    {
        return isColumn()           ? QAccessible::ColumnHeader
               : _kind == Kind::row ? QAccessible::RowHeader
                                    : QAccessible::Pane;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !shown();
        state.focusable = sortable();
        // The view holds the keyboard focus for its captions too, and headerFocus() tells which
        // caption has it; a negative value means the focus is among the cells, which Cell::state
        // tests for.
        state.focused = isColumn() && _view && _view->hasFocus() && _view->headerFocus() == _section;
        return state;
    }

    QStringList actionNames() const override
    {
        return sortable() ? QStringList{TableAccessible::kSortAction} : QStringList();
    }

    QString localizedActionDescription(const QString &action) const override
    {
        return action == TableAccessible::kSortAction ? QStringLiteral("Sorts the table by this column")
                                                      : QString();
    }

    void doAction(const QString &action) override
    {
        // Tested again here, because a tool may send an action that actionNames did not offer; on
        // a column that does not sort it does nothing.
        if (action == TableAccessible::kSortAction && sortable())
            _view->toggleSort(_section);
    }

private:
    bool shown() const
    {
        return isColumn() && _view && _view->isVisible() && !_view->isColumnHidden(_section);
    }

    bool sortable() const
    {
        // The section serves directly as an index into the model's column list, so the view's
        // columns must stay in the same numbering as that list.
        return isColumn() && _view && _view->tableModel()->columns().at(_section).sortable;
    }

    Kind _kind;
    int _section;
};

// A cell: its text, its row's selection and its column's action.
class Cell : public TablePart, public QAccessibleTableCellInterface
{
public:
    Cell(TableView *view, const QModelIndex &index) : TablePart(view), _index(index) {}

    // A persistent index follows its record when rows move and turns invalid when the row is
    // removed. rekey() relies on both to find the cell's new number or to drop it.
    const QPersistentModelIndex &index() const { return _index; }

    bool isValid() const override { return TablePart::isValid() && _index.isValid(); }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name)
            return _index.data(Qt::AccessibleTextRole).toString();
        if (kind == QAccessible::Description)
            return _index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = _view->visualRect(_index);
        // An empty rectangle is returned as it is: shifted to the screen it would still be empty
        // but carry a position.
        return cell.isEmpty() ? QRect() : cell.translated(_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible =
            !_view->isVisible() || _view->isRowHidden(_index.row()) || _view->isColumnHidden(_index.column());
        state.focusable = true;
        state.selectable = true;
        state.selected = isSelected();
        // Matches the choice in TableAccessible::focusChild: while a caption has the focus no cell
        // reports it, even if the view still has a current cell.
        state.focused =
            _view->hasFocus() && _view->headerFocus() < 0 && _view->currentIndex() == QModelIndex(_index);
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return TablePart::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        const QString action = enterAction();
        // Order matters, as some tools take the first action. In a column whose action is "Cancel
        // order" the list is press, "Cancel order", toggle; elsewhere the row's action comes
        // before toggle, or toggle stands alone when there is none.
        if (action.isEmpty())
            return {toggleAction()};
        // A button-like cell presses as a button does, for tools that press what a control offers first.
        return buttonLike() ? QStringList{pressAction(), action, toggleAction()}
                            : QStringList{action, toggleAction()};
    }

    QString localizedActionDescription(const QString &action) const override
    {
        // The standard press action says nothing about what it does here, so it is described by
        // the column's action name.
        return buttonLike() && action == pressAction()
                   ? enterAction()
                   : QAccessibleActionInterface::localizedActionDescription(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        const bool enter =
            !action.isEmpty() && (action == enterAction() || (buttonLike() && action == pressAction()));
        return isValid() && enter ? QStringList{QStringLiteral("Return")} : QStringList();
    }

    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        if (action == toggleAction()) {
            QAccessibleTableInterface *table = this->table()->tableInterface();
            // Goes through the table's own row selection, so the toggle has the same effect as a
            // tool selecting the row: with row 2 selected, toggling a cell of row 4 leaves row 4
            // alone selected.
            isSelected() ? table->unselectRow(_index.row()) : table->selectRow(_index.row());
        } else if (buttonLike() && (action == pressAction() || action == enterAction())) {
            _view->runCellAction(_index);
        } else if (!action.isEmpty() && action == _view->rowActionName()) {
            // The empty test is needed because rowActionName() can be empty, and an empty request
            // would then match it.
            _view->runRowAction(_index);
        }
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        return isValid() && _view->selectionModel()->isRowSelected(_index.row(), QModelIndex());
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // Asked of the table rather than made here, so the tool gets the same registered caption
        // it meets when walking the children.
        return {table()->child(TableAccessible::captionIndex(_index.column()))};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return _index.column(); }
    int rowIndex() const override { return _index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // What Enter on the cell does: its column's action, else its row's.
    QString enterAction() const
    {
        const QString action = _view->cellActionName(_index.column());
        return action.isEmpty() ? _view->rowActionName() : action;
    }

    // A cell of a column of buttons (cancel, copy).
    bool buttonLike() const { return isValid() && !_view->cellActionName(_index.column()).isEmpty(); }

    QPersistentModelIndex _index;
};
} // namespace

// The view must already have its model, since the signals are connected here once and a model set
// later would not be heard. An accessible interface is not a QObject, so `_listening` serves as
// the receiver that ties the connections to its lifetime.
TableAccessible::TableAccessible(TableView *view)
    : QAccessibleWidget(view, QAccessible::Table), _listening(std::make_unique<QObject>())
{
    // Marking is cheap and the renumbering waits for the next child() call, so a burst of changes
    // that nobody reads in between costs one rekey().
    const auto stale = [this] { _stale = true; };
    const QAbstractItemModel *model = view->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, _listening.get(), stale);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, _listening.get(), stale);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, _listening.get(), stale);
    QObject::connect(model, &QAbstractItemModel::modelReset, _listening.get(), stale);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, _listening.get(), stale);
}

TableAccessible::~TableAccessible()
{
    // Registered parts belong to Qt's accessibility cache, and with no QObject behind them nothing
    // else there would release them when the table goes.
    for (const QAccessible::Id id : std::as_const(_children))
        QAccessible::deleteAccessibleInterface(id);
}

TableView *TableAccessible::view() const
{
    // The cast holds because the constructor takes nothing but a TableView.
    return static_cast<TableView *>(widget());
}

int TableAccessible::cellIndex(const TableView *view, int row, int column)
{
    // Each row takes one place more than there are columns, for its caption, and the header row
    // comes first. With 5 columns, row 2 column 3 is 3 * 6 + 3 + 1 = 22. Column -1 gives the row's
    // caption, here 18.
    return (row + 1) * (view->model()->columnCount() + 1) + column + 1;
}

int TableAccessible::childCount() const
{
    const QAbstractItemModel *model = view()->model();
    // An empty table still has its header row: with 5 columns and no rows the count is 6.
    return (model->rowCount() + 1) * (model->columnCount() + 1);
}

// Rebuilds the map from child number to id after rows have changed. With 5 columns, a cell whose
// record moves from row 2 to row 0 in column 3 goes from number 22 to 10 and keeps its id, so a
// tool holding that id stays on the same record. An id that no longer leads to a part is left out
// of the new map.
void TableAccessible::rekey() const
{
    _stale = false;
    QHash<int, QAccessible::Id> kept;
    for (auto it = _children.cbegin(); it != _children.cend(); ++it) {
        QAccessibleInterface *part = QAccessible::accessibleInterface(it.value());
        if (const auto *cell = dynamic_cast<const Cell *>(part)) {
            if (cell->index().isValid())
                kept.insert(cellIndex(view(), cell->index().row(), cell->index().column()), it.value());
            else
                QAccessible::deleteAccessibleInterface(it.value());
        } else if (const auto *caption = dynamic_cast<const Caption *>(part);
                   caption && caption->isColumn()) {
            // A column caption's number depends on its column alone, so row changes leave it as it
            // is.
            kept.insert(it.key(), it.value());
        } else if (part) {
            QAccessible::deleteAccessibleInterface(it.value()); // a row's caption moves with no row
        }
    }
    _children = kept;
}

QAccessibleInterface *TableAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Has to come before the lookup: an outdated map could return a cell whose record now stands
    // in another row.
    if (_stale)
        rekey();
    if (const auto found = _children.constFind(index); found != _children.cend()) {
        // When the id has no part behind it any more, the code goes on to make a new one, and the
        // insert below replaces the old id.
        if (QAccessibleInterface *part = QAccessible::accessibleInterface(*found))
            return part;
    }
    const int columns = view()->model()->columnCount() + 1;
    // Undoes cellIndex: with 5 columns, 22 / 6 - 1 gives row 2 and 22 % 6 - 1 gives column 3. The
    // header row and the caption column both come out as -1, which the branches below test.
    const int row = index / columns - 1;
    const int column = index % columns - 1;
    QAccessibleInterface *part = nullptr;
    if (row < 0)
        part = new Caption(view(), column < 0 ? Caption::Kind::corner : Caption::Kind::column, column);
    else if (column < 0)
        part = new Caption(view(), Caption::Kind::row, row);
    else
        part = new Cell(view(), view()->model()->index(row, column));
    // Registering hands the part over to Qt's cache; from here on it is released by id, in rekey()
    // or the destructor.
    _children.insert(index, QAccessible::registerAccessibleInterface(part));
    return part;
}

int TableAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Worked out from the part's own index rather than looked up in `_children`, so the answer is
    // right even before a pending rekey(). A cell whose row is gone gives -1, as does an interface
    // of another kind.
    if (const auto *cell = dynamic_cast<const Cell *>(child))
        return cell->isValid() ? cellIndex(view(), cell->index().row(), cell->index().column()) : -1;
    if (const auto *caption = dynamic_cast<const Caption *>(child)) {
        if (caption->kind() == Caption::Kind::row)
            return cellIndex(view(), caption->section(), -1);
        return caption->isColumn() ? captionIndex(caption->section()) : 0;
    }
    return -1;
}

QAccessibleInterface *TableAccessible::childAt(int x, int y) const
{
    const TableView *table = view();
    // The point comes in screen coordinates, and the rows and the header each have a viewport of
    // their own, so it is mapped once for each.
    const QPoint inRows = table->viewport()->mapFromGlobal(QPoint(x, y));
    if (const QModelIndex index = table->indexAt(inRows); index.isValid())
        return child(cellIndex(table, index.row(), index.column()));
    const QHeaderView *header = table->horizontalHeader();
    const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
    // logicalIndexAt looks at the horizontal position alone in this header, so without the
    // contains test a point far above or below would still hit a caption.
    const int section = header->rect().contains(inHeader) ? header->logicalIndexAt(inHeader) : -1;
    return section >= 0 ? child(captionIndex(section)) : nullptr;
}

QAccessibleInterface *TableAccessible::focusChild() const
{
    const TableView *table = view();
    if (!table->hasFocus())
        return nullptr;
    // Asked before the current cell, which may well be valid while a caption has the focus.
    if (table->headerFocus() >= 0)
        return child(captionIndex(table->headerFocus()));
    const QModelIndex current = table->currentIndex();
    return current.isValid() ? child(cellIndex(table, current.row(), current.column())) : nullptr;
}

void *TableAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *TableAccessible::cellAt(int row, int column) const
{
    return child(cellIndex(view(), row, column));
}

int TableAccessible::selectedCellCount() const
{
    return int(view()->selectionModel()->selectedIndexes().size());
}

QList<QAccessibleInterface *> TableAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    // Fetched through cellAt, so that selected cells are the same objects, with the same ids, as
    // those reached by number.
    for (const QModelIndex &index : view()->selectionModel()->selectedIndexes())
        cells << cellAt(index.row(), index.column());
    return cells;
}

QString TableAccessible::columnDescription(int column) const
{
    return view()->model()->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
}

int TableAccessible::columnCount() const
{
    return view()->model()->columnCount();
}

int TableAccessible::rowCount() const
{
    return view()->model()->rowCount();
}

int TableAccessible::selectedRowCount() const
{
    // selectedRows() counts a row when it is selected across all its columns, so a single selected
    // cell does not make a selected row.
    return int(view()->selectionModel()->selectedRows().size());
}

QList<int> TableAccessible::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : view()->selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

bool TableAccessible::isRowSelected(int row) const
{
    return view()->selectionModel()->isRowSelected(row, QModelIndex());
}

bool TableAccessible::selectRow(int row)
{
    const QModelIndex index = view()->model()->index(row, 0);
    if (!index.isValid())
        return false;
    // Column 0 stands for the row and the Rows flag widens the selection to all of it, replacing
    // what was selected. The current cell does not change, so the keyboard stays where it was. A
    // row out of range gives an invalid index and false above.
    view()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

bool TableAccessible::unselectRow(int row)
{
    const QModelIndex index = view()->model()->index(row, 0);
    if (!index.isValid())
        return false;
    // Takes away this row and leaves other selected rows alone. The result is true for any
    // existing row, also one that was not selected.
    view()->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

} // namespace talvix
