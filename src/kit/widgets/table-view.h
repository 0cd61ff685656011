#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTableView>

#include <QCoro/QCoroTask>

#include "services/shell/export.service.h"
#include "widgets/app-colors.h"

#include <functional>
#include <optional>

namespace talvix {

class TableModel;
class TableProxy;

// The view of every data table: a header row of sortable captions, rows of one fixed height painted by a
// delegate (no widget per row), columns sharing the width by their shares, searched and sorted through
// its TableProxy. It is as tall as the rows it shows and scrolls with the page around it; below its
// minimum width it scrolls sideways. It shows every row, or one page of them at a time. Screen readers read
// it as a table with its header, rows and cells. Tab enters it and the next Tab leaves it; the arrows move
// inside, up to the captions. A large table is searched, sorted and filled in a worker (TableProxy): what
// depends on the rows shown follows `arranged`.
class TableView : public QTableView
{
    Q_OBJECT
public:
    // Takes `model` over.
    explicit TableView(TableModel *model, QWidget *parent = nullptr);

    TableModel *tableModel() const { return _model; }
    TableProxy *proxy() const { return _proxy; }

    void setRowHeight(int height);
    int rowHeight() const { return _rowHeight; }
    // Below this width the columns keep it and the table scrolls sideways.
    void setMinimumTableWidth(int width);

    void setQuery(const QString &query);
    QString query() const;
    // Sorts by the column with this id; an unknown id leaves the rows in the model's order.
    void sortBy(const QString &columnId, Qt::SortOrder order);
    QString sortColumnId() const;
    Qt::SortOrder sortOrder() const;
    // What a tap on a caption does: the sorted column turns round, another starts in its first order (from
    // the highest unless its column says otherwise).
    void toggleSort(int column);

    // A column whose cells do something of their own (cancel the order): a click on a cell, Enter on it and
    // its accessible action `name` run `run` for the cell's model row. The current cell then moves to the
    // row's first column: when the row goes, the cell that takes its place must not act on the next Enter.
    void setCellAction(const QString &columnId, const QString &name, std::function<void(int sourceRow)> run);
    // The action of a shown column; empty when it has none.
    QString cellActionName(int column) const;
    void runCellAction(const QModelIndex &index);
    // What activating a row does (opens it), named for screen readers: the cells of columns without an
    // action of their own offer it, and it goes as a click or Enter on the row (`activated`). A double-click
    // is one click: its second press activates nothing.
    void setRowAction(const QString &name) { _rowAction = name; }
    const QString &rowActionName() const { return _rowAction; }
    void runRowAction(const QModelIndex &index) { emit activated(index); }

    // The caption the keyboard is on, or -1 while it is in the rows: Up from the first row reaches the
    // captions, Left and Right move along them, Enter or Space sorts, Down goes back.
    int headerFocus() const { return _headerFocus; }

    // Leaves a column out of the table or brings it back; the shown columns share the width.
    void setColumnShown(const QString &columnId, bool shown);

    // A view under the first row for which `owner` holds (the row whose chart is open), as wide as the table:
    // that row grows by the view's height, and the view moves with the row as the table is sorted, searched
    // or filled again. The table takes the view over; nullptr removes the one shown.
    void setRowDetail(QWidget *detail, std::function<bool(int sourceRow)> owner);
    QWidget *rowDetail() const { return _detail; }

    // Rows for which this holds get a light accent background (the row whose chart is open).
    void setRowHighlight(std::function<bool(int sourceRow)> highlighted);
    bool isHighlighted(int sourceRow) const { return _highlighted && _highlighted(sourceRow); }

    // Shows `size` rows at a time, the page's rows in the order of the sort and search; 0 shows every row.
    void setPageSize(int size);
    int pageSize() const;
    // Limited to the pages there are: a page past the last shows the last, also when the rows shrink.
    void setPage(int page);
    int page() const;
    // 1 while there are no rows, or no pages.
    int pageCount() const;

    // Every row the search lets through, on this page or another.
    int shownRowCount() const;
    // A worker is working out what the table shows next; it shows what it showed until then.
    bool isArranging() const;
    // Rows given are being worked out: the rows held stay shown until they are taken.
    bool isTakingRows() const;
    // The model row shown at `index` of the view.
    int sourceRow(const QModelIndex &index) const;
    int hoveredRow() const { return _hoveredRow; }
    // The look the rows are being painted in: found once a paint rather than once a cell.
    AppColors paintColors() const { return _paintColors ? *_paintColors : AppColors::of(this); }

    // The rows shown, in their order, as the export writes them: made when the job runs (in a worker for an
    // export), or at once.
    ExportRows exportJob() const;
    QList<QJsonObject> exportRows() const;
    // Exports the rows shown; the export goes on after the table is closed.
    QCoro::Task<ExportResult> exportShown(QString sheetName, QString fileName) const;

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // Empty while the table is hidden: screen readers take a cell with a place on screen for one shown.
    QRect visualRect(const QModelIndex &index) const override;

signals:
    void sorted();
    // The page, the number of pages or the rows on the page changed.
    void pageChanged();
    // The rows shown changed: rows given, a search or a sort took effect.
    void arranged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void fitColumns();
    void fitHeight();
    // Finds the detail's row again, sizes the rows and puts the detail under its row.
    void placeDetail();
    // What the rows shown changed: the detail's place, the page bar, whoever follows the table.
    void followArrangement();
    void setHoveredRow(int row);
    int tableWidth() const;
    // The first shown column after (`step` 1) or before (-1) `column`, or `column` when there is none.
    int shownColumnFrom(int column, int step) const;
    int firstShownRow() const;
    void setHeaderFocus(int column);
    void headerKey(QKeyEvent *event);
    // Tells screen readers where the keyboard is: a caption, or the current cell.
    void reportFocus();

    TableModel *_model;
    TableProxy *_proxy;
    int _rowHeight = 56;
    int _minimumTableWidth = 0;
    int _hoveredRow = -1;
    std::optional<AppColors> _paintColors;
    std::function<bool(int)> _highlighted;
    QPointer<QWidget> _detail;
    std::function<bool(int)> _detailOwner;
    int _detailRow = -1; // the view row the detail is under; -1 while it shows nowhere
    int _headerFocus = -1;

    struct CellAction
    {
        QString name;
        std::function<void(int)> run;
    };
    QHash<int, CellAction> _cellActions; // by shown column
    QString _rowAction;
};

} // namespace talvix
