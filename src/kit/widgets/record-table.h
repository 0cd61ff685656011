#pragma once

#include "widgets/record-model.h"
#include "widgets/table-view.h"

namespace talvix {

// A table of records of one type, described by its columns. Adding a table is a column list:
//
//     auto *table = new RecordTable<HeldAsset>({
//         {.id = "asset", .header = "Asset", .flex = 3,
//          .text = [](const HeldAsset &a) { return a.symbol; },
//          .sortKey = [](const HeldAsset &a) { return QVariant(a.symbol); },
//          .search = [](const HeldAsset &a) { return a.symbol; },
//          .exportAs = ExportColumn{"symbol", "Asset", "text"}},
//         {.id = "name", .search = ..., .exportAs = ..., .exportValue = ...}, // searched and exported only
//     });
//     table->setKey([](const HeldAsset &a) { return a.symbol; }); // a reload then keeps the selection
//     table->setRows(assets);
template <typename Row> class RecordTable : public TableView
{
public:
    explicit RecordTable(QList<TableColumn<Row>> columns, QWidget *parent = nullptr)
        : TableView(new RecordModel<Row>(std::move(columns)), parent)
    {}

    RecordModel<Row> *records() const { return static_cast<RecordModel<Row> *>(tableModel()); }
    // What tells one record from another across reloads, for a table that is filled again while shown.
    void setKey(std::function<QString(const Row &)> key) { records()->setKey(std::move(key)); }
    void setRows(QList<Row> rows) { records()->setRows(std::move(rows)); }
    void appendRows(const QList<Row> &rows) { records()->appendRows(rows); }
    // The record shown at `index` of the view.
    const Row &rowAt(const QModelIndex &index) const { return records()->row(sourceRow(index)); }
    // The column's cells run `run` on their record: see TableView::setCellAction.
    void setCellAction(const QString &columnId, const QString &name, std::function<void(const Row &)> run)
    {
        TableView::setCellAction(columnId, name,
                                 [this, run = std::move(run)](int row) { run(records()->row(row)); });
    }
    // Records for which this holds get a light accent background.
    void setHighlight(std::function<bool(const Row &)> highlighted)
    {
        setRowHighlight([this, highlighted = std::move(highlighted)](int row) {
            return highlighted(records()->row(row));
        });
    }
};

} // namespace talvix
