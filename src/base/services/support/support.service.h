#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/intent.h"
#include "core/value-or-error.h"
#include "services/support/support-models.h"
#include <optional>

namespace talvix {

// The client of the user's support tickets. Holds no state. Signed out, nothing is sent. Each call gives an
// ApiResult, throws nothing; opening a ticket and replying are intents, which a Submit sends.
class SupportService
{
public:
    // The first 20 tickets.
    QCoro::Task<ApiResult<TicketPage>> myTickets();
    // One ticket with its thread.
    QCoro::Task<ApiResult<Ticket>> ticket(QString id);
    Intent<Ticket> create(QString category, QString message, QString subject);
    // The ticket with the reply in its thread.
    Intent<Ticket> reply(QString id, QString message);
    // The closed ticket.
    QCoro::Task<ApiResult<Ticket>> close(QString id);
};

} // namespace talvix
