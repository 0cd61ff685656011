#pragma once

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/export-column.h"

#include <any>
#include <functional>

class QPainter;

namespace talvix {

struct CellContext;

// The rows of a table as the view, the proxy and the export see them, whatever their record type
// (RecordModel gives the records). Its columns are the shown ones.
//
// What the table shows is worked out from copies of the rows by a job (arrangement), which the proxy runs at
// once for a small table and in a worker for one of `workerRows` rows or more; meanwhile the rows held stay
// shown. Rows given to such a table are held only once their job ended (rowsWanted, take).
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // From this many rows, tables are searched, sorted and filled in a worker (tests lower it).
    static inline int workerRows = 5000;
    static bool isLarge(qsizetype rows) { return rows >= workerRows; }

    // What the header, the proxy and the delegate need of a shown column.
    struct Column
    {
        QString id;
        QString header;
        QString accessibleHeader; // read where no caption is painted
        int flex = 1;
        int fixedWidth = 0; // pixels; 0: its share of the width
        Qt::Alignment alignment = Qt::AlignLeft;
        bool sortable = false;
        bool painted = false; // drawn by its own painter
        Qt::SortOrder firstOrder = Qt::DescendingOrder;
    };

    // How rows are shown: those whose searchable texts hold `needle` (trimmed and lower-cased; empty lets
    // every row through), sorted by the shown column `column` (-1 keeps the model's order). Numbers sort by
    // value, texts by the user's locale; equal keys keep the model's order, whichever the direction, unless
    // `descendingReversed` asks a descending sort to be the ascending one reversed.
    struct Arrangement
    {
        QString needle;
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool descendingReversed = false;
    };

    // What a job worked out: the rows shown, in order, as model rows; and when rows were wanted, the rows to
    // hold and, for each row held before, its row among them (-1 when it is gone).
    struct Prepared
    {
        QList<int> order;
        std::any rows;
        QList<int> newRowOf;
    };
    using Job = std::function<Prepared(const Arrangement &)>;

    const QList<Column> &columns() const { return _columns; }
    // The shown column with this id; -1 when there is none.
    int columnOf(const QString &id) const;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QList<ExportColumn> exportColumns() const { return _exports; }
    // The export of the rows at `rows`, in that order.
    virtual ExportRows exportJob(QList<int> rows) const = 0;
    // Draws a cell of a painted column.
    virtual void paintCell(QPainter &painter, const QRectF &box, int row, int column,
                           const CellContext &context) const = 0;

    // Rows were given that a job must work out before they are held.
    virtual bool wantsRows() const = 0;
    // A job over copies of the rows held and wanted; it may run on any thread.
    virtual Job prepare() const = 0;
    // Holds the rows a job worked out for the rows wanted last, in one step.
    virtual void take(const Prepared &prepared) = 0;

signals:
    // Rows were given that a job must work out first.
    void rowsWanted();

protected:
    TableModel(QList<Column> columns, QList<ExportColumn> exports, QObject *parent);

    // The rows of `rowCount` that `arrangement` shows, in order: those `matches` lets through (every row
    // without it), by `sortValue` (a number, or a text to compare by the locale, or by its character codes
    // with `byCodes`; the model's order without it).
    static QList<int> arrange(int rowCount, const Arrangement &arrangement,
                              const std::function<bool(int row)> &matches,
                              const std::function<QVariant(int row)> &sortValue, bool byCodes = false);

private:
    QList<Column> _columns;
    QList<ExportColumn> _exports;
};

} // namespace talvix
