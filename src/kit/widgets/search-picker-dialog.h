#pragma once

#include <QString>

#include "widgets/dialog-panel.h"

class QVBoxLayout;

namespace talvix {

class PickerRow;
class TableSearchField;
class TextView;

// A dialog that lists choices under a search field: the field has the focus when it opens ("Search 12
// assets…"), every edit shows only the rows that match, and a line says when none does. A tap on a row
// closes the dialog with that row's result.
class SearchPickerDialog : public DialogPanel
{
    Q_OBJECT
public:
    // `searchName` and `noneName` name the field and the line for tests.
    SearchPickerDialog(int width, int maxHeight, const QString &searchHint, const QString &noneText,
                       const QString &searchName, const QString &noneName, QWidget *parent = nullptr);

    // How many rows the list shows now.
    int shownCount() const;

protected:
    // Rows go in in the order of their indices; once all are in, `_filter({})` shows them.
    void addRow(PickerRow *row);
    void _filter(const QString &query);
    // Whether the row at `index` matches what is typed (as typed: each picker trims and folds it).
    virtual bool _matches(int index, const QString &query) const = 0;

private:
    TableSearchField *_search;
    QVBoxLayout *_rows;
    TextView *_none;
    int _count = 0;
};

} // namespace talvix
