#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>

#include "widgets/table-column.h"
#include "widgets/table-model.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace talvix {

// The rows of a table as records of one type, shown, sorted, searched and exported by their columns.
template <typename Row> class RecordModel : public TableModel
{
public:
    explicit RecordModel(QList<TableColumn<Row>> columns, QObject *parent = nullptr)
        : TableModel(shownOf(columns), exportsOf(columns), parent), _columns(std::move(columns))
    {
        for (qsizetype i = 0; i < _columns.size(); ++i) {
            if (_columns.at(i).flex > 0)
                _shown << int(i);
        }
    }

    // What tells one record from another across loads (an id); rows with an empty key match none.
    void setKey(std::function<QString(const Row &)> key) { _key = std::move(key); }

    // Replaces every row. With a key, the rows change in place, so a view's selection, its current row and
    // a screen reader's place survive a reload: a row whose key stays is updated, new ones are inserted and
    // gone ones removed, and the rows end in the order given.
    void setRows(QList<Row> rows)
    {
        if (_key) {
            updateByKey(std::move(rows));
            return;
        }
        beginResetModel();
        _rows = std::move(rows);
        indexRows(0, int(_rows.size()));
        endResetModel();
    }

    void appendRows(const QList<Row> &rows)
    {
        if (rows.isEmpty())
            return;
        const int first = int(_rows.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        _rows += rows;
        indexRows(first, int(_rows.size()));
        endInsertRows();
    }

    const QList<Row> &rows() const { return _rows; }
    const Row &row(int index) const { return _rows.at(index); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= _rows.size())
            return {};
        const TableColumn<Row> &column = shown(index.column());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return column.text ? column.text(_rows.at(index.row())) : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole && column.tooltip)
            return column.tooltip(_rows.at(index.row()));
        return {};
    }

    QJsonObject exportRow(int row) const override
    {
        QJsonObject values;
        for (const TableColumn<Row> &column : _columns) {
            if (!column.exportAs)
                continue;
            const Row &record = _rows.at(row);
            values.insert(column.exportAs->key,
                          column.exportValue ? column.exportValue(record) : QJsonValue(column.text(record)));
        }
        return values;
    }

    void paintCell(QPainter &painter, const QRectF &box, int row, int column,
                   const CellContext &context) const override
    {
        shown(column).paint(painter, box, _rows.at(row), context);
    }

protected:
    QString searchText(int row) const override
    {
        QString text;
        for (const TableColumn<Row> &column : _columns) {
            if (column.search)
                text += column.search(_rows.at(row)).toLower() + QChar(0);
        }
        return text;
    }

    QVariant sortValue(int row, int column) const override { return shown(column).sortKey(_rows.at(row)); }

private:
    const TableColumn<Row> &shown(int column) const { return _columns.at(_shown.at(column)); }

    void updateByKey(QList<Row> rows)
    {
        QList<int> target = matchByKey(rows);
        removeGone(target);
        reorderKept(target);
        // The kept rows now stand in the order given: each takes its new value.
        for (qsizetype row = 0; row < target.size(); ++row)
            _rows[row] = rows.at(target.at(row));
        if (!target.isEmpty()) {
            reindexRows(0, int(target.size()));
            emit dataChanged(index(0, 0), index(int(target.size()) - 1, columnCount() - 1));
        }
        insertNew(rows, target);
    }

    // For each stored row, the index of the given row with its key, or -1 when its key is gone.
    QList<int> matchByKey(const QList<Row> &rows) const
    {
        QHash<QString, int> given;
        given.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString key = _key(rows.at(i));
            if (!key.isEmpty())
                given.insert(key, int(i)); // of two rows with one key, the later is matched
        }
        QList<int> target;
        target.reserve(_rows.size());
        for (const Row &row : _rows) {
            const auto found = given.find(_key(row));
            target << (found == given.end() ? -1 : *found);
            if (found != given.end())
                given.erase(found); // a second stored row with that key is gone
        }
        return target;
    }

    // Removes the stored rows without a target, a run at a time from the end.
    void removeGone(QList<int> &target)
    {
        for (int last = int(target.size()) - 1; last >= 0; --last) {
            if (target.at(last) >= 0)
                continue;
            int first = last;
            while (first > 0 && target.at(first - 1) < 0)
                --first;
            const int count = last - first + 1;
            beginRemoveRows({}, first, last);
            removeIndexedRows(first, count);
            _rows.remove(first, count);
            target.remove(first, count);
            endRemoveRows();
            last = first;
        }
    }

    // Moves the kept rows into the order of their targets; the persistent indexes go with them.
    void reorderKept(QList<int> &target)
    {
        if (std::is_sorted(target.cbegin(), target.cend()))
            return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<int> order(target.size()); // the row now at i was at order[i]
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&target](int a, int b) { return target.at(a) < target.at(b); });
        QList<int> position(target.size());
        QList<Row> moved;
        moved.reserve(_rows.size());
        for (qsizetype i = 0; i < order.size(); ++i) {
            position[order.at(i)] = int(i);
            moved << std::move(_rows[order.at(i)]);
        }
        _rows = std::move(moved);
        reorderIndexedRows(order);
        std::sort(target.begin(), target.end());
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &index : from)
            to << this->index(position.at(index.row()), index.column());
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Inserts the given rows that no stored row matched where they stand among the given, a run at a time.
    void insertNew(const QList<Row> &rows, const QList<int> &target)
    {
        qsizetype kept = 0;
        for (int row = 0; row < rows.size();) {
            if (kept < target.size() && target.at(kept) == row) {
                ++kept;
                ++row;
                continue;
            }
            const int first = row;
            while (row < rows.size() && (kept >= target.size() || target.at(kept) != row))
                ++row;
            beginInsertRows({}, first, row - 1);
            _rows.insert(first, row - first, Row{});
            std::copy(rows.cbegin() + first, rows.cbegin() + row, _rows.begin() + first);
            insertIndexedRows(first, row - first);
            endInsertRows();
        }
    }

    static QList<Column> shownOf(const QList<TableColumn<Row>> &columns)
    {
        QList<Column> shown;
        for (const TableColumn<Row> &column : columns) {
            if (column.flex > 0)
                shown << Column{column.id,          column.header,    column.accessibleHeader,
                                column.flex,        column.alignment, bool(column.sortKey),
                                bool(column.paint), column.firstOrder};
        }
        return shown;
    }

    static QList<ExportColumn> exportsOf(const QList<TableColumn<Row>> &columns)
    {
        QList<ExportColumn> exports;
        for (const TableColumn<Row> &column : columns) {
            if (column.exportAs)
                exports << *column.exportAs;
        }
        return exports;
    }

    QList<TableColumn<Row>> _columns;
    QList<int> _shown; // indices into _columns of the shown ones
    QList<Row> _rows;
    std::function<QString(const Row &)> _key;
};

} // namespace talvix
