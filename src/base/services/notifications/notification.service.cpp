#include "notification.service.h"

#include <QDebug>
#include <QJsonObject>

#include "services/account/session.h"
#include "services/api-client.h"

#include <algorithm>
#include <climits>

namespace talvix {

namespace {
const ApiPath kUnreadCountPath{"notifications", "unread-count"};
} // namespace

void UnreadCount::setValue(int value)
{
    if (value == _value)
        return;
    _value = value;
    emit changed(value);
}

UnreadCount::UnreadCount()
{
    // The count belongs to the user who signed out.
    connect(&Session::instance(), &Session::signedOut, this, [this] { setValue(0); });
}

UnreadCount &NotificationService::unreadCount()
{
    static UnreadCount count;
    return count;
}

QCoro::Task<> NotificationService::refreshUnreadCount()
{
    try {
        const ApiRequest request = ApiRequest::get(kUnreadCountPath);
        const ApiReply reply = co_await ApiClient::notifications().send(request);
        if (reply.status != 200)
            co_return; // refused, or signed out
        const QJsonValue count =
            reply.bodyObject().objectOrEmpty(QStringLiteral("data")).value(QStringLiteral("count"));
        if (count.isDouble())
            unreadCount().setValue(int(std::clamp(count.toDouble(), double(INT_MIN), double(INT_MAX))));
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("Unread count"), e);
    }
}

} // namespace talvix
