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
    // round).
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

} // namespace talvix
