/*
 * Builds the requests of the notification feed, hands them to the shared API client and keeps one
 * app-wide unread count in step with the answers. A refresh overwrites that count with the
 * service's number, while a change that was taken adjusts it locally without asking again. The
 * changes go through one helper that runs the adjustment only after success, so a refused call
 * leaves the count alone.
 */
#include "notification.service.h"

#include <QJsonObject>

#include "core/app-scoped.h"
#include "services/api-client.h"
#include "services/shared-texts.h"
#include "state/session.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace talvix {

namespace {
const ApiPath kNotificationsPath{"notifications"};
const ApiPath kUnreadCountPath{"notifications", "unread-count"};
const ApiPath kReadAllPath{"notifications", "read-all"};

const QString kLoadFailedText =
    QStringLiteral("Could not load your notifications. Check that the notification service is running.");

// Sends a change the service takes with 200 only (201 and 204 are refusals here); `whenTaken` follows
// one that was taken.
QCoro::Task<ApiResult<>> changeThen(ApiRequest request, CallTexts texts, std::function<void()> whenTaken)
{
    // `request` and `texts` are parameters by value, so the coroutine keeps its own copies while
    // suspended; the callers' local requests are gone by then.
    const ApiResult<> taken = co_await ApiClient::notifications().change(request, texts, Accepts::ok);
    if (taken)
        whenTaken();
    co_return taken;
}

// Stops at 0: marking an entry read while the count is still 0 leaves 0, not -1.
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
    // Stored before the signal, so a slot that calls value() already sees the new number.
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
    static AppScoped<UnreadCount> count([] { return new UnreadCount; });
    return count.get();
}

QCoro::Task<> NotificationService::refreshUnreadCount(OnRefusedRenewal rule)
{
    static const CallTexts texts{.what = QStringLiteral("Unread count")};
    ApiRequest request = ApiRequest::get(kUnreadCountPath);
    if (rule == OnRefusedRenewal::keepSession)
        request.keepSessionOnExpiry();
    const ApiResult<std::optional<double>> count =
        co_await ApiClient::notifications().read(request, texts, [](const ApiReply &reply) {
            const JsonValue value =
                reply.bodyObject().objectOrEmpty(QStringLiteral("data")).value(QStringLiteral("count"));
            // A count that is not a number gives none instead of 0, so such a reply does not wipe
            // the number on screen.
            return value.isNumber() ? std::optional<double>(value.toNumber()) : std::nullopt;
        });
    // The outer check is for a failed call, the inner one for a reply without a number. The clamp
    // must precede the cast, since converting a double outside the range of int is undefined: 3e9
    // becomes 2147483647. A fraction is cut, 4.7 to 4.
    if (count && *count)
        unreadCount().setValue(int(std::clamp(**count, double(INT_MIN), double(INT_MAX))));
}

QCoro::Task<ApiResult<NotificationPage>> NotificationService::list(int page, bool unreadOnly,
                                                                   OnRefusedRenewal rule)
{
    // The feed has always read a reply it cannot use as a connection error, and a lost session as a refusal.
    static const CallTexts texts{.what = QStringLiteral("Notifications"),
                                 .refused = kLoadFailedText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kLoadFailedText};
    ApiRequest request = ApiRequest::get(kNotificationsPath)
                             .query(QStringLiteral("page"), QString::number(page))
                             .query(QStringLiteral("limit"), QStringLiteral("20"))
                             .query(QStringLiteral("unreadOnly"),
                                    unreadOnly ? QStringLiteral("true") : QStringLiteral("false"));
    if (rule == OnRefusedRenewal::keepSession)
        request.keepSessionOnExpiry();
    // This function is no coroutine and returns before the reply arrives, so `page` is captured by
    // value.
    return ApiClient::notifications().read(request, texts, [page](const ApiReply &reply) {
        return NotificationPage::read(reply.dataObject(), page);
    });
}

QCoro::Task<ApiResult<>> NotificationService::markRead(QString id)
{
    static const CallTexts texts{.what = QStringLiteral("Mark read")};
    const ApiRequest request = ApiRequest::patch(kNotificationsPath + ApiPath{id, QStringLiteral("read")});
    // Each taken call lowers the count without looking at the entry's former state, so it is meant
    // for entries that are still unread.
    return changeThen(request, texts, lowerUnreadCount);
}

QCoro::Task<ApiResult<>> NotificationService::markAllRead()
{
    static const QString failed = QStringLiteral("Could not mark all as read");
    static const CallTexts texts{.what = QStringLiteral("Mark all read"),
                                 .refused = failed,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = failed};
    const ApiRequest request = ApiRequest::patch(kReadAllPath);
    return changeThen(request, texts, [] { unreadCount().setValue(0); });
}

QCoro::Task<ApiResult<>> NotificationService::remove(QString id, bool wasUnread)
{
    static const CallTexts texts{.what = QStringLiteral("Notification delete")};
    const ApiRequest request = ApiRequest::remove(kNotificationsPath + ApiPath{id});
    // The caller says whether the entry was unread. From a count of 3, deleting an unread entry
    // gives 2 and deleting a read one leaves 3.
    return changeThen(request, texts, [wasUnread] {
        if (wasUnread)
            lowerUnreadCount();
    });
}

} // namespace talvix
