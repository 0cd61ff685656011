#include "accessible-updates.h"

#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <bit>
#include <optional>

namespace talvix {

namespace {
struct Told
{
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QVariant> value;
    quint64 states = 0; // as last told, of the bits in `statesTold`
    quint64 statesTold = 0;
};

// What screen readers were last told of each object's name, description, value and states; kept past the end
// of the program, for the objects that outlive it.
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

// What screen readers were last told of the object the event is about; none for a part of an object (a
// table's cell), which has no object of its own to remember it by.
Told *toldOf(QAccessibleEvent *event)
{
    QObject *object = event->object();
    if (!object || event->child() >= 0 || !event->accessibleInterface())
        return nullptr;
    auto at = told().find(object);
    if (at == told().end()) {
        at = told().insert(object, {});
        QObject::connect(object, &QObject::destroyed, [object] { told().remove(object); });
    }
    return &*at;
}

// A view off screen (hidden, or made and not shown yet) is not read: a screen reader reads all of it as it is
// when it shows, which is what the gate remembers as told. A list that makes its rows anew would otherwise
// tell every text of every row at each refresh.
bool offScreen(QAccessibleEvent *event)
{
    // A window going away still tells that it is no longer active; a view made without a parent is a window
    // as well until it has one.
    const auto *view = qobject_cast<const QWidget *>(event->object());
    return view && !view->isVisible() && !(view->isWindow() && event->type() == QAccessible::StateChanged);
}

// Whether `now` is what screen readers were last told in `last`; it is remembered either way. What was not
// told before is told: a screen reader may have read something else already.
template <typename T> bool toldAlready(std::optional<T> &last, const T &now)
{
    if (last == now)
        return true;
    last = now;
    return false;
}

bool textToldAlready(QAccessibleEvent *event, QAccessible::Text kind)
{
    Told *told = toldOf(event);
    return told && toldAlready(kind == QAccessible::Name ? told->name : told->description,
                               event->accessibleInterface()->text(kind));
}

bool valueToldAlready(QAccessibleEvent *event)
{
    Told *told = toldOf(event);
    return told && toldAlready(told->value, static_cast<QAccessibleValueChangeEvent *>(event)->value());
}

// A state change is told when any of the states it is about differs from what was last told of it.
bool statesToldAlready(QAccessibleEvent *event)
{
    Told *told = toldOf(event);
    if (!told)
        return false;
    const auto changed =
        std::bit_cast<quint64>(static_cast<QAccessibleStateChangeEvent *>(event)->changedStates());
    const auto now = std::bit_cast<quint64>(event->accessibleInterface()->state());
    const bool same = (changed & ~told->statesTold) == 0 && ((now ^ told->states) & changed) == 0;
    told->states = (told->states & ~changed) | (now & changed);
    told->statesTold |= changed;
    return same;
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
        if (textToldAlready(event, QAccessible::Name) || offScreen(event))
            return;
        break;
    case QAccessible::DescriptionChanged:
        if (textToldAlready(event, QAccessible::Description) || offScreen(event))
            return;
        break;
    case QAccessible::ValueChanged:
        if (valueToldAlready(event) || offScreen(event))
            return;
        break;
    case QAccessible::StateChanged:
        if (statesToldAlready(event) || offScreen(event))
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
