#include "accessible-updates.h"

#include <QAccessible>
#include <QHash>
#include <QPointer>

#include <optional>

namespace talvix {

namespace {
struct Told
{
    std::optional<QString> name;
    std::optional<QString> description;
};

// What screen readers were last told of each object's name and description; kept past the end of the program,
// for the objects that outlive it.
QHash<const QObject *, Told> &told()
{
    static auto *objects = new QHash<const QObject *, Told>;
    return *objects;
}

QPointer<QObject> &heldCaret()
{
    static QPointer<QObject> field;
    return field;
}

void gate(QAccessibleEvent *event);

void pass(QAccessibleEvent *event)
{
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(gate);
}

// Whether the object's text of `kind` is what screen readers were last told; it is remembered either way. A
// text not told before is told: a screen reader may have read another one already.
bool toldAlready(QAccessibleEvent *event, QAccessible::Text kind)
{
    QObject *object = event->object();
    QAccessibleInterface *read = event->accessibleInterface();
    if (!object || event->child() >= 0 || !read)
        return false;
    auto at = told().find(object);
    if (at == told().end()) {
        at = told().insert(object, {});
        QObject::connect(object, &QObject::destroyed, [object] { told().remove(object); });
    }
    std::optional<QString> &last = kind == QAccessible::Name ? at->name : at->description;
    const QString now = read->text(kind);
    if (last == now)
        return true;
    last = now;
    return false;
}

void gate(QAccessibleEvent *event)
{
    if (!QAccessible::isActive())
        return; // Qt passes nothing on then either
    switch (event->type()) {
    case QAccessible::TableModelChanged:
        // Qt has told the table's own interface already, and this Qt's bridge has nothing to pass on for it;
        // telling the table again would shift its cells twice.
        return;
    case QAccessible::NameChanged:
        if (toldAlready(event, QAccessible::Name))
            return;
        break;
    case QAccessible::DescriptionChanged:
        if (toldAlready(event, QAccessible::Description))
            return;
        break;
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
        if (event->object() && event->object() == heldCaret())
            return;
        break;
    default:
        break;
    }
    pass(event);
}
} // namespace

void gateAccessibleUpdates()
{
    static const bool installed = (QAccessible::installUpdateHandler(gate), true);
    Q_UNUSED(installed);
}

void holdCaretOf(QObject *field)
{
    heldCaret() = field;
}

} // namespace talvix
