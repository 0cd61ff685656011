#pragma once

#include <QJsonObject>
#include <QList>

#include "widgets/table-column.h"
#include "widgets/table-model.h"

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

    // Replaces every row.
    void setRows(QList<Row> rows)
    {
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

    static QList<Column> shownOf(const QList<TableColumn<Row>> &columns)
    {
        QList<Column> shown;
        for (const TableColumn<Row> &column : columns) {
            if (column.flex > 0)
                shown << Column{column.id,        column.header,        column.flex,
                                column.alignment, bool(column.sortKey), bool(column.paint),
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
};

} // namespace talvix
