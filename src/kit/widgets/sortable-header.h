#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace talvix {

class AppColors;

// A column caption that shows whether the table is sorted by that column, and in which direction: the
// label and, for a sortable column, an arrow (active) or an up-and-down chevron (inactive). The header row
// of every table paints its captions with it.
struct SortableHeader
{
    QString label;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool sortable = true;
    bool active = false;
    bool ascending = false;

    static constexpr int kIconSize = 12;
    static constexpr int kGap = 2;

    // The caption inside `box`, lined up by its alignment; the label is cut with an ellipsis.
    void paint(QPainter &painter, const QRectF &box, const AppColors &colors) const;
};

} // namespace talvix
