#include "notification.service.h"

#include <QDebug>
#include <QJsonObject>

#include "services/api-client.h"
#include "state/session.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace talvix {

namespace {
const ApiPath kNotificationsPath{"notifications"};
const ApiPath kUnreadCountPath{"notifications", "unread-count"};
const ApiPath kReadAllPath{"notifications", "read-all"};

// Sends a change; true, after `whenTaken`, only when the service answers 200 (201 and 204 are refusals
// here).
QCoro::Task<bool> change(ApiRequest request, std::function<void()> whenTaken)
{
    if (!request.isValid())
        co_return false;
    const ApiReply reply = co_await ApiClient::notifications().send(request);
    if (reply.status != 200)
        co_return false;
    whenTaken();
    co_return true;
}

void lowerUnreadCount()
{
    UnreadCount &count = NotificationService::unreadCount();
    if (count.value() > 0)
        count.setValue(count.value() - 1);
}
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

QCoro::Task<std::optional<NotificationPage>> NotificationService::list(int page, bool unreadOnly)
{
    const ApiRequest request = ApiRequest::get(kNotificationsPath)
                                   .query(QStringLiteral("page"), QString::number(page))
                                   .query(QStringLiteral("limit"), QStringLiteral("20"))
                                   .query(QStringLiteral("unreadOnly"),
                                          unreadOnly ? QStringLiteral("true") : QStringLiteral("false"));
    const ApiReply reply = co_await ApiClient::notifications().send(request);
    if (reply.signedOut)
        co_return std::nullopt;
    if (reply.status != 200) {
        reply.logRefused(QStringLiteral("Notifications"));
        co_return std::nullopt;
    }
    const NotificationPage read = NotificationPage::read(reply.dataObject(), page);
    co_return read;
}

QCoro::Task<bool> NotificationService::markRead(QString id)
{
    const ApiRequest request = ApiRequest::patch(kNotificationsPath + ApiPath{id, QStringLiteral("read")});
    return change(request, lowerUnreadCount);
}

QCoro::Task<bool> NotificationService::markAllRead()
{
    const ApiRequest request = ApiRequest::patch(kReadAllPath);
    return change(request, [] { unreadCount().setValue(0); });
}

QCoro::Task<bool> NotificationService::remove(QString id, bool wasUnread)
{
    const ApiRequest request = ApiRequest::remove(kNotificationsPath + ApiPath{id});
    return change(request, [wasUnread] {
        if (wasUnread)
            lowerUnreadCount();
    });
}

} // namespace talvix
