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
    const Column &column = _columns.at(section);
    if (role == Qt::DisplayRole)
        return column.header;
    if (role == Qt::AccessibleTextRole)
        return column.header.isEmpty() ? column.accessibleHeader : column.header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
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
    removeIndexedRows(first, int(_search.size()) - first);
    insertIndexedRows(first, last - first);
}

void TableModel::insertIndexedRows(int first, int count)
{
    std::vector<QString> search;
    search.reserve(size_t(count));
    for (int row = first; row < first + count; ++row)
        search.push_back(searchText(row));
    _search.insert(_search.begin() + first, std::make_move_iterator(search.begin()),
                   std::make_move_iterator(search.end()));
    for (qsizetype column = 0; column < _columns.size(); ++column) {
        if (!_columns.at(column).sortable)
            continue;
        std::vector<SortKey> keys;
        keys.reserve(size_t(count));
        for (int row = first; row < first + count; ++row)
            keys.push_back(sortKey(row, int(column)));
        std::vector<SortKey> &stored = _keys[size_t(column)];
        stored.insert(stored.begin() + first, std::make_move_iterator(keys.begin()),
                      std::make_move_iterator(keys.end()));
    }
}

void TableModel::removeIndexedRows(int first, int count)
{
    _search.erase(_search.begin() + first, _search.begin() + first + count);
    for (qsizetype column = 0; column < _columns.size(); ++column) {
        std::vector<SortKey> &keys = _keys[size_t(column)];
        if (_columns.at(column).sortable)
            keys.erase(keys.begin() + first, keys.begin() + first + count);
    }
}

void TableModel::reindexRows(int first, int last)
{
    for (int row = first; row < last; ++row)
        _search[size_t(row)] = searchText(row);
    for (qsizetype column = 0; column < _columns.size(); ++column) {
        if (!_columns.at(column).sortable)
            continue;
        for (int row = first; row < last; ++row)
            _keys[size_t(column)][size_t(row)] = sortKey(row, int(column));
    }
}

void TableModel::reorderIndexedRows(const QList<int> &order)
{
    const auto reorder = [&order](auto &values) {
        std::remove_reference_t<decltype(values)> moved;
        moved.reserve(values.size());
        for (const int from : order)
            moved.push_back(std::move(values[size_t(from)]));
        values = std::move(moved);
    };
    reorder(_search);
    for (qsizetype column = 0; column < _columns.size(); ++column) {
        if (_columns.at(column).sortable)
            reorder(_keys[size_t(column)]);
    }
}

TableModel::SortKey TableModel::sortKey(int row, int column) const
{
    const QVariant value = sortValue(row, column);
    if (value.typeId() == QMetaType::QString)
        return {0, _collator.sortKey(value.toString())};
    return {value.toDouble(), std::nullopt};
}

} // namespace talvix
