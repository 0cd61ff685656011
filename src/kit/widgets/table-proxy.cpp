/*
 * Maps the rows shown to model rows through two lists: `_order` gives the model row at each place,
 * `_position` the place of each model row or -1 when it is filtered out. A page is a window on
 * those places. Changed search or sort settings are worked out at once or by one worker job at a
 * time, while the model's own signals update the lists directly. Each path carries persistent
 * indexes over to the new rows, which keeps selections on their records, and `_taking` mutes the
 * model's signals while a prepared result is applied.
 */
#include "table-proxy.h"

#include <QPointer>

#include "core/detach.h"
#include "core/in-worker.h"

#include <algorithm>

namespace talvix {

TableProxy::TableProxy(TableModel *model, QObject *parent) : QAbstractProxyModel(parent), _model(model)
{
    setSourceModel(model);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!_taking)
            beginResetModel();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (_taking)
            return;
        // The new order is read once the model has its new rows, and set before the reset ends, so
        // views do not see old row numbers.
        setOrder(arrangedNow());
        endResetModel();
        emit arranged();
    });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsRemoved(first, last); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsInserted(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this, &TableProxy::sourceDataChanged);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &TableProxy::sourceLayoutAboutToBeChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TableProxy::sourceLayoutChanged);
    connect(model, &TableModel::rowsWanted, this, &TableProxy::rearrange);
    setOrder(arrangedNow());
}

void TableProxy::setQuery(const QString &query)
{
    _query = query;
    const QString needle = query.trimmed().toLower();
    // Typing a trailing space or changing case leaves the needle equal, so the rows are not worked
    // out again, though the query is kept as typed.
    if (needle == _arrangement.needle)
        return;
    _arrangement.needle = needle;
    rearrange();
}

void TableProxy::sort(int column, Qt::SortOrder order)
{
    _arrangement.column = column;
    _arrangement.order = order;
    rearrange();
}

void TableProxy::setDescendingReversed(bool reversed)
{
    _arrangement.descendingReversed = reversed;
    rearrange();
}

void TableProxy::setPageSize(int size)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    holdPersistent();
    // Zero or less turns paging off. The first page is shown again, as the old page number means
    // other rows under a new size.
    _pageSize = qMax(0, size);
    _page = 0;
    restorePersistent();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit arranged();
}

void TableProxy::setPage(int page)
{
    // `pageCount()` is at least 1, so the upper bound does not fall below 0 even without rows.
    page = qBound(0, page, pageCount() - 1);
    if (page == _page)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    holdPersistent();
    _page = page;
    restorePersistent();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit arranged();
}

int TableProxy::pageCount() const
{
    const int rows = int(_order.size());
    // Rounds up: 35 rows at 10 a page give (35 + 9) / 10 = 4 pages.
    return _pageSize > 0 && rows > 0 ? (rows + _pageSize - 1) / _pageSize : 1;
}

QModelIndex TableProxy::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TableProxy::parent(const QModelIndex &) const
{
    return {};
}

QModelIndex TableProxy::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

int TableProxy::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const int rows = int(_order.size());
    // On a page that starts at place 30 of 35, with a size of 10, 5 rows remain.
    return _pageSize > 0 ? qBound(0, rows - firstOnPage(), _pageSize) : rows;
}

int TableProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _model->columnCount();
}

bool TableProxy::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

QModelIndex TableProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return {};
    const int place = firstOnPage() + proxyIndex.row();
    return place < _order.size() ? _model->index(_order.at(place), proxyIndex.column()) : QModelIndex();
}

QModelIndex TableProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    // Place 12 on a page that starts at place 10 is row 2. A row that is filtered out or on
    // another page has no proxy index.
    const int row = placeOf(sourceIndex.row()) - firstOnPage();
    if (placeOf(sourceIndex.row()) < 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, sourceIndex.column());
}

QVariant TableProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are the same in proxy and model, so the section needs no mapping.
    if (orientation == Qt::Horizontal)
        return _model->headerData(section, orientation, role);
    return QAbstractProxyModel::headerData(section, orientation, role);
}

int TableProxy::placeOf(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < _position.size() ? _position.at(sourceRow) : -1;
}

void TableProxy::rearrange()
{
    // Taking a ticket makes the result of a running job late. That job's end then starts the next
    // one, so no second job is started beside it.
    _asked.start();
    if (!_working)
        arrangeNext();
}

void TableProxy::arrangeNext()
{
    // Rows still wanted need a job even when the model is small, since they are held only after
    // `take`.
    if (!_model->wantsRows() && !TableModel::isLarge(_model->rowCount())) {
        changeOrder(arrangedNow());
        return;
    }
    _working = true;
    detach(arrangeInWorker(_model->prepare(), _arrangement, _asked.newest()));
}

