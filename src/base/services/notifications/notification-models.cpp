/*
 * Turns one JSON entry of the feed into an AppNotification; the initializers follow the order of
 * the struct's fields, so reordering those fields means reordering these too.
 */
#include "notification-models.h"

#include "core/json-reader.h"
#include "core/text-pool.h"

namespace talvix {

AppNotification AppNotification::read(const JsonReader &json)
{
    return {
        json.anyAsText(json.pick({"_id", "id"})),
        json.line(QStringLiteral("title")),
        json.paragraph(QStringLiteral("body")),
        TextPool::shared(json.text(QStringLiteral("type"), QStringLiteral("info"))),
        json.flagOrDefault(QStringLiteral("isRead"), false),
        json.localTime(QStringLiteral("createdAt")),
    };
}

} // namespace talvix
