/*
 * Paints the table's cells. paint() lays down the background, the keyboard outline and the row
 * divider, then hands the content to the column's own painter or draws its plain text with
 * paintLine. It first opens a scope on `_texts`, and paintLine asks the current LaidOutTexts for
 * its layouts. Rows arrive in the view's order and are mapped to the source model where a record
 * or a highlight is looked up.
 */
#include "table-delegate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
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
    painter.setFont(font);
    painter.setPen(colour);
    // A text that fits its box is drawn as laid out before, where QPainter::drawText would put it; one to
    // cut short, of several lines or right to left goes the long way.
    const bool simple = painter.layoutDirection() != Qt::RightToLeft && !text.contains(QLatin1Char('\n'));
    const QTextLayout *layout = simple ? &LaidOutTexts::current().of(text, font) : nullptr;
    // A default line is invalid, which sends the texts that are not simple into the drawText
    // branch below.
    const QTextLine line = layout ? layout->lineAt(0) : QTextLine();
    // The larger of the two widths decides whether the text fits, while the placing below goes by
    // the advance alone.
    const qreal advance = line.isValid() ? qMax(line.naturalTextWidth(), line.horizontalAdvance()) : 0;
    const qreal height = line.isValid() ? line.ascent() + line.descent() : 0;
    if (!line.isValid() || advance > box.width()) {
        painter.drawText(box, int((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                         QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
        return;
    }
    // An advance of 80 in a box 100 wide gives x = 20 aligned right, 10 centred and 0 otherwise.
    const qreal x = alignment & Qt::AlignRight     ? box.width() - line.horizontalAdvance()
                    : alignment & Qt::AlignHCenter ? (box.width() - line.horizontalAdvance()) / 2
                                                   : 0;
    const qreal y = (box.height() - height) / 2;
    const QPointF position(box.x() + x, box.y() + y);
    // Like drawText, a line taller than its box is clipped to it.
    if (height <= box.height()) {
        layout->draw(&painter, position);
        return;
    }
    painter.save();
    // Intersecting keeps a clip the painter already has, and save and restore stop this one from
    // reaching the next text.
    painter.setClipRect(box, Qt::IntersectClip);
    layout->draw(&painter, position);
    painter.restore();
}

void TableDelegate::paintLines(QPainter &painter, const QRectF &box, const QString &first,
                               const QFont &firstFont, const QColor &firstColour, const QString &second,
                               const QFont &secondFont, const QColor &secondColour, Qt::Alignment alignment)
{
    // Without a second text the first is centred in the whole box instead of leaving a gap under
    // it.
    if (second.isEmpty()) {
        paintLine(painter, box, first, firstFont, firstColour, alignment);
        return;
    }
    const qreal firstHeight = QFontMetricsF(firstFont).height();
    const qreal secondHeight = QFontMetricsF(secondFont).height();
    // Centres both lines and their gap as one block: heights 16 and 14 in a box 50 high from 0
    // give top = 25 - 16.5 = 8.5, and the second line starts at 27.5.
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
    const LaidOutTexts::Scope texts(_texts);
    const AppColors colors = _view->paintColors();
    // A row with a view under it is painted in its usual height; the view covers the rest.
    QRectF cell(option.rect);
    cell.setHeight(qMin(cell.height(), qreal(_view->rowHeight())));
    const bool hovered = index.row() == _view->hoveredRow();
    // While a caption has the focus no row counts as current, so the tint and outline below
    // disappear from the cells.
    const bool keyboard = _view->hasFocus() && _view->headerFocus() < 0;
    const bool current = keyboard && index.row() == _view->currentIndex().row();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (current)
        painter->fillRect(cell, AppColors::withOpacity(AppColors::accent(), 0.1));
    // One of these three at most is drawn: the outline, else the highlight, else the hover. The
    // other cells of the keyboard's row can still get a highlight or hover over their tint.
    if (current && index == _view->currentIndex()) {
        // The cell the keyboard is on, as Enter acts on it.
        painter->setPen(QPen(AppColors::withOpacity(AppColors::accent(), 0.7), 1.5));
        painter->setBrush(Qt::NoBrush);
        drawRoundedRectInBands(*painter, cell.adjusted(2, 3, -2, -3), 6);
    } else if (_view->isHighlighted(_view->proxy()->mapToSource(index).row()))
        painter->fillRect(cell, AppColors::withOpacity(AppColors::accent(), 0.05));
    else if (hovered)
        painter->fillRect(cell, colors.text(0.03));
    // The last row has no line under it: of 10 rows, 0 to 8 get one.
    if (index.row() < index.model()->rowCount() - 1)
        painter->fillRect(QRectF(cell.left(), cell.bottom() - 1, cell.width(), 1), colors.text(0.06));

    const TableModel *model = _view->tableModel();
    const TableModel::Column &column = model->columns().at(index.column());
    const QRectF box = cell.adjusted(kPadding, 0, -kPadding, 0);
    if (column.painted) {
        const CellContext context{colors, column.alignment, hovered, _view};
        // The painter reads the record itself, so it needs the source row: after sorting, the row
        // shown first may be record 7. The text branch reads through the view's index and needs no
        // mapping.
        model->paintCell(*painter, box, _view->proxy()->mapToSource(index).row(), index.column(), context);
    } else {
        paintLine(*painter, box, index.data().toString(), cellFont(), colors.text(), column.alignment);
    }
    painter->restore();
}

} // namespace talvix
