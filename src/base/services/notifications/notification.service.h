#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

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

// The client of the notification area of the web service.
class NotificationService
{
public:
    static UnreadCount &unreadCount();

    // Reads the unread count into `unreadCount`; every failure is logged and leaves it as it was.
    static QCoro::Task<> refreshUnreadCount();
};

} // namespace talvix
