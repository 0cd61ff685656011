#pragma once

#include <QList>

class QWidget;

namespace talvix {

// Puts the focus in `field` when it is first shown (the first field of a screen, a dialog or a step of a
// form), after the navigator has placed the route and focused the route itself, so that typing goes into
// the form at once.
void focusWhenShown(QWidget *field);

// Tab goes through `widgets` in this order: a form's fields one after the other, then its other controls.
void chainTabOrder(const QList<QWidget *> &widgets);

} // namespace talvix
