#pragma once

#include <QHeaderView>

namespace talvix {

class TableView;

// The header row of a TableView: each caption painted as a SortableHeader, a hairline under the row, and
// a tap on a sortable caption sorts the table by it.
class SortableHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    explicit SortableHeaderView(TableView *table);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    TableView *_table;
};

} // namespace talvix
