#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QObject>

#include <memory>

namespace talvix {

class TableView;

// A TableView as screen readers read it: a table of captions and cells in the layout Qt's item views report
// their focus in (a corner, a caption per column, then per row a row caption and its cells). A caption says
// whether the table is sorted by it, and in which direction, and offers "Sort"; a cell offers its column's
// action ("Cancel order") besides selecting its row. The table makes it for itself.
class TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    static const QString kSortAction;

    explicit TableAccessible(TableView *view);
    ~TableAccessible() override;

    // Where a caption and a cell stand among the table's children.
    static int captionIndex(int column) { return column + 1; }
    static int cellIndex(const TableView *view, int row, int column);

    TableView *view() const;

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    int columnCount() const override;
    QString rowDescription(int) const override { return {}; }
    int rowCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override { _stale = true; }

private:
    // Cells keep their id while their row lives, wherever sorting or a reload moves it.
    void rekey() const;

    std::unique_ptr<QObject> _listening; // gone with the interface, and its connections with it
    mutable QHash<int, QAccessible::Id> _children;
    mutable bool _stale = false;
};

} // namespace talvix