QCoro::Task<> TableProxy::arrangeInWorker(TableModel::Job job, TableModel::Arrangement arrangement,
                                          NewestLoad::Ticket ticket)
{
    // The proxy may be destroyed while the job runs, so no member is touched after the wait until
    // this pointer is checked.
    const QPointer<TableProxy> self(this);
    auto work = [job = std::move(job), arrangement] { return job(arrangement); };
    QCoro::Task<TableModel::Prepared> working = inWorker(std::move(work));
    const TableModel::Prepared prepared = co_await std::move(working);
    if (!self)
        co_return;
    // Cleared before `arrangeNext`, which may take the direct way and would otherwise leave the
    // flag set, stopping later changes from being worked out.
    _working = false;
    // Of changes asked for meanwhile, only the last is worked out: this result is already late.
    if (_asked.isNewest(ticket))
        applyPrepared(prepared);
    else
        arrangeNext();
}

QList<int> TableProxy::arrangedNow() const
{
    return _model->prepare()(_arrangement).order;
}

// Rebuilds `_position` from the order: [2, 0] over three model rows gives [1, -1, 0]. The entries
// must be rows the model holds at this moment. The page is pulled back when fewer pages are left.
void TableProxy::setOrder(QList<int> order)
{
    _order = std::move(order);
    _position.fill(-1, _model->rowCount());
    for (qsizetype place = 0; place < _order.size(); ++place)
        _position[_order.at(place)] = int(place);
    _page = qBound(0, _page, pageCount() - 1);
}

void TableProxy::changeOrder(QList<int> order)
{
    // Nothing moved, but `arranged` is still emitted so that listeners learn the request is done.
    if (order == _order) {
        emit arranged();
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    // Source indexes are taken with the old order and mapped back with the new one. Those whose
    // row is no longer shown become invalid. Plain indexes will do, because the model itself does
    // not change in between.
    QList<QModelIndex> sources;
    sources.reserve(from.size());
    for (const QModelIndex &index : from)
        sources << mapToSource(index);
    setOrder(std::move(order));
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &source : std::as_const(sources))
        to << mapFromSource(source);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit arranged();
}

// Puts a worker's result in place, with the new rows if there are any, as a single layout change.
void TableProxy::applyPrepared(const TableModel::Prepared &prepared)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    const bool newRows = prepared.rows.has_value();
    // The model row each persistent index follows: its record's row among the new rows; for a record that is
    // gone, as in any list, the next one shown that stays (else the one before).
    const auto newRowOf = [&prepared](int row) {
        // An empty list means that the row numbers did not change.
        return prepared.newRowOf.isEmpty() ? row : prepared.newRowOf.at(row);
    };
    // With rows 4, 1, 3 shown in that order, and row 1 gone, an index on row 1 looks ahead to row
    // 3 and takes that row's new number.
    const auto follow = [&](int row) {
        if (row < 0 || !newRows || newRowOf(row) >= 0)
            return row < 0 ? -1 : newRowOf(row);
        const int place = placeOf(row);
        for (int next = place + 1; place >= 0 && next < _order.size(); ++next) {
            if (newRowOf(_order.at(next)) >= 0)
                return newRowOf(_order.at(next));
        }
        for (int before = place - 1; before >= 0; --before) {
            if (newRowOf(_order.at(before)) >= 0)
                return newRowOf(_order.at(before));
        }
        return -1;
    };
    // Collected before `take`, because the mapping and the search for a neighbour need the old
    // order and old row numbers.
    QList<QPair<int, int>> rows; // model row and column of each persistent index, after the change
    rows.reserve(from.size());
    for (const QModelIndex &index : from)
        rows.append({follow(mapToSource(index).row()), index.column()});
    if (newRows) {
        // The model's signals during `take` are ignored, as this method announces the whole change
        // itself.
        _taking = true;
        _model->take(prepared);
        _taking = false;
    }
    setOrder(prepared.order);
    QModelIndexList to;
    to.reserve(from.size());
    for (const auto &[row, column] : std::as_const(rows))
        to << (row >= 0 ? mapFromSource(_model->index(row, column)) : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit arranged();
}

// Remembers the proxy's persistent indexes along with persistent indexes of the model, which the
// model keeps up to date while its rows move or go. `restorePersistent` must follow once the new
// order or page is set.
void TableProxy::holdPersistent()
{
    _heldFrom = persistentIndexList();
    _held.clear();
    _held.reserve(_heldFrom.size());
    for (const QModelIndex &index : std::as_const(_heldFrom))
        _held << QPersistentModelIndex(mapToSource(index));
}

