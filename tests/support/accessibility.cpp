#include "accessibility.h"

#include <QDebug>
#include <QStringList>

namespace talvix::testing {

namespace {
void walk(QAccessibleInterface *node, QList<AccessibleNode> &into)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->isValid())
            continue;
        into << AccessibleNode{child->role(), child->text(QAccessible::Name),
                               child->text(QAccessible::Description), child->state(), child->object()};
        walk(child, into);
    }
}
} // namespace

QList<AccessibleNode> accessibleTree(QObject *root)
{
    QList<AccessibleNode> nodes;
    if (QAccessibleInterface *top = QAccessible::queryAccessibleInterface(root))
        walk(top, nodes);
    return nodes;
}

AccessibleNode findAccessible(QObject *root, const std::function<bool(const AccessibleNode &)> &match)
{
    for (const AccessibleNode &node : accessibleTree(root)) {
        if (match(node))
            return node;
    }
    return {};
}

std::function<bool(const AccessibleNode &)> shownEntry(QAccessible::Role role, const QString &name)
{
    return [role, name](const AccessibleNode &node) {
        return node.role == role && node.name == name && !node.state.invisible;
    };
}

bool reachesShown(QObject *root, QAccessible::Role role, const QString &name)
{
    if (findAccessible(root, shownEntry(role, name)).object)
        return true;
    QStringList lines;
    for (const AccessibleNode &node : accessibleTree(root)) {
        if (!node.state.invisible)
            lines << QStringLiteral("%1 \"%2\"").arg(int(node.role), 0, 16).arg(node.name);
    }
    qWarning().noquote() << "Not found:" << role << name << "\nin:\n" << lines.join(QLatin1Char('\n'));
    return false;
}

} // namespace talvix::testing
