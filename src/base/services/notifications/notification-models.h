#pragma once

#include <QDateTime>
#include <QString>

#include "core/record-page.h"

#include <optional>

namespace talvix {

// One entry of the user's notification feed.
struct AppNotification
{
    QString id;
    QString title;
    QString body;
    QString type; // "success", "warning", "error"; anything else reads as "info"
    bool isRead = false;
    std::optional<QDateTime> createdAt; // local time

    // The creation time in Unix milliseconds; one without a time counts as the oldest there is.
    qint64 createdMs() const { return createdAt ? createdAt->toMSecsSinceEpoch() : 0; }
    bool operator==(const AppNotification &other) const = default;

    static AppNotification read(const JsonReader &json);
};

// One page of the feed.
using NotificationPage = RecordPage<AppNotification>;

} // namespace talvix
