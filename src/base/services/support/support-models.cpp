#include "support-models.h"

#include "core/json-reader.h"

namespace talvix {

TicketMessage TicketMessage::read(const JsonReader &json)
{
    return {
        json.anyAsText(QStringLiteral("sender"), QStringLiteral("user")),
        json.text(QStringLiteral("authorName")),
        json.text(QStringLiteral("body")),
        json.localTime(QStringLiteral("createdAt")),
    };
}

std::optional<QString> Ticket::lastPreview() const
{
    if (messages.isEmpty())
        return std::nullopt;
    return messages.last().body;
}

Ticket Ticket::read(const JsonReader &json)
{
    return {
        json.anyAsText(json.pick({"_id", "id"})),
        json.text(QStringLiteral("subject")),
        json.text(QStringLiteral("category"), QStringLiteral("general")),
        json.text(QStringLiteral("status"), QStringLiteral("open")),
        json.text(QStringLiteral("username")),
        json.objectListStrict(QStringLiteral("messages"), TicketMessage::read),
        json.localTime(QStringLiteral("lastMessageAt")),
    };
}

} // namespace talvix
