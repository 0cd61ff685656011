#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>

#include "core/in-worker.h"
#include "widgets/table-column.h"
#include "widgets/table-model.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <utility>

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

    // A large table's records go with it in a worker: freeing them all is work that grows with the data.
    ~RecordModel() override
    {
        releaseLarge(std::move(_rows));
        if (_wanted)
            releaseLarge(std::move(*_wanted));
    }

    // What tells one record from another across loads (an id); rows with an empty key match none.
    void setKey(std::function<QString(const Row &)> key) { _key = std::move(key); }

    // Replaces every row. With a key, the rows change in place, so a view's selection, its current row and
    // a screen reader's place survive a reload: a row whose key stays is updated, new ones are inserted and
    // gone ones removed, and the rows end in the order given. Rows of a large table are held once a job
    // worked them out (the rows held stay until then), then in one step.
    void setRows(QList<Row> rows)
    {
        if (_wanted || isLarge(rows.size()) || isLarge(_rows.size())) {
            _wanted = std::move(rows);
            _wantedAppended.clear();
            emit rowsWanted();
        } else if (_key) {
            updateByKey(std::move(rows));
        } else {
            beginResetModel();
            _rows = std::move(rows);
            endResetModel();
        }
    }

    void appendRows(const QList<Row> &rows)
    {
        if (rows.isEmpty())
            return;
        if (_wanted || !_wantedAppended.isEmpty() || isLarge(_rows.size() + rows.size())) {
            _wantedAppended += rows;
            emit rowsWanted();
            return;
        }
        const int first = int(_rows.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        _rows += rows;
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

    ExportRows exportJob(QList<int> rows) const override
    {
        return exportJob(_columns, _rows, std::move(rows));
    }

    // The export of the `records` at `order` under `columns`. The job shares the records with the table (read
    // only, never copied) and makes each row's JSON as it is written.
    static ExportRows exportJob(QList<TableColumn<Row>> columns, QList<Row> records, QList<int> order)
    {
        return [columns = std::move(columns), records = std::move(records),
                order = std::move(order)](const ExportRowSink &row) {
            for (const int at : order)
                row(exportRecord(columns, records.at(at)));
        };
    }

    // The export of those of `records` that `keep` keeps, in their order: some of a long list without a list
    // of their places.
    static ExportRows exportJob(QList<TableColumn<Row>> columns, QList<Row> records,
                                std::function<bool(const Row &)> keep)
    {
        return [columns = std::move(columns), records = std::move(records),
                keep = std::move(keep)](const ExportRowSink &row) {
            for (const Row &record : records) {
                if (keep(record))
                    row(exportRecord(columns, record));
            }
        };
    }

    void paintCell(QPainter &painter, const QRectF &box, int row, int column,
                   const CellContext &context) const override
    {
        shown(column).paint(painter, box, _rows.at(row), context);
    }

    bool wantsRows() const override { return _wanted || !_wantedAppended.isEmpty(); }

    Job prepare() const override
    {
        return [held = _rows, wanted = _wanted, appended = _wantedAppended, key = _key, columns = _columns,
                shown = _shown](const Arrangement &arrangement) {
            Prepared prepared;
            if (!wanted && appended.isEmpty()) {
                prepared.order = arrangeRows(held, columns, shown, arrangement);
                return prepared;
            }
            QList<Row> rows = wanted ? *wanted : held; // shared, not copied, unless rows are appended
            if (!appended.isEmpty())
                rows += appended;
            if (wanted)
                prepared.newRowOf = key ? matchByKey(held, rows, key) : QList<int>(held.size(), -1);
            prepared.order = arrangeRows(rows, columns, shown, arrangement);
            prepared.rows = std::move(rows);
            return prepared;
        };
    }

    void take(const Prepared &prepared) override
    {
        emit layoutAboutToBeChanged();
        releaseLarge(std::exchange(_rows, std::any_cast<QList<Row>>(prepared.rows)));
        _wanted.reset();
        _wantedAppended.clear();
        emit layoutChanged();
    }

private:
    static QJsonObject exportRecord(const QList<TableColumn<Row>> &columns, const Row &record)
    {
        QJsonObject values;
        for (const TableColumn<Row> &column : columns) {
            if (column.exportAs)
                values.insert(column.exportAs->key, column.exportValue ? column.exportValue(record)
                                                                       : QJsonValue(column.text(record)));
        }
        return values;
    }

    static void releaseLarge(QList<Row> rows)
    {
        if (isLarge(rows.size()))
            releaseInWorker(std::move(rows));
    }

    const TableColumn<Row> &shown(int column) const { return _columns.at(_shown.at(column)); }

    static QList<int> arrangeRows(const QList<Row> &rows, const QList<TableColumn<Row>> &columns,
                                  const QList<int> &shown, const Arrangement &arrangement)
    {
        // A row's searchable texts, lower-cased, each followed by a NUL (which no needle holds).
        QString text;
        std::function<bool(int)> matches;
        if (!arrangement.needle.isEmpty()) {
            matches = [&rows, &columns, &text, &needle = arrangement.needle](int row) {
                text.clear();
                for (const TableColumn<Row> &column : columns) {
                    if (column.search) {
                        text += column.search(rows.at(row)).toLower();
                        text += QChar(0);
                    }
                }
                return text.contains(needle);
            };
        }
        std::function<QVariant(int)> sortValue;
        bool byCodes = false;
        if (arrangement.column >= 0 && arrangement.column < shown.size()) {
            const TableColumn<Row> &sorted = columns.at(shown.at(arrangement.column));
            if (const auto &key = sorted.sortKey)
                sortValue = [&rows, &key](int row) { return key(rows.at(row)); };
            byCodes = sorted.sortsByCodes;
        }
        return arrange(int(rows.size()), arrangement, matches, sortValue, byCodes);
    }

    // For each row held, the index of the given row with its key, or -1 when its key is gone.
    static QList<int> matchByKey(const QList<Row> &held, const QList<Row> &rows,
                                 const std::function<QString(const Row &)> &key)
    {
        QHash<QString, int> given;
        given.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString k = key(rows.at(i));
            if (!k.isEmpty())
                given.insert(k, int(i)); // of two rows with one key, the later is matched
        }
        QList<int> target;
        target.reserve(held.size());
        for (const Row &row : held) {
            const auto found = given.find(key(row));
            target << (found == given.end() ? -1 : *found);
            if (found != given.end())
                given.erase(found); // a second held row with that key is gone
        }
        return target;
    }

    void updateByKey(QList<Row> rows)
    {
        QList<int> target = matchByKey(_rows, rows, _key);
        removeGone(target);
        reorderKept(target);
        // The kept rows now stand in the order given: each takes its new value.
        for (qsizetype row = 0; row < target.size(); ++row)
            _rows[row] = rows.at(target.at(row));
        if (!target.isEmpty())
            emit dataChanged(index(0, 0), index(int(target.size()) - 1, columnCount() - 1));
        insertNew(rows, target);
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
            endInsertRows();
        }
    }

    static QList<Column> shownOf(const QList<TableColumn<Row>> &columns)
    {
        QList<Column> shown;
        for (const TableColumn<Row> &column : columns) {
            if (column.flex > 0)
                shown << Column{
                    column.id,         column.header,    column.accessibleHeader, column.flex,
                    column.fixedWidth, column.alignment, bool(column.sortKey),    bool(column.paint),
                    column.firstOrder};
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
    // Rows given to a large table, held once a job worked them out: a replacement, then rows appended.
    std::optional<QList<Row>> _wanted;
    QList<Row> _wantedAppended;
};

} // namespace talvix
