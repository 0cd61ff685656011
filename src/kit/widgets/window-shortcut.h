#pragma once

#include <QKeySequence>

#include <functional>

class QObject;
class QShortcut;
class QWidget;

namespace talvix {

// A key that acts wherever the keyboard is inside `scope` (a window's navigator: its pages and dialogs), also
// in a text field that would take the key for itself (Ctrl+K deletes to the end of a line there). It lives
// as long as `owner`; turned off, it leaves the key to the focused widget again.
QShortcut *addWindowShortcut(QWidget *scope, const QKeySequence &keys, QObject *owner,
                             std::function<void()> action);

} // namespace talvix
