#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace talvix::testing {

// A notification server of the test's own on the session bus, on a connection of its own: it keeps the
// banners it is asked to show and clicks them on request. Only one can hold the name on a bus at a time.
class NotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Banner
    {
        uint id;
        QString appName;
        QString title;
        QString body;
        QStringList actions;
    };

    ~NotificationServer() override;

    // Takes the desktop's name for notifications; what went wrong, or nothing.
    QString start();

    QStringList titles() const;
    void click(uint id, const QString &action = QStringLiteral("default")) { emit ActionInvoked(id, action); }

    QList<Banner> banners;
    QStringList capabilities{"body", "actions", "body-markup"};
    bool refuses = false;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int);
    void CloseNotification(uint) {}

signals:
    void ActionInvoked(uint id, const QString &action);
    void NotificationClosed(uint id, uint reason);
};

} // namespace talvix::testing
