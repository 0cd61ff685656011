// An accessibility client in a process of its own, as a screen reader's review mode or an inspector is: it
// walks the showing tree of the application named on its command line over the session's accessibility
// bus, again and again, listening to every event meanwhile, asking each object what such a client asks (its
// children, relations, states, role, name, description, attributes, extents, actions and text). It asks about
// a whole level of the tree at once, so that the app answers one request after the other as fast as it can.
// It also asks each object for the child at the place past the last it counted, as a client whose count went
// stale does. It prints "walking" once the application is on the bus, then "walked <objects>" after each
// walk, until it is ended.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kNull = QStringLiteral("/org/a11y/atspi/null");

// The children of a table or list a walk reads, as a screen reader reads only the rows near its place.
constexpr int kItemsRead = 40;
constexpr uint kShowing = 1u << 25; // an AT-SPI state bit
constexpr int kDeepest = 80;

struct Reference
{
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument &operator>>(const QDBusArgument &argument, Reference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

QList<Reference> references(const QDBusMessage &reply)
{
    QList<Reference> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    const auto array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        Reference each;
        array >> each;
        found << each;
    }
    array.endArray();
    return found;
}

bool holdsItems(const QString &role)
{
    return role == QLatin1String("table") || role == QLatin1String("list") || role == QLatin1String("tree") ||
           role == QLatin1String("tree table") || role == QLatin1String("list box");
}

class Walker
{
public:
    bool open()
    {
        const QDBusMessage address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (address.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "tree-walker: no accessibility bus: %s\n",
                         qPrintable(address.errorMessage()));
            return false;
        }
        _bus = QDBusConnection::connectToBus(address.arguments().constFirst().toString(),
                                             QStringLiteral("talvix-tree-walker"));
        // As a screen reader does: the bridge works out and sends every event once someone listens to it.
        for (const char *event :
             {"object:", "window:", "focus:", "object:property-change:accessible-value"}) {
            const QDBusMessage registered = _bus.call(message(
                kRegistry, QStringLiteral("/org/a11y/atspi/registry"), kRegistry,
                QStringLiteral("RegisterEvent"), {QString::fromLatin1(event), QStringList(), QString()}));
            if (registered.type() != QDBusMessage::ReplyMessage)
                return false;
        }
        return _bus.isConnected();
    }

    // One walk, or a look for the application while it is not on the bus yet; again from the event loop.
    void step(const QString &application)
    {
        if (_service.isEmpty()) {
            _service = find(application);
            if (!_service.isEmpty()) {
                std::printf("walking\n");
                std::fflush(stdout);
            }
        } else {
            std::printf("walked %d\n", walk());
            std::fflush(stdout);
        }
        QTimer::singleShot(_service.isEmpty() ? 100 : 0, [this, application] { step(application); });
    }

private:
    QDBusMessage message(const QString &service, const QString &path, const QString &interface,
                         const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return message;
    }

    // Sends every request at once, then waits for each answer.
    QList<QDBusMessage> ask(const QList<QDBusMessage> &requests)
    {
        QList<QDBusPendingCall> pending;
        for (const QDBusMessage &request : requests)
            pending << _bus.asyncCall(request, 60000);
        QList<QDBusMessage> answers;
        for (QDBusPendingCall &call : pending) {
            call.waitForFinished();
            answers << call.reply();
        }
        return answers;
    }

    QString find(const QString &application)
    {
        const QList<Reference> applications =
            references(_bus.call(message(kRegistry, kRoot, kAccessible, QStringLiteral("GetChildren"))));
        for (const Reference &each : applications) {
            const QDBusMessage name =
                _bus.call(message(each.service, each.path.path(), kProperties, QStringLiteral("Get"),
                                  {kAccessible, QStringLiteral("Name")}));
            if (name.type() == QDBusMessage::ReplyMessage &&
                name.arguments().constFirst().value<QDBusVariant>().variant().toString() == application)
                return each.service;
        }
        return {};
    }

    // Everything a client reads of each object of a level, then the children of those showing; what an
    // object that has gone answers (an error) ends the walk below it. The objects walked.
    int walk()
    {
        int walked = 0;
        QStringList level{kRoot};
        for (int depth = 0; !level.isEmpty() && depth < kDeepest; ++depth) {
            walked += int(level.size());
            QList<QDBusMessage> requests;
            for (const QString &path : std::as_const(level)) {
                for (const char *method : {"GetState", "GetRoleName", "GetRelationSet", "GetRole",
                                           "GetAttributes", "GetIndexInParent", "GetInterfaces"})
                    requests << message(_service, path, kAccessible, QString::fromLatin1(method));
                for (const char *name : {"Name", "Description", "Parent", "ChildCount"})
                    requests << message(_service, path, kProperties, QStringLiteral("Get"),
                                        {kAccessible, QString::fromLatin1(name)});
                requests << message(_service, path, QStringLiteral("org.a11y.atspi.Component"),
                                    QStringLiteral("GetExtents"), {uint(0)})
                         << message(_service, path, QStringLiteral("org.a11y.atspi.Action"),
                                    QStringLiteral("GetActions"))
                         << message(_service, path, QStringLiteral("org.a11y.atspi.Text"),
                                    QStringLiteral("GetText"), {0, -1});
            }
            const QList<QDBusMessage> answers = ask(requests);
            const qsizetype asked = answers.size() / level.size();

            QList<QDBusMessage> below;
            for (qsizetype i = 0; i < level.size(); ++i) {
                const QDBusMessage &state = answers.at(i * asked);
                const QDBusMessage &role = answers.at(i * asked + 1);
                const QDBusMessage &count = answers.at(i * asked + 10);
                if (state.type() != QDBusMessage::ReplyMessage || role.type() != QDBusMessage::ReplyMessage)
                    continue;
                const auto states = qdbus_cast<QList<uint>>(state.arguments().constFirst());
                if (depth > 0 && (states.isEmpty() || !(states.constFirst() & kShowing)))
                    continue; // read when it shows, as a screen reader's review does
                const QString &path = level.at(i);
                const int counted =
                    count.type() == QDBusMessage::ReplyMessage
                        ? count.arguments().constFirst().value<QDBusVariant>().variant().toInt()
                        : 0;
                // As a screen reader whose count went stale asks: the place past the last child it counted,
                // which holds none.
                below << message(_service, path, kAccessible, QStringLiteral("GetChildAtIndex"), {counted});
                if (!holdsItems(role.arguments().constFirst().toString())) {
                    below << message(_service, path, kAccessible, QStringLiteral("GetChildren"));
                    continue;
                }
                for (int item = 0; item < std::min(counted, kItemsRead); ++item)
                    below << message(_service, path, kAccessible, QStringLiteral("GetChildAtIndex"), {item});
            }
            level.clear();
            for (const QDBusMessage &answer : ask(below)) {
                QList<Reference> children;
                if (answer.signature() == QLatin1String("(so)")) {
                    Reference child;
                    answer.arguments().constFirst().value<QDBusArgument>() >> child;
                    children << child;
                } else {
                    children = references(answer);
                }
                for (const Reference &child : std::as_const(children)) {
                    if (child.service == _service && child.path.path() != kNull)
                        level << child.path.path();
                }
            }
        }
        return walked;
    }

    QDBusConnection _bus{QString()};
    QString _service;
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: tree-walker <application name>\n");
        return 2;
    }
    Walker walker;
    if (!walker.open())
        return 1;
    walker.step(app.arguments().at(1));
    return QCoreApplication::exec();
}
