#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

namespace talvix::testing {

// What one entry of the accessibility tree says.
struct AccessibleNode
{
    QAccessible::Role role;
    QString name;
    QString description;
    QAccessible::State state;
    QPointer<QObject> object;
};

// Every entry under `root`, found the way a screen reader finds them: from the root's interface, child by
// child.
QList<AccessibleNode> accessibleTree(QObject *root);

// The first entry under `root` that `match` accepts; an empty node (no object) when none does.
AccessibleNode findAccessible(QObject *root, const std::function<bool(const AccessibleNode &)> &match);
// Accepts an entry that is on screen, with this role and name.
std::function<bool(const AccessibleNode &)> shownEntry(QAccessible::Role role, const QString &name);
// Whether a screen reader reaches an entry under `root` that is on screen, with this role and name; when it
// does not, a warning lists what it reaches on screen instead.
bool reachesShown(QObject *root, QAccessible::Role role, const QString &name);

} // namespace talvix::testing
