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

// The controls under `root` in the order Tab goes through them inside a route: the order screen readers read
// them in, that of the widget tree, but for what chainTabOrder chained. (Qt's own order puts a control made
// after the window was built after everything else, and Shift+Tab does not always retrace it.)
QList<QWidget *> tabOrder(const QWidget *root);

// Puts the focus where a page opened by keys starts: on the first control in `area` that Tab reaches and
// that has a name, other than a page tab, else on its first heading, else on its first page tab; false when
// it has none of them, and the focus stays where it is.
bool focusPageStart(QWidget *area);
// Of the controls Tab reaches in `root`, the one nearest to `place` in the widget tree: in the smallest part
// of the screen they share (its own card rather than another card, its card rather than the dock), one
// holding `place` before the controls in it, and then the next one after it before the one before it. Null
// when `root` has none.
QWidget *nearestControl(const QWidget *place, const QWidget *root);
// Whether `widget` is a control Tab reaches: shown, on, and taking the focus from the keyboard.
bool takesTabFocus(const QWidget *widget);

} // namespace talvix
