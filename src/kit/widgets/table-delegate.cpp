#include "table-delegate.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/table-column.h"
#include "widgets/table-model.h"
#include "widgets/table-proxy.h"
#include "widgets/table-view.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr qreal kLineGap = 3;
} // namespace

TableDelegate::TableDelegate(TableView *view) : QStyledItemDelegate(view), _view(view) {}

QFont TableDelegate::cellFont()
{
    return TextView::font(13);
}

void TableDelegate::paintLine(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                              const QColor &colour, Qt::Alignment alignment)
{
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, int((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), shown);
}

void TableDelegate::paintLines(QPainter &painter, const QRectF &box, const QString &first,
                               const QFont &firstFont, const QColor &firstColour, const QString &second,
                               const QFont &secondFont, const QColor &secondColour, Qt::Alignment alignment)
{
    if (second.isEmpty()) {
        paintLine(painter, box, first, firstFont, firstColour, alignment);
        return;
    }
    const qreal firstHeight = QFontMetricsF(firstFont).height();
    const qreal secondHeight = QFontMetricsF(secondFont).height();
    const qreal top = box.center().y() - (firstHeight + kLineGap + secondHeight) / 2;
    paintLine(painter, QRectF(box.left(), top, box.width(), firstHeight), first, firstFont, firstColour,
              alignment);
    paintLine(painter, QRectF(box.left(), top + firstHeight + kLineGap, box.width(), secondHeight), second,
              secondFont, secondColour, alignment);
}

QSize TableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {0, _view->rowHeight()};
}

void TableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    const AppColors colors = AppColors::of(_view);
    // A row with a view under it is painted in its usual height; the view covers the rest.
    QRectF cell(option.rect);
    cell.setHeight(qMin(cell.height(), qreal(_view->rowHeight())));
    const bool hovered = index.row() == _view->hoveredRow();
    const bool current = _view->hasFocus() && index.row() == _view->currentIndex().row();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (current)
        painter->fillRect(cell, AppColors::withOpacity(AppColors::accent(), 0.1));
    else if (_view->isHighlighted(_view->proxy()->mapToSource(index).row()))
        painter->fillRect(cell, AppColors::withOpacity(AppColors::accent(), 0.05));
    else if (hovered)
        painter->fillRect(cell, colors.text(0.03));
    if (index.row() < index.model()->rowCount() - 1)
        painter->fillRect(QRectF(cell.left(), cell.bottom() - 1, cell.width(), 1), colors.text(0.06));

    const TableModel *model = _view->tableModel();
    const TableModel::Column &column = model->columns().at(index.column());
    const QRectF box = cell.adjusted(kPadding, 0, -kPadding, 0);
    if (column.painted) {
        const CellContext context{colors, column.alignment, hovered, _view};
        model->paintCell(*painter, box, _view->proxy()->mapToSource(index).row(), index.column(), context);
    } else {
        paintLine(*painter, box, index.data().toString(), cellFont(), colors.text(), column.alignment);
    }
    painter->restore();
}

} // namespace talvix
