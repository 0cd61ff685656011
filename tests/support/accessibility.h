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

} // namespace talvix::testing
