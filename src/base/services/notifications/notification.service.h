#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include "core/http-client.h"

#include <optional>

namespace talvix {

// The number of unread notifications, shared by every view that shows it. Starts at 0 and is never reset
// at sign-out: the next refresh overwrites it.
class UnreadCount : public QObject
{
    Q_OBJECT
public:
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

private:
    static QString _baseUrl();
    // The bearer and JSON headers; none while signed out.
    static QCoro::Task<std::optional<HttpClient::Headers>> _authHeaders();
};

} // namespace talvix
