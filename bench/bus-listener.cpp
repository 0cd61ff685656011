// The screen reader of talvix-idle-cpu: in a process of its own, so that its work is not the App's, it
// listens on the session's accessibility bus to every event a screen reader can ask for and counts what
// each sender tells, by kind. It prints "listening" once the registry has its listeners; on a line "start"
// on its input it forgets what it counted so far; on "stop" (or at the end of its input) it prints one line
// per sender and kind, "count<TAB>path<TAB>kind", then "end", and quits.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>

namespace {
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");

// What Qt's bridge can tell: every object, window and focus event; it tells a value only to whoever asks for
// it by name.
const QStringList kEvents{QStringLiteral("object:"),
                          QStringLiteral("object:property-change:accessible-value"),
                          QStringLiteral("window:"), QStringLiteral("focus:")};
const QStringList kInterfaces{QStringLiteral("org.a11y.atspi.Event.Object"),
                              QStringLiteral("org.a11y.atspi.Event.Window"),
                              QStringLiteral("org.a11y.atspi.Event.Focus")};

class Listener : public QObject
{
    Q_OBJECT
public:
    bool open()
    {
        const QDBusMessage address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (address.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "talvix-bus-listener: no accessibility bus: %s\n",
                         qPrintable(address.errorMessage()));
            return false;
        }
        _bus = QDBusConnection::connectToBus(address.arguments().constFirst().toString(),
                                             QStringLiteral("talvix-bus-listener"));
        for (const QString &interface : kInterfaces)
            _bus.connect(QString(), QString(), interface, QString(), this, SLOT(onEvent(QDBusMessage)));
        for (const QString &event : kEvents) {
            const QDBusMessage registered = _bus.call(
                QDBusMessage::createMethodCall(kRegistry, QStringLiteral("/org/a11y/atspi/registry"),
                                               kRegistry, QStringLiteral("RegisterEvent"))
                << event << QStringList() << QString());
            if (registered.type() != QDBusMessage::ReplyMessage) {
                std::fprintf(stderr, "talvix-bus-listener: the registry takes no listener: %s\n",
                             qPrintable(registered.errorMessage()));
                return false;
            }
        }
        return true;
    }

    void command(const QByteArray &line)
    {
        if (line == "start")
            _counts.clear();
        if (line != "stop")
            return;
        for (auto it = _counts.cbegin(); it != _counts.cend(); ++it)
            std::printf("%d\t%s\t%s\n", it.value(), qPrintable(it.key().first), qPrintable(it.key().second));
        std::printf("end\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

private slots:
    void onEvent(const QDBusMessage &message)
    {
        QString kind = message.member();
        const QVariantList arguments = message.arguments();
        if (!arguments.isEmpty() && !arguments.constFirst().toString().isEmpty())
            kind += QLatin1Char(':') + arguments.constFirst().toString();
        if (message.member() == QLatin1String("StateChanged") && arguments.size() > 1)
            kind += QLatin1Char('=') + arguments.at(1).toString();
        ++_counts[{message.path(), kind}];
    }

private:
    QDBusConnection _bus{QString()};
    QMap<std::pair<QString, QString>, int> _counts; // by sender's path and kind
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Listener listener;
    if (!listener.open())
        return 1;
    std::printf("listening\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &listener, [&] {
        char buffer[256];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            input.setEnabled(false);
            listener.command("stop");
            return;
        }
        pending.append(buffer, read);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            listener.command(pending.left(end).trimmed());
            pending.remove(0, end + 1);
        }
    });
    return QCoreApplication::exec();
}

#include "bus-listener.moc"
