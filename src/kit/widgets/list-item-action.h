#pragma once

#include <QString>

#include <functional>

class QListView;

namespace talvix {

// Gives each entry of `list` the action a click on it runs, named `name` for screen readers (Qt's own entries
// offer only to select them): an entry reads as a list item with its accessible text and description, and
// its action, or Return, runs `run` with its row.
void setListItemAction(QListView *list, const QString &name, std::function<void(int row)> run);

} // namespace talvix
