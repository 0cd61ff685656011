/*
 * Talks to the accessibility bus as a client, reading this program's objects with method calls and
 * collecting the events its bridge sends. open() has to succeed first: it makes the connection and
 * finds the program's bus name, to which later calls are addressed and by which the slots tell its
 * signals from those of other programs. The slots append to lists of focus, change and text
 * reports. The take methods wait for signals already sent, run the event loop so the slots see
 * them, then hand over a list and leave it empty.
 */
#include "atspi-bus.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTest>

#include <utility>

namespace talvix::testing {

namespace {
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
// Both the registry's bus name and the name of the interface its methods are called on.
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");

// How AT-SPI refers to an object: the bus name of its program, then its path there.
struct ObjectReference
{
    QString service;
    QDBusObjectPath path;
};

// Reads in the order of the wire, the service before the path; swapped, the types would not match.
const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

// An error reply or one without arguments gives an empty list, so to the tree walks an object that
// does not answer has no children.
QList<ObjectReference> references(const QDBusMessage &reply)
{
    QList<ObjectReference> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    // Has to be const: on a non-const argument endArray() would pick the overload for writing.
    const auto array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        ObjectReference reference;
        array >> reference;
        found << reference;
    }
    array.endArray();
    return found;
}

// Cells and items are reached with the arrows inside their table or list, not with Tab.
bool holdsItems(const QString &role)
{
    return role == QLatin1String("table") || role == QLatin1String("list") || role == QLatin1String("tree") ||
           role == QLatin1String("tree table") || role == QLatin1String("list box");
}
} // namespace

// Only the last part of the path is kept: a "push button" named "Open" whose path ends in "/12"
// gives: push button "Open" (12). All three are filled in at once, so a "%3" inside a name stays
// as it is.
QString AtSpiBus::Node::said() const
{
    return QStringLiteral("%1 \"%2\" (%3)").arg(role, name, path.section(QLatin1Char('/'), -1));
}

// The order matters: listeners are registered first, since the bridge goes active only for a
// listening client, and only an active bridge puts the program on the bus to be found. `error` is
// written on each failure and must not be null.
bool AtSpiBus::open(QString *error)
{
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 20000);
    if (address.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("no accessibility bus on the session bus: ") + address.errorMessage();
        return false;
    }
    _bus = QDBusConnection::connectToBus(address.arguments().constFirst().toString(),
                                         QStringLiteral("talvix-screen-reader"));
    if (!_bus.isConnected()) {
        *error = QStringLiteral("cannot connect to the accessibility bus: ") + _bus.lastError().message();
        return false;
    }
    // As a screen reader does: the bridge sends focus changes only once someone listens to them.
    for (const QString &event : {QStringLiteral("object:state-changed:focused"), QStringLiteral("focus:")}) {
        if (!listenTo(event, error))
            return false;
    }
    // The empty service and path match any sender, so the slot does the sorting by _service. Until
    // that is set below, what arrives is dropped.
    _bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                 QStringLiteral("StateChanged"), this, SLOT(onStateChanged(QDBusMessage)));
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000)) {
        *error = QStringLiteral("Qt's bridge never went active");
        return false;
    }
    // The lambda stores what it finds, so _service is set once the wait succeeds. The search is
    // repeated because the bridge may register a while after it goes active.
    if (!QTest::qWaitFor([this] { return !(_service = findApplication()).isEmpty(); }, 20000)) {
        *error = QStringLiteral("this program never showed on the bus");
        return false;
    }
    return true;
}

// Only tells the registry of the interest; to receive the signals, the caller also has to connect
// a slot on _bus.
bool AtSpiBus::listenTo(const QString &event, QString *error)
{
    const QDBusMessage registered =
        _bus.call(QDBusMessage::createMethodCall(kRegistry, QStringLiteral("/org/a11y/atspi/registry"),
                                                 kRegistry, QStringLiteral("RegisterEvent"))
                      << event << QStringList() << QString(),
                  QDBus::Block, 20000);
    if (registered.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("the registry takes no listener: ") + registered.errorMessage();
        return false;
    }
    return true;
}

