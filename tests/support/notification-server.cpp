/*
 * Stands in for the desktop's notification service by claiming its object path and name on the
 * session bus. After start() succeeds, Notify() appends accepted requests to the public banner
 * list, which titles() reads back.
 */
#include "notification-server.h"

#include <QDBusConnection>

namespace talvix::testing {

namespace {
const QString kConnection = QStringLiteral("test-notification-server");
} // namespace

NotificationServer::~NotificationServer()
{
    QDBusConnection::disconnectFromBus(kConnection);
}

QString NotificationServer::start()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
    if (!bus.isConnected())
        return QStringLiteral("no session bus: run the tests through scripts/test");
    // The object is registered before the name, so a client that sees the name taken finds the
    // object there.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return QStringLiteral("the server's object cannot be registered");
    if (!bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return QStringLiteral(
            "another notification server owns the name: run the tests through scripts/test");
    return {};
}

QStringList NotificationServer::titles() const
{
    QStringList shown;
    for (const Banner &banner : banners)
        shown << banner.title;
    return shown;
}

uint NotificationServer::Notify(const QString &appName, uint, const QString &, const QString &summary,
                                const QString &body, const QStringList &actions, const QVariantMap &, int)
{
    if (refuses) {
        // Once an error reply is sent, Qt ignores the slot's return value, so the caller gets the
        // error and not 0.
        sendErrorReply(QDBusError::Failed, QStringLiteral("too many banners"));
        return 0;
    }
    // With two banners kept, the next id is 102.
    const uint id = uint(banners.size()) + 100;
    banners.append({id, appName, summary, body, actions});
    return id;
}

} // namespace talvix::testing
