/*
 * Builds a row of leading controls, stacked titles and trailing controls inside a centred column.
 * Sizes start at their wide values, and fitWindow switches them for the header and the page's
 * columns together when it is called.
 */
#include "page-header.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/text-view.h"

namespace talvix {

PageHeader::PageHeader(const QString &title, int maxWidth, QWidget *parent)
    : CentredColumn(maxWidth, parent), _row(new QHBoxLayout),
      _title(
          new TextView(title, TextView::font(26, QFont::Bold), [](const AppColors &c) { return c.text(); })),
      _subtitle(new TextView({}, TextView::font(14), [](const AppColors &c) { return c.text(0.5); }))
{
    _row->setContentsMargins(0, 24, 0, 16);
    _row->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    setAccessibleRole(_title, QAccessible::Heading);
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    _row->addLayout(titles, 1);
    column()->addLayout(_row);
}

void PageHeader::addControl(QWidget *control)
{
    _row->addWidget(control, 0, Qt::AlignVCenter);
}

void PageHeader::addLeading(QWidget *control)
{
    // Index 0 puts a later control before an earlier one: adding A, then B gives B, A, title.
    _row->insertWidget(0, control, 0, Qt::AlignVCenter);
}

bool PageHeader::fitWindow(QWidget *page)
{
    const bool compact = page->window()->width() < kCompactWidth;
    // A width of 699 is compact and 700 is not. Resizing without crossing that limit changes
    // nothing, so the caller need not lay out again.
    if (compact == _compact)
        return false;
    _compact = compact;
    // The search is recursive, so nested columns follow too; one added later keeps its own margin
    // until the next switch.
    for (auto *column : page->findChildren<CentredColumn *>())
        column->setSideMargin(compact ? 16 : 24);
    _title->setFont(TextView::font(compact ? 19 : 26, QFont::Bold));
    _subtitle->setFont(TextView::font(compact ? 12 : 14));
    return true;
}

} // namespace talvix
