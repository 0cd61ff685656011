/*
 * Answers column and header questions from the columns given at construction, and works out which
 * rows are shown in which order. The sorting helper is static and reads just its arguments, so a
 * job can call it without touching the model. It filters row numbers first, makes one sort key for
 * each row kept, sorts places in that list and finally turns the places back into row numbers.
 */
#include "table-model.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace talvix {

namespace {
struct SortKey
{
    double number = 0;
    std::optional<QCollatorSortKey> text;
    std::optional<QString> codes;
};

// Below 0 when `a` sorts before `b`: texts by the collator or by their codes, anything else by its number.
int compare(const SortKey &a, const SortKey &b)
{
    if (a.text && b.text)
        return a.text->compare(*b.text);
    if (a.codes && b.codes)
        return a.codes->compare(*b.codes);
    return a.number < b.number ? -1 : b.number < a.number ? 1 : 0;
}
} // namespace

TableModel::TableModel(QList<Column> columns, QList<ExportColumn> exports, QObject *parent)
    : QAbstractTableModel(parent), _columns(std::move(columns)), _exports(std::move(exports))
{}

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

QList<int> TableModel::arrange(int rowCount, const Arrangement &arrangement,
                               const std::function<bool(int)> &matches,
                               const std::function<QVariant(int)> &sortValue, bool byCodes)
{
    QList<int> order;
    order.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        // An empty `matches` lets every row through. The needle and the column in `arrangement`
        // are not read here; they take effect through the two functions passed in.
        if (!matches || matches(row))
            order << row;
    }
    if (!sortValue)
        return order;
    QCollator collator; // the user's locale, as set now
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as numbers, so "item 2" comes before "item 10".
    collator.setNumericMode(true);
    // Keys are made once per row, so the comparisons below call neither `sortValue` nor the
    // collator's key building again.
    std::vector<SortKey> keys;
    keys.reserve(size_t(order.size()));
    for (const int row : std::as_const(order)) {
        const QVariant value = sortValue(row);
        // Whatever is not a string sorts by its double; a value that cannot be converted, such as
        // an empty variant, counts as 0.
        if (value.typeId() != QMetaType::QString)
            keys.push_back({value.toDouble(), std::nullopt, std::nullopt});
        else if (byCodes)
            keys.push_back({0, std::nullopt, value.toString()});
        else
            keys.push_back({0, collator.sortKey(value.toString()), std::nullopt});
    }
    // A place indexes both `keys` and `order`, so sorting places leaves those two lists matched.
    std::vector<int> places(keys.size());
    std::iota(places.begin(), places.end(), 0);
    // Stable: equal keys keep the model's order both ways, unless descending is ascending reversed.
    const bool ascending = arrangement.order == Qt::AscendingOrder;
    const bool reversed = !ascending && arrangement.descendingReversed;
    // With keys 5, 5, 7 for rows 0, 1, 2, plain descending gives 2, 0, 1. Reversed sorts ascending
    // to 0, 1, 2 and is then turned round to 2, 1, 0.
    std::stable_sort(places.begin(), places.end(), [&keys, ascending, reversed](int left, int right) {
        const int order = compare(keys[size_t(left)], keys[size_t(right)]);
        return ascending || reversed ? order < 0 : order > 0;
    });
    if (reversed)
        std::reverse(places.begin(), places.end());
    QList<int> sorted;
    sorted.reserve(order.size());
    for (const int place : places)
        sorted << order.at(place);
    return sorted;
}

} // namespace talvix
