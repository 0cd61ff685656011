/*
 * Reads the replies about Telegram linking from JSON, with "unlinked" as the fallback status, so
 * that a missing one does not pass as linked.
 */
#include "telegram-models.h"

#include "core/json-reader.h"

namespace talvix {

TelegramLinkStatus TelegramLinkStatus::read(const JsonReader &json)
{
    return {
        json.text(QStringLiteral("status"), QStringLiteral("unlinked")),
        json.optionalLine(QStringLiteral("telegramUsername")),
        json.localTime(QStringLiteral("linkedAt")),
    };
}

TelegramLinkRequest TelegramLinkRequest::read(const JsonReader &json)
{
    return {json.text(QStringLiteral("deepLink"))};
}

} // namespace talvix
