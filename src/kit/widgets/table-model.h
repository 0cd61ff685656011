#pragma once

#include <QAbstractTableModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/export-column.h"

#include <optional>
#include <vector>

class QPainter;

namespace talvix {

struct CellContext;

// The rows of a table as the view, the proxy and the export see them, whatever their record type
// (RecordModel gives the records). Its columns are the shown ones. Search texts and sort keys are worked
// out once per row when rows arrive, so searching and sorting thousands of rows stays within a frame.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // What the header, the proxy and the delegate need of a shown column.
    struct Column
    {
        QString id;
        QString header;
        QString accessibleHeader; // read where no caption is painted
        int flex = 1;
        Qt::Alignment alignment = Qt::AlignLeft;
        bool sortable = false;
        bool painted = false; // drawn by its own painter
        Qt::SortOrder firstOrder = Qt::DescendingOrder;
    };

    const QList<Column> &columns() const { return _columns; }
    // The shown column with this id; -1 when there is none.
    int columnOf(const QString &id) const;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether a row's searchable texts hold the query (trimmed and lower-cased by the caller).
    bool matches(int row, const QString &query) const;
    // Below 0 when the row `left` sorts before `right` by a sortable column, 0 for equal keys.
    int compare(int column, int left, int right) const;

    QList<ExportColumn> exportColumns() const { return _exports; }
    virtual QJsonObject exportRow(int row) const = 0;
    // Draws a cell of a painted column.
    virtual void paintCell(QPainter &painter, const QRectF &box, int row, int column,
                           const CellContext &context) const = 0;

protected:
    TableModel(QList<Column> columns, QList<ExportColumn> exports, QObject *parent);

    // The row's searchable texts, lower-cased, each followed by a NUL (which no query holds).
    virtual QString searchText(int row) const = 0;
    // A number, or a text to compare by the locale.
    virtual QVariant sortValue(int row, int column) const = 0;
    // Works out the keys of rows [first, last) once they are stored; forgets those from `first` on.
    void indexRows(int first, int last);
    // Keep the keys in step with rows changed in place: `count` rows stored at `first` were inserted or are
    // about to be removed, the rows [first, last) hold new values, or the row now at i was at order[i].
    void insertIndexedRows(int first, int count);
    void removeIndexedRows(int first, int count);
    void reindexRows(int first, int last);
    void reorderIndexedRows(const QList<int> &order);

private:
    struct SortKey
    {
        double number = 0;
        std::optional<QCollatorSortKey> text;
    };

    SortKey sortKey(int row, int column) const;

    QList<Column> _columns;
    QList<ExportColumn> _exports;
    QCollator _collator;
    std::vector<QString> _search;
    std::vector<std::vector<SortKey>> _keys; // by column, then row; empty for a column not sortable
};

} // namespace talvix
