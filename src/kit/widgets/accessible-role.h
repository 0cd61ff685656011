#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace talvix {

// Gives a view the role screen readers announce it with (a button, a tab, a radio button, a menu button,
// static text, a heading, an alert) where its class alone would make it a plain container or the wrong
// control. A button of any of these roles (or a list item) answers its press and toggle actions as it answers
// the space bar; a checked tab reads as the selected one, a checked radio button as checked; a menu button
// holds the pop-up menu it has open (a child QMenu); a label keeps its text as its name.
void setAccessibleRole(QWidget *view, QAccessible::Role role);
// Tells screen readers that a view given a role works on something (a send on its way) or no longer does.
void setAccessibleBusy(QWidget *view, bool busy);
// Names `page` for screen readers as one layer of the window's stack of pages (a route's page, a home tab, a
// step of a form): when the keyboard comes into it from outside, they say its name, and nothing more of it,
// before the control that has the keyboard.
void setPageName(QWidget *page, const QString &name);
// Makes `entry` a stop of Tab that only reads out (a message, a line of a record): a list item named `name`.
void setReadingStop(QWidget *entry, const QString &name);

} // namespace talvix
