/*
 * Maps each ticket action to one request under `tickets` and turns the data object of the reply
 * into a Ticket or a page of them. Loading and closing go through the client's `read` and give a
 * task, while opening and replying go through `intent`. Each call pairs its request with fixed
 * texts that name the action and its failure.
 */
#include "support.service.h"

#include <QJsonObject>

#include "core/json-reader.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

namespace {
const QString kTickets = QStringLiteral("tickets");
const QString kLoadFailedText =
    QStringLiteral("Could not load your tickets. Check that the support service is running.");
const QString kTicketFailedText = QStringLiteral("Could not load this ticket.");
const QString kOpenFailedText = QStringLiteral("Could not open the ticket.");
const QString kReplyFailedText = QStringLiteral("Could not send your reply");
const QString kCloseFailedText = QStringLiteral("Could not close the ticket");

// The texts of a call whose refusal, signed out too, reads as `failed`; a reply it cannot read as one without
// a reply.
CallTexts ticketTexts(const QString &what, const QString &failed)
{
    return {.what = what, .refused = failed, .message = CallTexts::Message::ignored, .signedOut = failed};
}

// Four of the five calls read their reply with this, so a load, an opening, a reply and a close
// must each be answered with the whole ticket.
Ticket readTicket(const ApiReply &reply)
{
    return Ticket::read(reply.dataObject());
}
} // namespace

QCoro::Task<ApiResult<TicketPage>> SupportService::myTickets()
{
    // Static because this function can return its task before the call has ended; the texts
    // outlive both.
    static const CallTexts texts = ticketTexts(QStringLiteral("Tickets"), kLoadFailedText);
    const ApiRequest request = ApiRequest::get({kTickets})
                                   .query(QStringLiteral("page"), QStringLiteral("1"))
                                   .query(QStringLiteral("limit"), QStringLiteral("20"));
    return ApiClient::support().read(
        request, texts, [](const ApiReply &reply) { return TicketPage::read(reply.dataObject(), 1); });
}

QCoro::Task<ApiResult<Ticket>> SupportService::ticket(QString id)
{
    static const CallTexts texts = ticketTexts(QStringLiteral("Ticket"), kTicketFailedText);
    const ApiRequest request = ApiRequest::get({kTickets, id});
    return ApiClient::support().read(request, texts, readTicket);
}

Intent<Ticket> SupportService::create(QString category, QString message, QString subject)
{
    // Sets no signed-out text and no message rule, so these keep the defaults of CallTexts, unlike
    // in the calls that use ticketTexts.
    static const CallTexts texts{.what = QStringLiteral("New ticket"), .refused = kOpenFailedText};
    // The parameters are three QStrings in another order than these keys, so a caller that swaps
    // two of them still compiles.
    const QJsonObject body{{QStringLiteral("subject"), subject},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("category"), category}};
    const ApiRequest request = ApiRequest::post({kTickets}).body(body);
    return ApiClient::support().intent(request, texts, readTicket);
}

Intent<Ticket> SupportService::reply(QString id, QString message)
{
    static const CallTexts texts = ticketTexts(QStringLiteral("Reply"), kReplyFailedText);
    const QJsonObject body{{QStringLiteral("message"), message}};
    const ApiRequest request = ApiRequest::post({kTickets, id, "messages"}).body(body);
    return ApiClient::support().intent(request, texts, readTicket);
}

// When the answer is lost the ticket may have closed all the same; TicketChat then loads it again
// to find out.
QCoro::Task<ApiResult<Ticket>> SupportService::close(QString id)
{
    static const CallTexts texts = ticketTexts(QStringLiteral("Close ticket"), kCloseFailedText);
    const ApiRequest request = ApiRequest::patch({kTickets, id, "close"});
    return ApiClient::support().read(request, texts, readTicket);
}

} // namespace talvix
