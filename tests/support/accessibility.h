#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace talvix::testing {

// What one entry of the accessibility tree says.
struct AccessibleNode
{
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QString value;
    QAccessible::State state;
    QPointer<QObject> object;
    QAccessible::Id id = 0;
};

// Every entry under `root`, found the way a screen reader finds them: from the root's interface, child by
// child.
QList<AccessibleNode> accessibleTree(QObject *root);

// The first entry under `root` that `match` accepts; an empty node (no object) when none does.
AccessibleNode findAccessible(QObject *root, const std::function<bool(const AccessibleNode &)> &match);
// Accepts an entry that is on screen, with this role and name.
std::function<bool(const AccessibleNode &)> isShown(QAccessible::Role role, const QString &name);
// Whether a screen reader reaches an entry under `root` that is on screen, with this role and name; when it
// does not, a warning lists what it reaches on screen instead.
bool reachesShown(QObject *root, QAccessible::Role role, const QString &name);
// What a screen reader reads as the captions of a table's columns, in their order.
QStringList captionNames(QObject *table);
// Runs an action of the entry the way a screen reader does; false when the entry does not offer it.
bool act(const AccessibleNode &node, const QString &action = QAccessibleActionInterface::pressAction());

// Every text that a shown widget under `window` paints (icons aside) and that no shown entry of the
// accessibility tree reads out: not in a name or a value, nor in the description of an entry that takes the
// focus (read out as it gets it). Each as "Class objectName: text". A page under a dialog is left out: it is
// off screen for a screen reader while the dialog is up.
QStringList unreachableTexts(QWidget *window);

} // namespace talvix::testing