bool AtSpiBus::listenToChanges(QString *error)
{
    // The bridge tells a value only to whoever asks for it by name.
    for (const QString &event :
         {QStringLiteral("object:property-change"), QStringLiteral("object:property-change:accessible-value"),
          QStringLiteral("object:state-changed")}) {
        if (!listenTo(event, error))
            return false;
    }
    _bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                 QStringLiteral("PropertyChange"), this, SLOT(onPropertyChange(QDBusMessage)));
    // open() has already connected onStateChanged; from here on it keeps states other than focus
    // too. Set last, so a refused listener leaves them unrecorded.
    _listensToChanges = true;
    return true;
}

bool AtSpiBus::listenToText(QString *error)
{
    if (!listenTo(QStringLiteral("object:text-changed"), error))
        return false;
    _bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                 QStringLiteral("TextChanged"), this, SLOT(onTextChanged(QDBusMessage)));
    return true;
}

// flush() makes sure the signals were sent, processEvents() that onTextChanged got them; without
// both, the latest text could turn up in the next call instead.
QList<AtSpiBus::TextReport> AtSpiBus::takeTextReports()
{
    flush();
    QCoreApplication::processEvents();
    return std::exchange(_textReports, {});
}

void AtSpiBus::onTextChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The text is the fourth argument, at index 3, so a shorter message is dropped before it is
    // read.
    if (message.service() != _service || arguments.size() < 4)
        return;
    _textReports.append({message.path(), arguments.at(0).toString(),
                         arguments.at(3).value<QDBusVariant>().variant().toString()});
}

// The children of the registry's root are the running applications. Returns the bus name of the
// first whose Name equals applicationName(); one that answers with an error is passed over, and
// with no match the result is empty.
QString AtSpiBus::findApplication()
{
    const QDBusMessage children = _bus.call(
        QDBusMessage::createMethodCall(kRegistry, rootPath(), kAccessible, QStringLiteral("GetChildren")),
        QDBus::BlockWithGui, 10000);
    for (const ObjectReference &application : references(children)) {
        QDBusMessage get = QDBusMessage::createMethodCall(application.service, application.path.path(),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << kAccessible << QStringLiteral("Name");
        // One of the applications asked is this program, which answers from this thread: a plain
        // blocking call would wait for itself until the timeout.
        const QDBusMessage name = _bus.call(get, QDBus::BlockWithGui, 10000);
        if (name.type() == QDBusMessage::ReplyMessage &&
            name.arguments().constFirst().value<QDBusVariant>().variant().toString() ==
                QCoreApplication::applicationName())
            return application.service;
    }
    return {};
}

// Failures and timeouts come back as a message of another type than ReplyMessage, which callers
// check before they read arguments.
QDBusMessage AtSpiBus::call(const QString &path, const QString &interface, const QString &method,
                            const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(_service, path, interface, method);
    message.setArguments(arguments);
    // The bridge answers from this thread: the call lets the event loop run while it waits.
    return _bus.call(message, QDBus::BlockWithGui, 10000);
}

// Get wraps its result in a D-Bus variant, which is unwrapped here. A failed call gives an invalid
// QVariant, which toString() turns into an empty string.
QVariant AtSpiBus::property(const QString &path, const QString &name)
{
    const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kAccessible, name});
    return reply.type() == QDBusMessage::ReplyMessage
               ? reply.arguments().constFirst().value<QDBusVariant>().variant()
               : QVariant();
}

// Makes three separate calls; one that fails leaves its own field empty or zero and the others
// still count.
AtSpiBus::Node AtSpiBus::node(const QString &path)
{
    Node node{path, {}, property(path, QStringLiteral("Name")).toString(), 0};
    const QDBusMessage role = call(path, kAccessible, QStringLiteral("GetRoleName"));
    if (role.type() == QDBusMessage::ReplyMessage)
        node.role = role.arguments().constFirst().toString();
    const QDBusMessage state = call(path, kAccessible, QStringLiteral("GetState"));
    if (state.type() == QDBusMessage::ReplyMessage) {
        const auto words = qdbus_cast<QList<uint>>(state.arguments().constFirst());
        // The states come as 32-bit words, low word first: Showing, 25, is bit 25 of word 0, while
        // a state 33 would be bit 1 of word 1. The widening comes before the shift, as shifting a
        // 32-bit value by 32 is undefined, and the limit of two words keeps the shift within 64
        // bits.
        for (qsizetype i = 0; i < words.size() && i < 2; ++i)
            node.states |= quint64(words.at(i)) << (32 * i);
    }
    return node;
}

