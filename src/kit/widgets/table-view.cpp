/*
 * Ties a table model, its TableProxy and a delegate into one view whose size follows its content.
 * Indexes in the view are proxy indexes; callbacks such as cell actions and the detail's owner get
 * model rows, mapped through the proxy. When the proxy reports a new arrangement, the detail is
 * placed and the height fitted before the view's own signals go out. Whatever changes widths, row
 * heights or shown columns must end in fitHeight, since the height is fixed and there is no
 * vertical scroll bar. While _headerFocus is 0 or more, keys go to the captions instead of the
 * rows.
 */
#include "table-view.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

#include "widgets/accessible-alerts.h"
#include "widgets/sortable-header-view.h"
#include "widgets/table-accessible.h"
#include "widgets/table-delegate.h"
#include "widgets/table-model.h"
#include "widgets/table-proxy.h"

namespace talvix {

namespace {
// Qt offers objects of other classes here too; nullptr leaves those to the other factories.
QAccessibleInterface *tableFactory(const QString &, QObject *object)
{
    auto *view = qobject_cast<TableView *>(object);
    return view ? new TableAccessible(view) : nullptr;
}
} // namespace

TableView::TableView(TableModel *model, QWidget *parent)
    : QTableView(parent), _model(model), _proxy(new TableProxy(model, this))
{
    // A static local, so the factory is installed once per process, with the first table made; the
    // comma expression merely gives it a value.
    static const bool readable = (QAccessible::installFactory(tableFactory), true);
    Q_UNUSED(readable);
    model->setParent(this);
    setHorizontalHeader(new SortableHeaderView(this));
    setModel(_proxy);
    setItemDelegate(new TableDelegate(this));
    verticalHeader()->hide();
    // Though hidden, this header still holds the row heights: placeDetail grows a row through it
    // and fitHeight reads its length. Fixed keeps the user from resizing rows, not the code.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(_rowHeight);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false); // Tab leaves the table; the arrows move inside
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is held, and the hovered row would not
    // follow the mouse.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The delegate marks the current and chosen rows itself; the style's selection fill stays off.
    QPalette noSelection = palette();
    noSelection.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(noSelection);

    connect(_proxy, &TableProxy::arranged, this, &TableView::followArrangement);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (_cellActions.contains(index.column()))
            runCellAction(index);
    });
    fitColumns();
    fitHeight();
}

// An unknown column id is ignored, and a second action for the same column replaces the first.
void TableView::setCellAction(const QString &columnId, const QString &name, std::function<void(int)> run)
{
    const int column = _model->columnOf(columnId);
    if (column >= 0)
        _cellActions.insert(column, {name, std::move(run)});
}

QString TableView::cellActionName(int column) const
{
    return _cellActions.value(column).name;
}

void TableView::runCellAction(const QModelIndex &index)
{
    const auto action = _cellActions.constFind(index.column());
    if (action == _cellActions.cend() || !index.isValid())
        return;
    const std::function<void(int)> run = action->run; // the action may change the table
    // The model row is read before anything moves: once the action has run, the index may stand
    // for another row or none.
    const int row = sourceRow(index);
    // NoUpdate moves the current cell and leaves the selection alone. Starting from -1 finds the
    // first column that is not hidden: with column 0 hidden, that is 1.
    selectionModel()->setCurrentIndex(_proxy->index(index.row(), shownColumnFrom(-1, 1)),
                                      QItemSelectionModel::NoUpdate);
    run(row);
}

void TableView::setRowHeight(int height)
{
    _rowHeight = height;
    _detailRow = -1;
    // placeDetail compares the new height with the header's default size, so the rows are resized
    // even when there is no detail.
    placeDetail();
}

void TableView::setColumnShown(const QString &columnId, bool shown)
{
    const int column = _model->columnOf(columnId);
    // Stops for an unknown id and for a column already in the wanted state, so the widths are not
    // worked out for nothing.
    if (column < 0 || isColumnHidden(column) == !shown)
        return;
    setColumnHidden(column, !shown);
    fitColumns();
    fitHeight();
}

void TableView::setRowDetail(QWidget *detail, std::function<bool(int sourceRow)> owner)
{
    // The same widget may be given again with another owner; it is then kept. A detail deleted
    // elsewhere reads as null here, as _detail is a QPointer.
    if (_detail != detail)
        delete _detail;
    _detail = detail;
    _detailOwner = detail ? std::move(owner) : nullptr;
    if (detail) {
        // The viewport becomes the owner. Changing the parent hides a widget, hence the show()
        // after it.
        detail->setParent(viewport());
        detail->show();
    }
    placeDetail();
}

