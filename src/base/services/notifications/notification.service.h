#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include "services/notifications/notification-models.h"

#include <optional>

namespace talvix {

// The number of unread notifications, shared by every view that shows it. Starts at 0 and goes back to 0
// whenever a session ends, so that the next user never sees the last one's count.
class UnreadCount : public QObject
{
    Q_OBJECT
public:
    UnreadCount();

    int value() const { return _value; }
    void setValue(int value);

signals:
    void changed(int value);

private:
    int _value = 0;
};

// The client of the notification area of the web service. Holds no state of its own; the calls below keep
// `unreadCount` in step with what they change. Failures without a usable reply (no connection, a reply of
// the wrong shape) reach the caller; signed out, nothing is sent.
class NotificationService
{
public:
    static UnreadCount &unreadCount();

    // Reads the unread count into `unreadCount`; every failure is logged and leaves it as it was.
    static QCoro::Task<> refreshUnreadCount();

    // One page of 20; none when refused or signed out.
    QCoro::Task<std::optional<NotificationPage>> list(int page = 1, bool unreadOnly = false);
    // Each gives whether the service took it (200 only); an empty id sends nothing.
    QCoro::Task<bool> markRead(QString id);
    QCoro::Task<bool> markAllRead();
    QCoro::Task<bool> remove(QString id, bool wasUnread);
};

} // namespace talvix
