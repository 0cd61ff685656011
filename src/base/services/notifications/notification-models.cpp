#include "notification-models.h"

#include "core/json-reader.h"

namespace talvix {

AppNotification AppNotification::read(const JsonReader &json)
{
    return {
        json.anyAsText(json.pick({"_id", "id"})),
        json.text(QStringLiteral("title")),
        json.text(QStringLiteral("body")),
        json.text(QStringLiteral("type"), QStringLiteral("info")),
        json.flagOrDefault(QStringLiteral("isRead"), false),
        json.localTime(QStringLiteral("createdAt")),
    };
}

NotificationPage NotificationPage::read(const JsonReader &json, int requestedPage)
{
    const QString entries = QStringLiteral("data");
    if (!json.has(entries))
        JsonReader::throwTypeError(entries, QStringLiteral("a list"));
    return {
        json.objectListStrict(entries, AppNotification::read),
        int(json.integer(QStringLiteral("total"), 0)),
        int(json.integer(QStringLiteral("page"), requestedPage)),
        int(json.integer(QStringLiteral("pages"), 1)),
    };
}

} // namespace talvix
