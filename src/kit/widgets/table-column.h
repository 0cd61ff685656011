#pragma once

#include <QJsonValue>
#include <QRectF>
#include <QString>
#include <QVariant>

#include "core/export-column.h"

#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace talvix {

class AppColors;

// What a cell painter knows besides its row.
struct CellContext
{
    const AppColors &colors;
    Qt::Alignment alignment;
    bool hovered;
    // The table, for a cell whose picture arrives later and needs a repaint then.
    QWidget *view;
};

// One column of a record table, described once: the table's header and cells, its sort, its search and its
// spreadsheet export all read the same description. A column with a width share is shown; one without is
// only searched or exported. Columns are listed in their export order; the shown ones keep that order too.
template <typename Row> struct TableColumn
{
    // Names the column for sorting and tests ("value", "time").
    QString id{};
    QString header{};
    // What screen readers read as the caption of a column that shows none (a column of buttons).
    QString accessibleHeader{};
    // The column's share of the table's width; 0 keeps it off screen.
    int flex = 0;
    // A width of its own in pixels instead of a share (a narrow "#"); it is shown while `flex` is above 0.
    int fixedWidth = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    // The cell's text: drawn unless `paint` is given, and always what screen readers read.
    std::function<QString(const Row &)> text{};
    // A number sorts numerically, a text by the user's locale; a column without one is not sortable.
    std::function<QVariant(const Row &)> sortKey{};
    // Texts sort by their character codes instead, the same on every computer.
    bool sortsByCodes = false;
    // The order a first tap on the caption sorts in: from the highest unless set.
    Qt::SortOrder firstOrder = Qt::DescendingOrder;
    // The text the table's search looks in (case does not matter); a column without one is not searched.
    std::function<QString(const Row &)> search{};
    // The sheet column and each row's value in it; a column without one is not exported.
    std::optional<ExportColumn> exportAs{};
    std::function<QJsonValue(const Row &)> exportValue{};
    // What the pointer's hover says over the cell; none when not given.
    std::function<QString(const Row &)> tooltip{};
    // Draws the cell itself (an icon and two lines, a coloured pill); `box` is the cell less its padding.
    std::function<void(QPainter &, const QRectF &box, const Row &, const CellContext &)> paint{};
};

} // namespace talvix
