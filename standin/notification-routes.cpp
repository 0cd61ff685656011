// The notification area: the feed of each account, its unread count, marking read and deleting. New
// notifications arrive over time (NotificationData); POST /standin/notifications adds one at once, for
// the demo account unless a body names another username: {"username", "title", "body", "type"}.

#include <QJsonArray>
#include <QJsonObject>

#include "routes.h"
#include "stand-in.h"

#include <algorithm>

namespace talvix::standin {

namespace {
const QString kNotifications = QStringLiteral("/api/3003/notifications");
constexpr int kMaxLimit = 100;

// The account id is left out of the JSON. The time is converted to UTC first, so the text ends in
// "Z" whatever time zone the stored value has.
QJsonObject notificationJson(const DemoNotification &item)
{
    return {
        {QStringLiteral("_id"), item.id},
        {QStringLiteral("title"), item.title},
        {QStringLiteral("body"), item.body},
        {QStringLiteral("type"), item.type},
        {QStringLiteral("isRead"), item.isRead},
        {QStringLiteral("createdAt"), item.createdAt.toUTC().toString(Qt::ISODateWithMs)},
    };
}

// A missing, malformed, zero, negative or overflowing number gives the fallback. The paging below
// needs this: a limit of 0 would divide by zero and a page of 0 would start at a negative index.
int positiveQuery(const RecordedRequest &request, const QString &name, int fallback)
{
    bool valid = false;
    const int value = request.query.queryItemValue(name).toInt(&valid);
    return valid && value > 0 ? value : fallback;
}

Reply notFound()
{
    return Reply::message(404, QStringLiteral("Notification not found."));
}
} // namespace

void installNotificationRoutes(StandIn &standIn)
{
    NotificationData &data = standIn.data().notifications;
    data.seed();

    standIn.authed("GET", kNotifications, [&data](const RecordedRequest &request, DemoAccount &account) {
        // Arrivals are added before the feed is collected, since adding to the list afterwards
        // would invalidate the pointers that feed() returns.
        data.arrive();
        const int page = positiveQuery(request, QStringLiteral("page"), 1);
        const int limit = std::min(positiveQuery(request, QStringLiteral("limit"), 20), kMaxLimit);
        // Only the exact text "true" turns the filter on; "1" or "True" gives the full feed.
        const bool unreadOnly =
            request.query.queryItemValue(QStringLiteral("unreadOnly")) == QLatin1String("true");
        const QList<DemoNotification *> feed = data.feed(account.id, unreadOnly);
        QJsonArray entries;
        // The index is computed in qsizetype so that a large page number does not overflow. A page
        // past the end gives an empty list with the totals still filled in.
        for (qsizetype i = qsizetype(page - 1) * limit; i < feed.size() && entries.size() < limit; ++i)
            entries.append(notificationJson(*feed[i]));
        // Total and pages count the filtered feed: 36 notifications at a limit of 20 make (36 +
        // 19) / 20 = 2 pages, but the 5 unread ones make 1. An empty feed still reports one page.
        const qsizetype pages = std::max<qsizetype>(1, (feed.size() + limit - 1) / limit);
        return Reply::json(QJsonObject{{QStringLiteral("data"), entries},
                                       {QStringLiteral("total"), feed.size()},
                                       {QStringLiteral("page"), page},
                                       {QStringLiteral("pages"), pages}});
    });
    standIn.authed(
        "GET", kNotifications + QStringLiteral("/unread-count"),
        [&data](const RecordedRequest &, DemoAccount &account) {
            // Catches up in the same way as the feed does, so that the count includes what fell
            // due since the last read.
            data.arrive();
            return Reply::json(QJsonObject{{QStringLiteral("count"), data.unreadCount(account.id)}});
        });
    standIn.authed("PATCH", kNotifications + QStringLiteral("/read-all"),
                   [&data](const RecordedRequest &, DemoAccount &account) {
                       // Counted before the marking, because afterwards the unread count is 0.
                       const int updated = data.unreadCount(account.id);
                       data.setUnreadCount(account.id, 0);
                       return Reply::json(QJsonObject{{QStringLiteral("updated"), updated}});
                   });
    // This pattern has one segment more than "/read-all", so the two never compete for a request.
    standIn.authed("PATCH", kNotifications + QStringLiteral("/:id/read"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       // The lookup takes the account as well as the id, so another account's
                       // notification answers 404. Marking one that is already read succeeds and
                       // changes nothing.
                       DemoNotification *item = data.find(account.id, request.param(QStringLiteral("id")));
                       if (!item)
                           return notFound();
                       item->isRead = true;
                       return Reply::json(notificationJson(*item));
                   });
    standIn.authed("DELETE", kNotifications + QStringLiteral("/:id"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const DemoNotification *item =
                           data.find(account.id, request.param(QStringLiteral("id")));
                       if (!item)
                           return notFound();
                       // The id is copied because item points into the list that removeIf
                       // rearranges; comparing against item->id during the removal could read a
                       // moved or destroyed element.
                       const QString id = item->id;
                       data.items.removeIf([&](const DemoNotification &each) {
                           return each.accountId == account.id && each.id == id;
                       });
                       return Reply::json(QJsonObject{{QStringLiteral("deleted"), true}});
                   });

    AuthData &auth = standIn.data().auth;
    // Registered with route() rather than authed(), so no token is needed and the account comes
    // from the body.
    standIn.route(
        "POST", QStringLiteral("/standin/notifications"), [&data, &auth](const RecordedRequest &request) {
            const QJsonObject body = request.body.toObject();
            // The default applies when "username" is missing or not a string; an empty string is
            // passed on as it is.
            const DemoAccount *account =
                auth.accountByLogin(body.value(QStringLiteral("username")).toString(QStringLiteral("demo")));
            if (!account)
                return Reply::message(404, QStringLiteral("No such account."));
            // Without a title, add() picks the next sample and ignores the given body and type.
            // The reference is turned into JSON at once, before anything else can change the list.
            const DemoNotification &item =
                data.add(account->id, body.value(QStringLiteral("title")).toString(),
                         body.value(QStringLiteral("body")).toString(),
                         body.value(QStringLiteral("type")).toString(QStringLiteral("info")));
            return Reply::json(notificationJson(item), 201);
        });
}

} // namespace talvix::standin
