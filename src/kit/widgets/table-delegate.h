#pragma once

#include <QFont>
#include <QStyledItemDelegate>

#include "widgets/laid-out-texts.h"

namespace talvix {

class TableView;

// Paints the cells of a TableView: the row's hover and focus tint and its dividing line, then the cell's
// own painter or its text. Also the drawing helpers that cell painters share.
class TableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kPadding = 10;

    explicit TableDelegate(TableView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The font of a cell's text.
    static QFont cellFont();
    // One line in `box`, cut with an ellipsis, centred vertically.
    static void paintLine(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                          const QColor &colour, Qt::Alignment alignment);
    // A line over a smaller one, the pair centred vertically; an empty second line leaves the first alone.
    static void paintLines(QPainter &painter, const QRectF &box, const QString &first, const QFont &firstFont,
                           const QColor &firstColour, const QString &second, const QFont &secondFont,
                           const QColor &secondColour, Qt::Alignment alignment);

private:
    TableView *_view;
    // The texts of its cells, which go with the table.
    mutable LaidOutTexts _texts;
};

} // namespace talvix