void TableProxy::restorePersistent()
{
    // Kept in the order of `_heldFrom`, since old and new indexes are paired by position.
    QModelIndexList to;
    to.reserve(_held.size());
    for (const QPersistentModelIndex &source : std::as_const(_held))
        to << mapFromSource(source);
    changePersistentIndexList(_heldFrom, to);
    _heldFrom.clear();
    _held.clear();
}

void TableProxy::sourceRowsAboutToBeRemoved(int first, int last)
{
    if (_taking)
        return;
    // With pages, a removal also pulls rows in from the next page, so it is announced as a layout
    // change that `sourceRowsRemoved` completes.
    if (_pageSize > 0) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        holdPersistent();
        return;
    }
    QList<int> places;
    for (int row = first; row <= last; ++row) {
        if (placeOf(row) >= 0)
            places << placeOf(row);
    }
    std::sort(places.begin(), places.end());
    // A run of places at a time, from the end, so that the places before stay.
    while (!places.isEmpty()) {
        // Places 2, 3 and 7 go as two runs: 7 first, then 2 to 3.
        const int end = places.takeLast();
        int start = end;
        while (!places.isEmpty() && places.last() == start - 1)
            start = places.takeLast();
        beginRemoveRows({}, start, end);
        _order.remove(start, end - start + 1);
        // The model still holds the rows here, so `_order` keeps the old numbers until
        // `sourceRowsRemoved` shifts them.
        setOrder(_order);
        endRemoveRows();
    }
}

void TableProxy::sourceRowsRemoved(int first, int last)
{
    if (_taking)
        return;
    const int count = last - first + 1;
    // Rows after the removed ones move up: when rows 2 to 3 go, row 5 becomes 3.
    for (int &row : _order) {
        if (row > last)
            row -= count;
    }
    if (_pageSize > 0) {
        setOrder(arrangedNow());
        restorePersistent();
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        setOrder(_order);
    }
    emit arranged();
}

void TableProxy::sourceRowsInserted(int first, int last)
{
    if (_taking)
        return;
    const int count = last - first + 1;
    // Rows from the insertion point on move down: two rows inserted at 3 turn row 3 into 5.
    for (int &row : _order) {
        if (row >= first)
            row += count;
    }
    setOrder(_order);
    const QList<int> wanted = arrangedNow();
    // With pages, a new row can push others over a page's edge, so the change is announced as a
    // layout change.
    if (_pageSize > 0) {
        changeOrder(wanted);
        return;
    }
    // The rows held keep their order among themselves: the new ones go in where they stand, a run at a time.
    const auto isNew = [first, last](int row) { return row >= first && row <= last; };
    // With new rows 1 and 2, a held order of [0, 3] and a wanted [1, 0, 2, 3], the first run goes
    // in at place 0 and the second at place 2.
    for (int place = 0; place < wanted.size();) {
        if (!isNew(wanted.at(place))) {
            ++place;
            continue;
        }
        int end = place;
        while (end < wanted.size() && isNew(wanted.at(end)))
            ++end;
        beginInsertRows({}, place, end - 1);
        _order = _order.mid(0, place) + wanted.mid(place, end - place) + _order.mid(place);
        setOrder(_order);
        endInsertRows();
        place = end;
    }
    // Settles any difference still left; when the orders already match, this just emits
    // `arranged`.
    changeOrder(wanted);
}

void TableProxy::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QList<int> &roles)
{
    if (_taking)
        return;
    // A changed value can move, hide or reveal its row, so the order is updated first and the
    // change is then reported at the new rows.
    changeOrder(arrangedNow());
    // Starts as an empty range. Changed rows shown at 2 and 9 are reported as 2 to 9, including
    // the rows between them.
    int top = rowCount();
    int bottom = -1;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex shown = mapFromSource(_model->index(row, 0));
        if (shown.isValid()) {
            top = std::min(top, shown.row());
            bottom = std::max(bottom, shown.row());
        }
    }
    if (bottom >= 0)
        emit dataChanged(index(top, topLeft.column()), index(bottom, bottomRight.column()), roles);
}

void TableProxy::sourceLayoutAboutToBeChanged()
{
    if (_taking)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    holdPersistent();
}

void TableProxy::sourceLayoutChanged()
{
    if (_taking)
        return;
    // The model's row numbers may all mean other records now, so the order is worked out afresh
    // before the held indexes are mapped back.
    setOrder(arrangedNow());
    restorePersistent();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit arranged();
}

} // namespace talvix
