#include "dbus-desktop-notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <QCoro/QCoroDBusPendingCall>

#include <stdexcept>

namespace talvix {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action servers run when the banner itself is clicked.
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Why NotificationClosed was sent.
constexpr uint kDismissed = 2;
constexpr uint kClosedByCall = 3;

void check(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error("notification server: " + reply.errorMessage().toStdString());
}
} // namespace

QCoro::Task<> DBusDesktopNotifications::setup(QString appName)
{
    _appName = appName;
    _bus = QDBusConnection::sessionBus();
    _bus->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    _bus->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
    // The server itself is asked nothing yet: it may start after the app does.
    co_return;
}

QCoro::Task<bool> DBusDesktopNotifications::bodyMarkup()
{
    if (!_bodyMarkup) {
        const QDBusPendingCall pending = _bus->asyncCall(call(QStringLiteral("GetCapabilities")));
        const QDBusMessage reply = co_await pending;
        check(reply);
        _bodyMarkup = reply.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
    }
    co_return bool(*_bodyMarkup);
}

QCoro::Task<> DBusDesktopNotifications::show(QString title, QString body)
{
    if (!_bus)
        throw std::logic_error("desktop notifications shown before their set-up");
    const bool markup = co_await bodyMarkup();
    QDBusMessage notify = call(QStringLiteral("Notify"));
    // The summary is never read as markup; the body only where the server says so, so it is escaped there.
    notify << _appName << uint(0) << QString() << title << (markup ? body.toHtmlEscaped() : body)
           << QStringList{kDefaultAction, QStringLiteral("Open")} << QVariantMap() << int(-1);
    const QDBusPendingCall pending = _bus->asyncCall(notify);
    const QDBusMessage reply = co_await pending;
    check(reply);
    _shown.insert(reply.arguments().value(0).toUInt());
}

void DBusDesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    // Every client hears every action: only this app's banners count.
    if (action == kDefaultAction && _shown.contains(id))
        emit clicked();
}

void DBusDesktopNotifications::onClosed(uint id, uint reason)
{
    // An expired banner may live on in the server's history, where a click still counts.
    if (reason == kDismissed || reason == kClosedByCall)
        _shown.remove(id);
}

} // namespace talvix
