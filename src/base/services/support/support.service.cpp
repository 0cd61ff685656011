#include "support.service.h"

#include <QJsonObject>

#include "core/json-reader.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

namespace {
const QString kTickets = QStringLiteral("tickets");
const QString kOpenFailedText = QStringLiteral("Could not open the ticket.");

// A call answered with one ticket. `logged` names a refusal in the log; empty, a refusal is not logged.
// An id that would name no ticket sends nothing.
QCoro::Task<std::optional<Ticket>> ticketCall(ApiRequest request, bool createdCounts, QString logged)
{
    if (!request.isValid())
        co_return std::nullopt;
    const ApiReply reply = co_await ApiClient::support().send(request);
    if (reply.signedOut)
        co_return std::nullopt;
    if (reply.status == 200 || (createdCounts && reply.status == 201)) {
        const Ticket ticket = Ticket::read(reply.dataObject());
        co_return ticket;
    }
    if (!logged.isEmpty())
        reply.logRefused(logged);
    co_return std::nullopt;
}
} // namespace

QCoro::Task<std::optional<TicketPage>> SupportService::myTickets()
{
    const ApiRequest request = ApiRequest::get({kTickets})
                                   .query(QStringLiteral("page"), QStringLiteral("1"))
                                   .query(QStringLiteral("limit"), QStringLiteral("20"));
    const ApiReply reply = co_await ApiClient::support().send(request);
    if (reply.signedOut)
        co_return std::nullopt;
    if (reply.status == 200) {
        const TicketPage page = TicketPage::read(reply.dataObject(), 1);
        co_return page;
    }
    reply.logRefused(QStringLiteral("Tickets"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<Ticket>> SupportService::ticket(QString id)
{
    const ApiRequest request = ApiRequest::get({kTickets, id});
    return ticketCall(request, false, QStringLiteral("Ticket"));
}

QCoro::Task<ValueOrError<Ticket>> SupportService::create(QString category, QString message, QString subject)
{
    const QJsonObject body{{QStringLiteral("subject"), subject},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("category"), category}};
    const ApiRequest request = ApiRequest::post({kTickets}).body(body);
    const ApiReply reply = co_await ApiClient::support().send(request);
    if (reply.signedOut)
        co_return ValueOrError<Ticket>{std::nullopt, kSessionExpiredSignInText};
    if (!reply.ok())
        co_return ValueOrError<Ticket>{std::nullopt, reply.message(kOpenFailedText)};
    const Ticket ticket = Ticket::read(reply.dataObject());
    co_return ValueOrError<Ticket>{ticket, std::nullopt};
}

QCoro::Task<std::optional<Ticket>> SupportService::reply(QString id, QString message)
{
    const QJsonObject body{{QStringLiteral("message"), message}};
    const ApiRequest request = ApiRequest::post({kTickets, id, "messages"}).body(body);
    return ticketCall(request, true, QStringLiteral("Reply"));
}

QCoro::Task<std::optional<Ticket>> SupportService::close(QString id)
{
    const ApiRequest request = ApiRequest::patch({kTickets, id, "close"});
    return ticketCall(request, false, {});
}

} // namespace talvix