void TableView::placeDetail()
{
    int row = -1;
    if (_detail && _detailOwner) {
        // Stops at the first match among the rows on the current page. If the owner's row is on
        // another page or filtered out, row stays -1 and the detail is hidden, not deleted.
        for (int r = 0; r < _proxy->rowCount() && row < 0; ++r) {
            if (_detailOwner(_proxy->mapToSource(_proxy->index(r, 0)).row()))
                row = r;
        }
    }
    // Sorting carries a grown row's size along, a reset drops it: every row gets its height anew.
    QHeaderView *rows = verticalHeader();
    // Skipped when no row was grown, none is to grow and the height is unchanged, so a plain table
    // does not lay out its rows again on every resize.
    if (_detailRow >= 0 || row >= 0 || rows->defaultSectionSize() != _rowHeight)
        rows->setDefaultSectionSize(_rowHeight);
    _detailRow = row;
    if (_detail) {
        _detail->setVisible(row >= 0);
        if (row >= 0) {
            const int height = _detail->sizeHint().height();
            // With rows of 56 and a detail of 200, the row becomes 256 high; if it starts at 112,
            // the detail starts at 168, right below the row's own cells.
            rows->resizeSection(row, _rowHeight + height);
            _detail->setGeometry(0, rows->sectionViewportPosition(row) + _rowHeight, viewport()->width(),
                                 height);
        }
    }
    fitHeight();
}

void TableView::setMinimumTableWidth(int width)
{
    _minimumTableWidth = width;
    fitColumns();
    fitHeight();
}

void TableView::setQuery(const QString &query)
{
    _proxy->setQuery(query);
}

QString TableView::query() const
{
    return _proxy->query();
}

void TableView::sortBy(const QString &columnId, Qt::SortOrder order)
{
    // For a large table this only starts the work: sorted goes out now, with the new column and
    // order already readable, while the rows follow later with arranged.
    _proxy->sort(_model->columnOf(columnId), order);
    horizontalHeader()->viewport()->update();
    emit sorted();
}

QString TableView::sortColumnId() const
{
    const int column = _proxy->sortColumn();
    return column >= 0 ? _model->columns().at(column).id : QString();
}

Qt::SortOrder TableView::sortOrder() const
{
    return _proxy->sortOrder();
}

void TableView::toggleSort(int column)
{
    const TableModel::Column &caption = _model->columns().at(column);
    const Qt::SortOrder first = caption.firstOrder;
    const Qt::SortOrder other = first == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // For a column whose first order is descending, taps give descending, ascending, descending. A
    // tap on another column starts with that column's first order, whatever the last one had.
    const Qt::SortOrder order =
        column == _proxy->sortColumn() && _proxy->sortOrder() == first ? other : first;
    sortBy(caption.id, order);
    // The rows change under the reader without the focus moving.
    AccessibleAlerts::say(this,
                          _model->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString() +
                              (order == Qt::AscendingOrder ? QStringLiteral(", sorted ascending")
                                                           : QStringLiteral(", sorted descending")));
}

void TableView::setRowHighlight(std::function<bool(int sourceRow)> highlighted)
{
    // The function is kept, not its answers: isHighlighted asks it anew on each call, so a repaint
    // is enough here.
    _highlighted = std::move(highlighted);
    viewport()->update();
}

void TableView::setPageSize(int size)
{
    _proxy->setPageSize(size);
}

int TableView::pageSize() const
{
    return _proxy->pageSize();
}

void TableView::setPage(int page)
{
    _proxy->setPage(page);
}

int TableView::page() const
{
    return _proxy->page();
}

int TableView::pageCount() const
{
    return _proxy->pageCount();
}

void TableView::followArrangement()
{
    // The detail is placed first, so whoever hears the signals finds the table at its new height.
    placeDetail();
    emit pageChanged();
    emit arranged();
}

int TableView::shownRowCount() const
{
    return int(_proxy->sourceRows().size());
}

bool TableView::isArranging() const
{
    return _proxy->isArranging();
}

bool TableView::isTakingRows() const
{
    return _model->wantsRows();
}

int TableView::sourceRow(const QModelIndex &index) const
{
    // Just the row of the index counts; column 0 stands in for whichever column it names.
    return _proxy->mapToSource(_proxy->index(index.row(), 0)).row();
}

ExportRows TableView::exportJob() const
{
    return _model->exportJob(_proxy->sourceRows());
}

QList<QJsonObject> TableView::exportRows() const
{
    QList<QJsonObject> rows;
    // The job hands its rows one by one to the function given; run directly like this, it has
    // filled the list before the return.
    exportJob()([&rows](const QJsonObject &row) { rows << row; });
    return rows;
}

