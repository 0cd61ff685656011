/*
 * Builds support tickets and their messages from JSON, with the ticket's reader passing the
 * message's reader to its list field and mapping the status text to an enum.
 */
#include "support-models.h"

#include "core/json-reader.h"

namespace talvix {

TicketMessage TicketMessage::read(const JsonReader &json)
{
    // The values are matched to the members by position, so a reordered member needs the same move
    // here.
    return {
        json.anyAsLine(QStringLiteral("sender"), QStringLiteral("user")),
        json.line(QStringLiteral("authorName")),
        json.paragraph(QStringLiteral("body")),
        json.localTime(QStringLiteral("createdAt")),
    };
}

TicketStatus ticketStatusOf(const QString &text)
{
    if (text == QLatin1String("answered"))
        return TicketStatus::answered;
    // Text that is neither "answered" nor "closed", an empty one included, reads as open.
    return text == QLatin1String("closed") ? TicketStatus::closed : TicketStatus::open;
}

std::optional<QString> Ticket::lastPreview() const
{
    if (messages.isEmpty())
        return std::nullopt;
    // Last in list order; the messages' times are not compared.
    return messages.last().body;
}

Ticket Ticket::read(const JsonReader &json)
{
    return {
        json.anyAsText(json.pick({"_id", "id"})),
        json.line(QStringLiteral("subject")),
        json.line(QStringLiteral("category"), QStringLiteral("general")),
        ticketStatusOf(json.line(QStringLiteral("status"), QStringLiteral("open"))),
        json.line(QStringLiteral("username")),
        json.objectListStrict(QStringLiteral("messages"), TicketMessage::read),
        json.localTime(QStringLiteral("lastMessageAt")),
    };
}

} // namespace talvix
