/*
 * Keeps the current key of a sort menu in step with a table, both ways: sort goes from a key to a
 * column and order, follow from a column and order back to a key. Both take the first choice that
 * matches.
 */
#include "sort-choices.h"

#include "widgets/table-view.h"

#include <algorithm>

namespace talvix {

SortChoices::SortChoices(QList<SortChoice> choices, QVariant current)
    : _choices(std::move(choices)), _current(std::move(current))
{}

bool SortChoices::sort(TableView *table, const QVariant &key)
{
    const auto found = std::find_if(_choices.cbegin(), _choices.cend(),
                                    [&key](const SortChoice &c) { return c.key == key; });
    if (found == _choices.cend())
        return false;
    // Set before the table sorts, so whatever runs within sortBy already finds the new key here.
    _current = found->key;
    table->sortBy(found->column, found->order);
    return true;
}

bool SortChoices::follow(const TableView *table)
{
    const QString column = table->sortColumnId();
    const Qt::SortOrder order = table->sortOrder();
    const auto found = std::find_if(_choices.cbegin(), _choices.cend(), [&](const SortChoice &c) {
        return c.column == column && c.order == order;
    });
    if (found == _choices.cend())
        return false;
    _current = found->key;
    return true;
}

QList<Choice> SortChoices::menu() const
{
    QList<Choice> entries;
    for (const SortChoice &choice : _choices)
        entries << Choice{.title = choice.label, .value = choice.key, .selected = choice.key == _current};
    return entries;
}

QString SortChoices::label() const
{
    for (const SortChoice &choice : _choices) {
        // The constructor and setCurrent take a key unchecked, so it may match no choice; menu
        // then has no selected entry either.
        if (choice.key == _current)
            return choice.label;
    }
    return {};
}

} // namespace talvix
