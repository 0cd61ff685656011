#include "support-models.h"

#include "core/json-reader.h"

namespace talvix {

TicketMessage TicketMessage::read(const JsonReader &json)
{
    return {
        json.anyAsLine(QStringLiteral("sender"), QStringLiteral("user")),
        json.line(QStringLiteral("authorName")),
        json.paragraph(QStringLiteral("body")),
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
        json.line(QStringLiteral("subject")),
        json.line(QStringLiteral("category"), QStringLiteral("general")),
        json.line(QStringLiteral("status"), QStringLiteral("open")),
        json.line(QStringLiteral("username")),
        json.objectListStrict(QStringLiteral("messages"), TicketMessage::read),
        json.localTime(QStringLiteral("lastMessageAt")),
    };
}

} // namespace talvix
