#include "table-model.h"

namespace talvix {

TableModel::TableModel(QList<Column> columns, QList<ExportColumn> exports, QObject *parent)
    : QAbstractTableModel(parent), _columns(std::move(columns)), _exports(std::move(exports)),
      _keys(size_t(_columns.size()))
{
    _collator.setCaseSensitivity(Qt::CaseInsensitive);
    _collator.setNumericMode(true);
}

int TableModel::columnOf(const QString &id) const
{
    for (qsizetype i = 0; i < _columns.size(); ++i) {
        if (_columns.at(i).id == id)
            return int(i);
    }
    return -1;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_columns.size());
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= _columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return _columns.at(section).header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(_columns.at(section).alignment | Qt::AlignVCenter);
    return {};
}

bool TableModel::matches(int row, const QString &query) const
{
    return _search.at(size_t(row)).contains(query);
}

int TableModel::compare(int column, int left, int right) const
{
    const std::vector<SortKey> &keys = _keys.at(size_t(column));
    if (keys.empty())
        return 0;
    const SortKey &a = keys.at(size_t(left));
    const SortKey &b = keys.at(size_t(right));
    if (a.text && b.text)
        return a.text->compare(*b.text);
    return a.number < b.number ? -1 : b.number < a.number ? 1 : 0;
}

void TableModel::indexRows(int first, int last)
{
    _search.resize(size_t(first));
    _search.reserve(size_t(last));
    for (int row = first; row < last; ++row)
        _search.push_back(searchText(row));
    for (qsizetype column = 0; column < _columns.size(); ++column) {
        std::vector<SortKey> &keys = _keys[size_t(column)];
        if (!_columns.at(column).sortable)
            continue;
        keys.resize(size_t(first));
        keys.reserve(size_t(last));
        for (int row = first; row < last; ++row) {
            const QVariant value = sortValue(row, int(column));
            if (value.typeId() == QMetaType::QString)
                keys.push_back({0, _collator.sortKey(value.toString())});
            else
                keys.push_back({value.toDouble(), std::nullopt});
        }
    }
}

} // namespace talvix
