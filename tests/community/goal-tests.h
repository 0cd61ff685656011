#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "stand-in.h"

namespace talvix {
// The demo account's id and the path of its investing goal on the stand-in.
inline const QString kDemoId = QStringLiteral("u-1001");
inline const QString kGoalPath = QStringLiteral("/api/3001/user/me/goal");

// The requests about the goal that the stand-in received with this method.
inline QList<standin::RecordedRequest> goalRequests(const standin::StandIn &service, const QByteArray &method)
{
    QList<standin::RecordedRequest> found;
    for (const standin::RecordedRequest &request : service.requestsTo(kGoalPath)) {
        if (request.method == method)
            found << request;
    }
    return found;
}
} // namespace talvix
