#include "accessibility.h"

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

bool reachesShown(QObject *root, QAccessible::Role role, const QString &name)
{
    return findAccessible(root, [role, &name](const AccessibleNode &node) {
               return node.role == role && node.name == name && !node.state.invisible;
           }).object != nullptr;
}

} // namespace talvix::testing
