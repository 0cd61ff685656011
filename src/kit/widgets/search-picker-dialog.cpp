/*
 * Puts a search field in the dialog's header and, in its body, the rows followed by a no-match
 * line and a stretch. Rows sit at layout indices 0 to _count - 1, so an index means the same row
 * to the layout, to _matches and to shownCount. An edit of the field runs _filter, which only
 * shows and hides widgets.
 */
#include "search-picker-dialog.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/app-colors.h"
#include "widgets/picker-row.h"
#include "widgets/table-search-field.h"
#include "widgets/text-view.h"

namespace talvix {

SearchPickerDialog::SearchPickerDialog(int width, int maxHeight, const QString &searchHint,
                                       const QString &noneText, const QString &searchName,
                                       const QString &noneName, QWidget *parent)
    : DialogPanel(width, 0.9, parent)
{
    setMaxHeight(maxHeight);
    setPadding(QMargins(16, 18, 16, 12));
    // The side paddings of 16 each leave width - 32 for the field.
    _search = new TableSearchField(searchHint, width - 32);
    _search->setObjectName(searchName);
    _search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _search->setMaximumWidth(QWIDGETSIZE_MAX);
    _search->setMinimumWidth(0);
    connect(_search, &TableSearchField::changed, this, &SearchPickerDialog::_filter);
    setHeader(_search);

    auto *body = new QWidget;
    _rows = new QVBoxLayout(body);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _none = new TextView(noneText, TextView::font(13), [](const AppColors &c) { return c.text(0.45); });
    _none->setObjectName(noneName);
    _none->setAlignment(Qt::AlignCenter);
    _none->setMinimumHeight(80);
    _rows->addWidget(_none);
    _rows->addStretch(1);
    setBody(body);
    // Once the dialog is up, so that its route does not take the focus back.
    QTimer::singleShot(0, _search->edit(), qOverload<>(&QWidget::setFocus));
}

void SearchPickerDialog::addRow(PickerRow *row)
{
    // Inserting at _count keeps the rows ahead of the no-match line and the stretch, which the
    // lookups by index rely on.
    _rows->insertWidget(_count++, row);
}

void SearchPickerDialog::_filter(const QString &query)
{
    int shown = 0;
    for (int i = 0; i < _count; ++i) {
        const bool match = _matches(i, query);
        _rows->itemAt(i)->widget()->setVisible(match);
        shown += match ? 1 : 0;
    }
    _none->setVisible(shown == 0);
}

int SearchPickerDialog::shownCount() const
{
    int shown = 0;
    // isHidden is true just for rows that were filtered out, whereas isVisible would be false for
    // every row while the dialog is not on screen.
    for (int i = 0; i < _count; ++i)
        shown += _rows->itemAt(i)->widget()->isHidden() ? 0 : 1;
    return shown;
}

} // namespace talvix