QCoro::Task<ExportResult> TableView::exportShown(QString sheetName, QString fileName) const
{
    // Not a coroutine of the view: everything it needs is taken now.
    return ExportService().exportXlsx(_model->exportColumns(), exportJob(), std::move(sheetName),
                                      std::move(fileName));
}

void TableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // The table shows every row: the page around it scrolls to bring the row into view.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            if (!area->widget() || !index.isValid())
                return;
            // The base class's visualRect is used because the override is empty while the table is
            // hidden. The rectangle is in viewport coordinates and is moved into the view's before
            // being mapped to the page.
            const QRect row = QTableView::visualRect(index).translated(viewport()->pos());
            const QPoint centre = mapTo(area->widget(), row.center());
            // The margin of one row height around the row's centre shows the whole row and half a
            // row more on either side: 56 each way from the centre of a row of 56. Only the
            // nearest scroll area is moved.
            area->ensureVisible(centre.x(), centre.y(), 0, _rowHeight);
            return;
        }
    }
}

QRect TableView::visualRect(const QModelIndex &index) const
{
    return isVisible() ? QTableView::visualRect(index) : QRect();
}

int TableView::tableWidth() const
{
    return qMax(width(), _minimumTableWidth);
}

// Fixed columns take their width first and the others divide the rest by flex; hidden columns
// count for nothing. The last shown column, fixed or not, takes what is left, so rounding leaves
// no gap. For a width of 600 with one column fixed at 100 and three of flex 1, 500 is shared: 166,
// 166 and, for the last, 168.
void TableView::fitColumns()
{
    const QList<TableModel::Column> &columns = _model->columns();
    int shares = 0;
    int fixed = 0;
    int last = -1;
    for (int i = 0; i < int(columns.size()); ++i) {
        if (isColumnHidden(i))
            continue;
        if (columns.at(i).fixedWidth > 0)
            fixed += columns.at(i).fixedWidth;
        else
            shares += columns.at(i).flex;
        last = i;
    }
    const int total = tableWidth();
    const int shared = qMax(0, total - fixed);
    int used = 0;
    for (int i = 0; i <= last; ++i) {
        if (isColumnHidden(i))
            continue;
        const int own = columns.at(i).fixedWidth;
        // qMax keeps the division from being by zero when no shown column has a share.
        const int width = i == last ? total - used
                          : own > 0 ? own
                                    : shared * columns.at(i).flex / qMax(1, shares);
        setColumnWidth(i, width);
        used += width;
    }
}

void TableView::fitHeight()
{
    // When the columns are wider than the view, the scroll bar needs a height of its own, or it
    // would take the space of the last row.
    const bool sideways = tableWidth() > width();
    const int scrollBar = sideways ? horizontalScrollBar()->sizeHint().height() : 0;
    setFixedHeight(horizontalHeader()->height() + verticalHeader()->length() + scrollBar);
}

void TableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The columns come first; placeDetail then gives the detail the new viewport width and ends by
    // fitting the height.
    fitColumns();
    placeDetail();
}

void TableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Scrolling sideways moves the viewport's children with the cells; the detail stays as wide as the view.
    if (dx != 0 && _detail && _detailRow >= 0)
        _detail->move(0, _detail->y());
}

void TableView::setHoveredRow(int row)
{
    // Moves within one row stop here, so the viewport is repainted only when the row changes.
    if (row == _hoveredRow)
        return;
    _hoveredRow = row;
    viewport()->update();
}

bool TableView::viewportEvent(QEvent *event)
{
    // Refreshed at the start of each paint, so a changed theme shows with the next one. Below,
    // rowAt gives -1 where there is no row, which is also the value for no hovered row.
    if (event->type() == QEvent::Paint)
        _paintColors = AppColors::of(this);
    else if (event->type() == QEvent::MouseMove)
        setHoveredRow(rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y()));
    else if (event->type() == QEvent::Leave)
        setHoveredRow(-1);
    return QTableView::viewportEvent(event);
}

void TableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
    // After Qt reports the table itself as focused, as lists of other toolkits do: the reader is on a cell.
    QMetaObject::invokeMethod(this, &TableView::reportFocus, Qt::QueuedConnection);
}

