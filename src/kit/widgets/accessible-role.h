#pragma once

#include <QAccessible>

class QWidget;

namespace talvix {

// Gives a view the role screen readers announce it with (a button, static text, a heading, an alert) where
// its class alone would make it a plain container. A button answers the press action as it answers the space
// bar; a label keeps its text as its name.
void setAccessibleRole(QWidget *view, QAccessible::Role role);

} // namespace talvix
