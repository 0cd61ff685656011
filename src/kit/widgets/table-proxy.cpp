#include "table-proxy.h"

#include "widgets/table-model.h"

namespace talvix {

TableProxy::TableProxy(TableModel *model, QObject *parent) : QSortFilterProxyModel(parent), _model(model)
{
    setSourceModel(model);
    setDynamicSortFilter(true);
}

void TableProxy::setQuery(const QString &query)
{
    _query = query;
    const QString needle = query.trimmed().toLower();
    if (needle == _needle)
        return;
    _needle = needle;
    invalidate();
}

QList<int> TableProxy::sourceRows() const
{
    QList<int> rows;
    rows.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        rows << mapToSource(index(row, 0)).row();
    return rows;
}

bool TableProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return _needle.isEmpty() || _model->matches(sourceRow, _needle);
}

bool TableProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int order = _model->compare(left.column(), left.row(), right.row());
    if (order != 0)
        return order < 0;
    // Equal keys keep the model's order, whichever the direction (a descending sort asks the other way
    // round), unless descending is the ascending order reversed.
    if (sortOrder() == Qt::AscendingOrder || _descendingReversed)
        return left.row() < right.row();
    return left.row() > right.row();
}

void TableProxy::setDescendingReversed(bool reversed)
{
    _descendingReversed = reversed;
    invalidate();
}

} // namespace talvix
