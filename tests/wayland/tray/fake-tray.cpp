// A desktop's tray as applications reach it over D-Bus: it takes the tray's name on the session bus, writes a
// line "registered <item>" for each icon registered with it and forgets an icon whose owner leaves the bus,
// until it is ended. Started with --refuse-until-ready, it answers every registration with an error and
// writes "refused <item>" until it reads the line "ready": a tray that has taken its name before it can hold
// icons.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace {
const QString kTrayService = QStringLiteral("org.kde.StatusNotifierWatcher");

class TrayWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    explicit TrayWatcher(bool ready) : _ready(ready)
    {
        _owners.setConnection(QDBusConnection::sessionBus());
        _owners.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&_owners, &QDBusServiceWatcher::serviceUnregistered, this, &TrayWatcher::forget);
    }

    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const { return _items; }
    void setReady() { _ready = true; }

public slots:
    void RegisterStatusNotifierItem(const QString &item)
    {
        if (!_ready) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("The tray is not ready"));
            std::printf("refused %s\n", qPrintable(item));
            std::fflush(stdout);
            return;
        }
        _items << item;
        _owners.addWatchedService(serviceOf(item));
        std::printf("registered %s\n", qPrintable(item));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);

private:
    // An item is named by its service, or by its service and path.
    static QString serviceOf(const QString &item) { return item.section(QLatin1Char('/'), 0, 0); }

    void forget(const QString &service)
    {
        _owners.removeWatchedService(service);
        for (const QString &item : QStringList(_items)) {
            if (serviceOf(item) == service) {
                _items.removeAll(item);
                emit StatusNotifierItemUnregistered(item);
            }
        }
    }

    bool _ready;
    QStringList _items;
    QDBusServiceWatcher _owners;
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool refuseUntilReady = app.arguments().contains(QStringLiteral("--refuse-until-ready"));
    TrayWatcher watcher(!refuseUntilReady);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray heard;
    QObject::connect(&input, &QSocketNotifier::activated, &watcher, [&] {
        char buffer[256];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            input.setEnabled(false);
            return;
        }
        heard.append(buffer, read);
        if (heard.contains("ready\n"))
            watcher.setReady();
    });
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(kTrayService))
        return 1;
    return QCoreApplication::exec();
}

#include "fake-tray.moc"
