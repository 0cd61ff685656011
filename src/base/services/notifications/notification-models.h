#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvix {

class JsonReader;

// One entry of the user's notification feed.
struct AppNotification
{
    QString id;
    QString title;
    QString body;
    QString type; // "success", "warning", "error"; anything else reads as "info"
    bool isRead = false;
    std::optional<QDateTime> createdAt; // local time

    static AppNotification read(const JsonReader &json);
};

// One page of the feed.
struct NotificationPage
{
    QList<AppNotification> data;
    int total = 0;
    int page = 1;
    int pages = 1;

    static NotificationPage read(const JsonReader &json, int requestedPage);
};

} // namespace talvix
