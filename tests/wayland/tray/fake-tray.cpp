// A desktop's tray as applications reach it over D-Bus: it takes the tray's name on the session bus and
// writes a line "registered <item>" for each icon registered with it, until it is ended.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>

#include <cstdio>

namespace {
class TrayWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const { return _items; }

public slots:
    void RegisterStatusNotifierItem(const QString &item)
    {
        _items << item;
        std::printf("registered %s\n", qPrintable(item));
        std::fflush(stdout);
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    QStringList _items;
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TrayWatcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return 1;
    return QCoreApplication::exec();
}

#include "fake-tray.moc"
