#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "widgets/choice-menu.h"

namespace talvix {

class TableView;

// One order of a sort menu: its key, its text, and the column and direction it sorts the table by.
struct SortChoice
{
    QVariant key;
    QString label;
    QString column;
    Qt::SortOrder order;
};

// The orders a sort menu offers over a table and which one is current: a chosen order sorts the table, a
// sort from the table's header makes the matching order current, and the menu's entries come from here.
class SortChoices
{
public:
    SortChoices(QList<SortChoice> choices, QVariant current);

    const QVariant &current() const { return _current; }
    void setCurrent(const QVariant &key) { _current = key; }
    // Sorts `table` in the order with `key` and makes it current; false, changing nothing, for an unknown
    // key.
    bool sort(TableView *table, const QVariant &key);
    // Makes current the order `table` is sorted in; false, keeping the current one, when no order matches.
    bool follow(const TableView *table);
    // The menu's entries, the current one selected.
    QList<Choice> menu() const;
    // The current order's text; empty without one.
    QString label() const;

private:
    QList<SortChoice> _choices;
    QVariant _current;
};

} // namespace talvix
