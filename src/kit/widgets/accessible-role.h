#pragma once

#include <QAccessible>

class QWidget;

namespace talvix {

// Gives a view the role screen readers announce it with (a button, a tab, static text, a heading, an alert)
// where its class alone would make it a plain container. A button or a tab answers the press action as it
// answers the space bar, and a checked tab reads as the selected one; a label keeps its text as its name.
void setAccessibleRole(QWidget *view, QAccessible::Role role);

} // namespace talvix
