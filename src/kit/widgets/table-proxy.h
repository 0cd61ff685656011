#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/newest-load.h"
#include "widgets/table-model.h"

namespace talvix {

// The rows of a table model as shown: those whose searchable texts hold the query, sorted by one column
// (numbers by value, texts by the user's locale; equal keys keep the model's order, unless a descending sort
// is to be the ascending one reversed), one page of them at a time or all. A small table is arranged at once;
// a large one (TableModel::workerRows) in a worker, its rows, search and sort changing on screen in one step
// once the worker is done, each row's place kept on its record: until then the table shows what it showed,
// and of changes asked for meanwhile only the last is worked out.
class TableProxy : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit TableProxy(TableModel *model, QObject *parent = nullptr);

    TableModel *tableModel() const { return _model; }

    // The search text as typed; surrounding white space and letter case do not count.
    void setQuery(const QString &query);
    QString query() const { return _query; }
    // By a shown column; -1 keeps the model's order. What is asked for, also while it is being worked out.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return _arrangement.column; }
    Qt::SortOrder sortOrder() const { return _arrangement.order; }

    // `size` rows at a time, the page's rows in the order of the sort and search; 0 shows every row.
    void setPageSize(int size);
    int pageSize() const { return _pageSize; }
    // Limited to the pages there are, also when the rows shrink.
    void setPage(int page);
    int page() const { return _page; }
    // 1 while there are no rows, or no pages.
    int pageCount() const;

    // A descending sort shows exactly the ascending order reversed: rows with equal keys in the reverse of
    // the model's order.
    void setDescendingReversed(bool reversed);

    // The model rows the search lets through, in their order, on every page.
    const QList<int> &sourceRows() const { return _order; }
    // A worker is working out what the table shows next.
    bool isArranging() const { return _working; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // What the table shows changed: its rows, their order, the search or the page.
    void arranged();

private:
    // The query, the sort or the rows wanted changed: the table is arranged anew, at once or in a worker.
    void rearrange();
    void arrangeNext();
    QCoro::Task<> arrangeInWorker(TableModel::Job job, TableModel::Arrangement arrangement,
                                  NewestLoad::Ticket ticket);
    // What a worker worked out, in one step: the persistent indexes follow their records.
    void applyPrepared(const TableModel::Prepared &prepared);
    // The rows of the model as held, arranged now.
    QList<int> arrangedNow() const;
    // The whole order changes in one step; persistent indexes stay on their model rows.
    void changeOrder(QList<int> order);
    void setOrder(QList<int> order);
    // The model row at a place of the order, and the place of a model row (-1 when not shown).
    int firstOnPage() const { return _pageSize > 0 ? _page * _pageSize : 0; }
    int placeOf(int sourceRow) const;

    // The model's own changes of rows, for a small table.
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceRowsInserted(int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);
    void sourceLayoutAboutToBeChanged();
    void sourceLayoutChanged();
    // Where rows move across pages, a change of rows is a change of layout: the persistent indexes are held
    // as model indexes meanwhile.
    void holdPersistent();
    void restorePersistent();

    TableModel *_model;
    QString _query;
    TableModel::Arrangement _arrangement;
    int _pageSize = 0;
    int _page = 0;
    QList<int> _order;    // the model rows shown, on every page
    QList<int> _position; // for each model row, its place in _order; -1 when the search leaves it out
    NewestLoad _asked;    // each change asked for takes a ticket: a worker's result applies only to the last
    bool _working = false;
    bool _taking = false; // the model takes what a worker worked out: its own signals are not followed
    QModelIndexList _heldFrom;
    QList<QPersistentModelIndex> _held;
};

} // namespace talvix