void TableView::focusOutEvent(QFocusEvent *event)
{
    _headerFocus = -1; // back in the rows when the keyboard comes again
    QTableView::focusOutEvent(event);
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

int TableView::shownColumnFrom(int column, int step) const
{
    // Starting at -1 with step 1 finds the first shown column, starting at the column count with
    // step -1 the last. At either end the given column comes back, so Left on the first caption
    // stays there.
    for (int next = column + step; next >= 0 && next < _proxy->columnCount(); next += step) {
        if (!isColumnHidden(next))
            return next;
    }
    return column;
}

int TableView::firstShownRow() const
{
    for (int row = 0; row < _proxy->rowCount(); ++row) {
        if (!isRowHidden(row))
            return row;
    }
    return -1;
}

void TableView::setHeaderFocus(int column)
{
    _headerFocus = column;
    // Both parts are repainted because the focus mark may leave one and appear in the other.
    viewport()->update();
    horizontalHeader()->viewport()->update();
    reportFocus();
}

void TableView::reportFocus()
{
    // The call from focusInEvent is queued, so the focus may have left again by the time it runs.
    if (!QAccessible::isActive() || !hasFocus())
        return;
    const QModelIndex current = currentIndex();
    if (_headerFocus < 0 && !current.isValid())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(_headerFocus >= 0 ? TableAccessible::captionIndex(_headerFocus)
                                     : TableAccessible::cellIndex(this, current.row(), current.column()));
    QAccessible::updateAccessibility(&event);
}

void TableView::keyPressEvent(QKeyEvent *event)
{
    if (_headerFocus >= 0) {
        headerKey(event);
        return;
    }
    const QModelIndex current = currentIndex();
    // The keypad modifier is not among these, so Enter on the keypad counts as plain too.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    // A button-like cell presses as a button does.
    const bool press =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (press && plain && current.isValid() && _cellActions.contains(current.column())) {
        runCellAction(current);
        return;
    }
    // The table is as tall as its rows inside the page's scroll area: a page is what shows of it, not its
    // whole height.
    const bool pageKey = event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp;
    if (pageKey && plain && current.isValid()) {
        const bool down = event->key() == Qt::Key_PageDown;
        // At least one row, so that the key still moves when nothing of the table is visible. With
        // rows of 56 and 300 visible, Page Down from row 10 (560 to 615) looks at 915 and lands on
        // row 16; Page Up looks at 260 and lands on row 4.
        const int page = std::max(_rowHeight, viewport()->visibleRegion().boundingRect().height());
        const QRect at = visualRect(current);
        int row = down ? rowAt(at.bottom() + page) : rowAt(at.top() - page);
        // A target beyond the rows gives -1, which becomes the last or the first row.
        if (row < 0)
            row = down ? _proxy->rowCount() - 1 : firstShownRow();
        setCurrentIndex(_proxy->index(row, current.column()));
        return;
    }
    // With no current cell the keyboard counts as being at the top, so Up reaches the captions
    // even in an empty table.
    const bool atTop = !current.isValid() || current.row() == firstShownRow();
    if (event->key() == Qt::Key_Up && plain && atTop && _proxy->columnCount() > 0) {
        setHeaderFocus(current.isValid() ? current.column() : shownColumnFrom(-1, 1));
        return;
    }
    QTableView::keyPressEvent(event);
}

void TableView::headerKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        setHeaderFocus(shownColumnFrom(_headerFocus, event->key() == Qt::Key_Right ? 1 : -1));
        break;
    case Qt::Key_Home:
        setHeaderFocus(shownColumnFrom(-1, 1));
        break;
    case Qt::Key_End:
        setHeaderFocus(shownColumnFrom(_proxy->columnCount(), -1));
        break;
    case Qt::Key_Down: {
        const int row = firstShownRow();
        const int column = _headerFocus;
        // Cleared before the current cell moves, so code that reacts to the move finds the
        // keyboard in the rows. The column is kept, and setHeaderFocus then repaints and reports
        // the cell arrived at. Without rows, the captions are simply left.
        _headerFocus = -1;
        if (row >= 0)
            setCurrentIndex(_proxy->index(row, column));
        setHeaderFocus(-1);
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (_model->columns().at(_headerFocus).sortable) {
            toggleSort(_headerFocus);
            // The keyboard stays on the caption, so no focus event tells a screen reader of the
            // new order; this event does.
            QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
            changed.setChild(TableAccessible::captionIndex(_headerFocus));
            QAccessible::updateAccessibility(&changed);
        }
        break;
    default:
        // Other keys are left unaccepted, so a parent widget can still act on them.
        event->ignore();
    }
}

void TableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Rows that act on a click acted on its first press: the second must not act again, closing what it
    // opened.
    const QSignalBlocker quiet(_rowAction.isEmpty() ? nullptr : this);
    // The base class still handles the press; just the view's signals are held back meanwhile.
    // Without a row action the blocker has a null pointer and blocks nothing.
    QTableView::mouseDoubleClickEvent(event);
}

void TableView::mousePressEvent(QMouseEvent *event)
{
    // A press takes the keyboard back to the rows before the base class handles it, so later keys
    // no longer go to the caption.
    if (_headerFocus >= 0)
        setHeaderFocus(-1);
    QTableView::mousePressEvent(event);
}

} // namespace talvix