// Gives the path alone, without the service it belongs to; empty when the call fails.
QString AtSpiBus::parentOf(const QString &path)
{
    const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kAccessible, QStringLiteral("Parent")});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    ObjectReference parent;
    reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>() >> parent;
    return parent.path.path();
}

// A child that is not showing is skipped with all that is under it. A table or list is itself in
// the result, though not entered, and the object at `path` is not.
QList<AtSpiBus::Node> AtSpiBus::showingTree(const QString &path)
{
    QList<Node> nodes;
    for (const ObjectReference &child : references(call(path, kAccessible, QStringLiteral("GetChildren")))) {
        const Node each = node(child.path.path());
        if (!each.has(Showing))
            continue;
        nodes << each;
        if (!holdsItems(each.role))
            nodes << showingTree(each.path);
    }
    return nodes;
}

// `enter` is asked after the object was added, so one it refuses is still listed.
QList<AtSpiBus::Node> AtSpiBus::wholeTree(const QString &path, const std::function<bool(const Node &)> &enter)
{
    QList<Node> nodes;
    for (const ObjectReference &child : references(call(path, kAccessible, QStringLiteral("GetChildren")))) {
        const Node each = node(child.path.path());
        nodes << each;
        if (enter(each))
            nodes << wholeTree(each.path, enter);
    }
    return nodes;
}

void AtSpiBus::flush()
{
    // A reply of the bridge's comes after every signal it sent before it, though the signal may reach this
    // thread a little later.
    call(rootPath(), kAccessible, QStringLiteral("GetRoleName"));
}

QString AtSpiBus::takeFocusReport()
{
    // What the key posted for later (a table's cell) is sent before a second reply.
    flush();
    // Nothing within three seconds counts as no report.
    if (!QTest::qWaitFor([this] { return !_reports.isEmpty(); }, 3000))
        return {};
    flush();
    QCoreApplication::processEvents();
    // Taken out before the loop, whose calls to node() run the event loop: a focus report that
    // comes in meanwhile is kept for the next call.
    const QStringList reports = std::exchange(_reports, {});
    // The last report of something that still has the focus: an earlier one may be of what passed it on.
    for (qsizetype i = reports.size() - 1; i >= 0; --i) {
        if (node(reports.at(i)).has(Focused))
            return reports.at(i);
    }
    // None has the focus any more, so the newest is given; the wait above made sure there is one.
    // With reports A, B, C and the focus on B, the loop passes over C and returns B.
    return reports.last();
}

QList<AtSpiBus::ChangeReport> AtSpiBus::takeChangeReports()
{
    flush();
    QCoreApplication::processEvents();
    return std::exchange(_changeReports, {});
}

void AtSpiBus::onPropertyChange(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (message.service() != _service || arguments.isEmpty())
        return;
    const QString property = arguments.constFirst().toString();
    // Other properties are dropped, as the registration covers property changes in general.
    if (property == QLatin1String("accessible-name") || property == QLatin1String("accessible-description") ||
        property == QLatin1String("accessible-value"))
        _changeReports.append({message.path(), property});
}

void AtSpiBus::onStateChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (message.service() != _service || arguments.size() < 2)
        return;
    const QString state = arguments.at(0).toString();
    if (state == QLatin1String("focused")) {
        // Losing the focus, a value of 0, is recorded nowhere, not even among the changes.
        if (arguments.at(1).toInt() == 1)
            _reports << message.path();
    } else if (_listensToChanges) {
        // The second argument is the new value: "checked" with 1 becomes "checked=1".
        _changeReports.append({message.path(), state + QLatin1Char('=') + arguments.at(1).toString()});
    }
}

} // namespace talvix::testing
