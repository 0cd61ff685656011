#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "core/value-or-error.h"
#include "services/support/support-models.h"

#include <optional>

namespace talvix {

// The client of the user's support tickets. Holds no state. Signed out, nothing is sent. Failures without a
// usable reply (no connection, a reply of the wrong shape) reach the caller.
class SupportService
{
public:
    // The first 20 tickets; none when refused or signed out.
    QCoro::Task<std::optional<TicketPage>> myTickets();
    // One ticket with its thread; none when refused or signed out.
    QCoro::Task<std::optional<Ticket>> ticket(QString id);
    // The new ticket, or the text to show.
    QCoro::Task<ValueOrError<Ticket>> create(QString category, QString message, QString subject);
    // The ticket with the reply in its thread; none when refused or signed out.
    QCoro::Task<std::optional<Ticket>> reply(QString id, QString message);
    // The closed ticket; none when refused or signed out.
    QCoro::Task<std::optional<Ticket>> close(QString id);
};

} // namespace talvix
