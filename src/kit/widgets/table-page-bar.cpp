/*
 * Shows which part of a table is visible and turns its pages with two buttons. A click asks the
 * table for another page; the labels, the enabled states and the bar's visibility are then
 * refreshed from the table when it emits `pageChanged`. The table counts pages from 0, while the
 * texts count from 1.
 */
#include "table-page-bar.h"

#include <QHBoxLayout>

#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/icon-button.h"
#include "widgets/table-view.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// The button is made without a parent; adding it to the bar's layout gives it one. Its colour
// depends on the enabled state at the time the colour function is called.
IconButton *stepButton(const QString &icon, const QString &tooltip, const QString &objectName)
{
    auto *button = new IconButton(icon, 20, tooltip);
    button->setObjectName(objectName);
    // 65 % of the text colour; a disabled button draws 40 % of its colour, so a disabled step is at 18 %.
    button->setColourRole([button](const AppColors &c) { return c.text(button->isEnabled() ? 0.65 : 0.45); });
    return button;
}
} // namespace

TablePageBar::TablePageBar(TableView *table, QWidget *parent) : QWidget(parent), _table(table)
{
    setObjectName(QStringLiteral("tablePageBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(4);
    _range = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.5); });
    _range->setObjectName(QStringLiteral("pageRange"));
    // The stretch of 1 gives the range the spare width, which pushes the page controls to the
    // right.
    row->addWidget(_range, 1);
    _previous = stepButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"),
                           QStringLiteral("previousPage"));
    connect(_previous, &QAbstractButton::clicked, this, [this] { step(-1); });
    row->addWidget(_previous);
    _pages =
        new TextView({}, TextView::font(12, QFont::DemiBold), [](const AppColors &c) { return c.text(0.7); });
    _pages->setObjectName(QStringLiteral("pageNumber"));
    row->addWidget(_pages);
    _next =
        stepButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"), QStringLiteral("nextPage"));
    connect(_next, &QAbstractButton::clicked, this, [this] { step(1); });
    row->addWidget(_next);
    connect(table, &TableView::pageChanged, this, &TablePageBar::follow);
    // The signal reports later changes, so the first state has to be read here.
    follow();
}

QString TablePageBar::rangeText(int page, int pageSize, int rows)
{
    const int first = page * pageSize + 1;
    // The last page may be short: page 3 of size 10 over 35 rows gives "31–35 of 35".
    const int last = qMin(rows, page * pageSize + pageSize);
    return QString::number(first) + QStringLiteral("–") + QString::number(last) + QStringLiteral(" of ") +
           QString::number(rows);
}

QString TablePageBar::pageText(int page, int pages)
{
    return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
}

void TablePageBar::step(int by)
{
    _table->setPage(_table->page() + by);
    // The page is read back from the table, so the announcement names the page it is on after the
    // call.
    AccessibleAlerts::say(this, pageText(_table->page() + 1, _table->pageCount()));
}

void TablePageBar::follow()
{
    const int rows = _table->shownRowCount();
    const int size = _table->pageSize();
    // With a size of 10, ten rows hide the bar and eleven show it. A size of 0 means no paging,
    // and the labels are then left as they were.
    setVisible(size > 0 && rows > size);
    if (size <= 0)
        return;
    const int page = _table->page();
    const int pages = _table->pageCount();
    _range->setText(rangeText(page, size, rows));
    _pages->setText(QString::number(page + 1) + QStringLiteral(" / ") + QString::number(pages));
    _pages->setAccessibleName(QStringLiteral("Page ") + _pages->text());
    _previous->setEnabled(page > 0);
    _next->setEnabled(page < pages - 1);
    // The icon colour is worked out from the enabled state, so both buttons are repainted after it
    // is set.
    _previous->update();
    _next->update();
}

} // namespace talvix
