#include "accessible-updates.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <bit>
#include <optional>
#include <utility>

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

// Views shown since the last event passed on, in the order they were shown.
QList<QPointer<QObject>> &shownLately()
{
    static auto *views = new QList<QPointer<QObject>>;
    return *views;
}

// Whether a view holding `view` was shown with it: Qt tells each view of a part shown (a tab of hundreds)
// that it shows, children first, and the bridge marshals every one on the UI thread, while a screen reader
// reads the whole part afresh from the one that holds it.
bool shownWithHolder(const QObject *view, const QSet<const QObject *> &shown)
{
    const auto *widget = qobject_cast<const QWidget *>(view);
    if (!widget || !widget->isVisible())
        return false;
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (shown.contains(up))
            return true;
        if (up->isWindow())
            break;
    }
    return false;
}

// Tells what showed lately, each part once by the view that holds it; before any other event, so that the
// order of what screen readers hear stays.
void tellShown()
{
    if (shownLately().isEmpty())
        return;
    const QList<QPointer<QObject>> views = std::exchange(shownLately(), {});
    QSet<const QObject *> shown;
    for (const QPointer<QObject> &view : views)
        shown.insert(view.data());
    for (const QPointer<QObject> &view : views) {
        if (!view || shownWithHolder(view, shown))
            continue;
        QAccessibleEvent event(view.data(), QAccessible::ObjectShow);
        pass(&event);
    }
}

// Holds back the show of a view until the event that showed it has been handled.
void holdShow(QObject *view)
{
    if (shownLately().isEmpty())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &tellShown, Qt::QueuedConnection);
    shownLately().append(view);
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

// A field in password mode, whose text events Qt's line edit fills with the characters typed though the field
// shows none of them.
bool isSecret(QAccessibleEvent *event)
{
    QAccessibleInterface *field = event->accessibleInterface();
    return field && field->state().passwordEdit;
}

// `length` characters as the secret field shows them: its bullets, or nothing when it shows nothing.
QString shownAs(QAccessibleEvent *event, qsizetype length)
{
    const auto *edit = qobject_cast<const QLineEdit *>(event->object());
    if (edit && edit->echoMode() == QLineEdit::NoEcho)
        return {};
    const QChar bullet =
        edit ? QChar(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit))
             : QChar(0x25CF);
    return QString(length, bullet);
}

// Passes on a text event of a secret field with what the field shows in place of the characters: a screen
// reader still hears that something was typed or erased, never what.
void passShown(QAccessibleEvent *event)
{
    QObject *field = event->object();
    if (!field)
        return; // told of an interface alone, which cannot be told again without its text
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *told = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent shown(field, told->changePosition(),
                                         shownAs(event, told->textInserted().size()));
        shown.setCursorPosition(told->cursorPosition());
        pass(&shown);
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *told = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent shown(field, told->changePosition(),
                                         shownAs(event, told->textRemoved().size()));
        shown.setCursorPosition(told->cursorPosition());
        pass(&shown);
        break;
    }
    default: {
        const auto *told = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent shown(field, told->changePosition(),
                                         shownAs(event, told->textRemoved().size()),
                                         shownAs(event, told->textInserted().size()));
        shown.setCursorPosition(told->cursorPosition());
        pass(&shown);
        break;
    }
    }
}

void gate(QAccessibleEvent *event)
{
    if (!QAccessible::isActive())
        return; // Qt passes nothing on then either
    // A view Qt shows as it shows its holder; a notice made for screen readers alone stays hidden and is
    // told at once.
    if (const auto *view = qobject_cast<QWidget *>(event->object());
        event->type() == QAccessible::ObjectShow && view && view->isVisible() && event->child() < 0) {
        holdShow(event->object());
        return;
    }
    tellShown();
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
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        if (isSecret(event)) {
            passShown(event);
            return;
        }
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

void tellShownAgain(QWidget *holder)
{
    if (!QAccessible::isActive())
        return;
    tellShown();
    for (QWidget *view : holder->findChildren<QWidget *>()) {
        if (view->isVisible() && !view->isWindow()) {
            QAccessibleEvent event(view, QAccessible::ObjectShow);
            pass(&event);
        }
    }
}

void holdCaretOf(QObject *field)
{
    heldCaret() = field;
}

} // namespace talvix
