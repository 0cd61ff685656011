/*
 * Replaces Qt's drawing of header sections with captions painted from the table's model and proxy,
 * and turns clicks on sortable columns into toggleSort. It stores no sort state: each painted
 * section asks the proxy which column is sorted and how.
 */
#include "sortable-header-view.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/sortable-header.h"
#include "widgets/table-delegate.h"
#include "widgets/table-model.h"
#include "widgets/table-proxy.h"
#include "widgets/table-view.h"

namespace talvix {

SortableHeaderView::SortableHeaderView(TableView *table) : QHeaderView(Qt::Horizontal, table), _table(table)
{
    setObjectName(QStringLiteral("tableHeader"));
    setSectionsClickable(true);
    setHighlightSections(false);
    // The captions draw their own arrows, so Qt's indicator stays off.
    setSortIndicatorShown(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setStretchLastSection(false);
    setFixedHeight(kHeight);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    connect(this, &QHeaderView::sectionClicked, this, [this](int column) {
        if (_table->tableModel()->columns().at(column).sortable)
            _table->toggleSort(column);
    });
}

void SortableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The index is the logical one, which finds the model's column whatever order the sections are
    // shown in.
    const TableModel::Column &column = _table->tableModel()->columns().at(logicalIndex);
    const TableProxy *proxy = _table->proxy();
    const SortableHeader header{column.header, column.alignment, column.sortable,
                                proxy->sortColumn() == logicalIndex,
                                proxy->sortOrder() == Qt::AscendingOrder};
    // The painter belongs to the caller, so the pen, brush and antialiasing set here are put back
    // at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    header.paint(*painter, QRectF(rect).adjusted(TableDelegate::kPadding, 2, -TableDelegate::kPadding, -2),
                 AppColors::of(this));
    // The keyboard focus is the table's, which also keeps the index of the focused caption; the
    // ring shows only while both agree.
    if (_table->hasFocus() && _table->headerFocus() == logicalIndex) {
        painter->setPen(QPen(AppColors::withOpacity(AppColors::accent(), 0.7), 1.5));
        painter->setBrush(Qt::NoBrush);
        drawRoundedRectInBands(*painter, QRectF(rect).adjusted(3, 4, -3, -4), 4);
    }
    painter->restore();
}

void SortableHeaderView::paintEvent(QPaintEvent *event)
{
    // The base paints the sections first, so the hairline lies over them, and its painter has
    // ended by the time the one below opens on the same viewport.
    QHeaderView::paintEvent(event);
    QPainter p(viewport());
    p.fillRect(QRect(0, height() - 1, viewport()->width(), 1), AppColors::of(this).text(0.08));
}

void SortableHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    const int column = logicalIndexAt(event->position().toPoint());
    // Past the last section logicalIndexAt gives -1, so that test has to come before the lookup in
    // the columns.
    const bool sortable = column >= 0 && _table->tableModel()->columns().at(column).sortable;
    viewport()->setCursor(sortable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QHeaderView::mouseMoveEvent(event);
}

} // namespace talvix
