#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/record-page.h"

#include <optional>

namespace talvix {

// One message of a ticket's thread, from the user or from support.
struct TicketMessage
{
    QString sender = QStringLiteral("user"); // "support" for staff; anything else is the user
    QString authorName;
    QString body;
    std::optional<QDateTime> createdAt; // local time

    bool isSupport() const { return sender == QLatin1String("support"); }

    // `authorName` and `body` must be texts when present.
    static TicketMessage read(const JsonReader &json);
};

// Where a ticket stands: "answered" and "closed" as the service sends them; any other status is open.
enum class TicketStatus
{
    open,
    answered,
    closed,
};
TicketStatus ticketStatusOf(const QString &text);

// A support ticket with its thread.
struct Ticket
{
    QString id;
    QString subject;
    QString category = QStringLiteral("general");
    TicketStatus status = TicketStatus::open;
    QString username;
    QList<TicketMessage> messages;          // in the thread's order
    std::optional<QDateTime> lastMessageAt; // local time

    // The last message's body; none while the thread is empty.
    std::optional<QString> lastPreview() const;

    // `subject`, `category`, `status` and `username` must be texts when present, `messages` a list of
    // objects.
    static Ticket read(const JsonReader &json);
};

// One page of the user's tickets.
using TicketPage = RecordPage<Ticket>;

} // namespace talvix
