#pragma once

#include <QDBusConnection>
#include <QSet>

#include "platform/desktop-notifications.h"

#include <optional>

namespace talvix {

// Banners through the desktop's notification server (org.freedesktop.Notifications on the session bus).
// The bus is reached at set-up, not when the object is made: the program makes it before it can take a
// terminate signal, and that stays quick.
class DBusDesktopNotifications : public DesktopNotifications
{
    Q_OBJECT
public:
    QCoro::Task<> setup(QString appName) override;
    QCoro::Task<> show(QString title, QString body) override;

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    // Whether the server reads markup in bodies; asked once it answers.
    QCoro::Task<bool> bodyMarkup();

    std::optional<QDBusConnection> _bus; // from set-up on
    QString _appName;
    std::optional<bool> _bodyMarkup;
    QSet<uint> _shown; // the banners of this app the user may still click
};

} // namespace talvix
