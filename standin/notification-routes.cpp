// The notification area: for now the number of unread notifications the dock's bell shows.

#include <QJsonObject>

#include "routes.h"
#include "stand-in.h"

namespace talvix::standin {

void installNotificationRoutes(StandIn &standIn)
{
    DemoData &data = standIn.data();
    standIn.authed("GET", QStringLiteral("/api/3003/notifications/unread-count"),
                   [&data](const RecordedRequest &, DemoAccount &) {
                       return Reply::json(QJsonObject{{QStringLiteral("count"), data.unreadNotifications}});
                   });
}

} // namespace talvix::standin
