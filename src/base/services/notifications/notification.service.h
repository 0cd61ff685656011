#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "services/api-client.h"
#include "services/notifications/notification-models.h"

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
// `unreadCount` in step with what they change. Each call gives an ApiResult and throws nothing.
class NotificationService
{
public:
    static UnreadCount &unreadCount();

    using OnRefusedRenewal = ApiRequest::OnRefusedRenewal;

    // Reads the unread count into `unreadCount`; every failure is logged and leaves it as it was.
    static QCoro::Task<> refreshUnreadCount(OnRefusedRenewal rule = OnRefusedRenewal::endSession);

    // One page of 20.
    QCoro::Task<ApiResult<NotificationPage>> list(int page = 1, bool unreadOnly = false,
                                                  OnRefusedRenewal rule = OnRefusedRenewal::endSession);
    // The service takes each with 200 only; an empty id sends nothing.
    QCoro::Task<ApiResult<>> markRead(QString id);
    QCoro::Task<ApiResult<>> markAllRead();
    QCoro::Task<ApiResult<>> remove(QString id, bool wasUnread);
};

} // namespace talvix
