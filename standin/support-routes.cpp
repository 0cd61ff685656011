// Support tickets and their live chat. The chat is a WebSocket at /api/3008/chat?token=<access token> on the
// same port: a client subscribes to one of its tickets, and gets every message written to it (its own
// echoed), the agent's typing notices and status changes. The agent answers every message the user writes
// (see SupportData). `POST /standin/support/chat/drop` drops every chat connection at once, as a network
// failure would.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include "routes.h"
#include "stand-in.h"

#include <algorithm>
#include <functional>

namespace talvix::standin {

namespace {
const QString kTickets = QStringLiteral("/api/3008/tickets");
const QString kChat = QStringLiteral("/api/3008/chat");
// The key is shared by both directions: message events carry it, and it is read from the frames
// clients send.
const QString kTicketId = QStringLiteral("ticketId");
const QStringList kCategories{QStringLiteral("general"), QStringLiteral("account"), QStringLiteral("billing"),
                              QStringLiteral("technical"), QStringLiteral("exchange")};

QString isoTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonObject messageJson(const DemoTicketMessage &message)
{
    return {{QStringLiteral("sender"), message.sender},
            {QStringLiteral("authorName"), message.authorName},
            {QStringLiteral("body"), message.body},
            {QStringLiteral("createdAt"), isoTime(message.createdAt)}};
}

// The whole thread goes out, oldest message first, because write() appends. The accountId is left
// out.
QJsonObject ticketJson(const DemoTicket &ticket)
{
    QJsonArray messages;
    for (const DemoTicketMessage &message : ticket.messages)
        messages.append(messageJson(message));
    return {{QStringLiteral("_id"), ticket.id},
            {QStringLiteral("subject"), ticket.subject},
            {QStringLiteral("category"), ticket.category},
            {QStringLiteral("status"), ticket.status},
            {QStringLiteral("username"), ticket.username},
            {QStringLiteral("messages"), messages},
            {QStringLiteral("lastMessageAt"), isoTime(ticket.lastMessageAt)}};
}

// A body that is no object, a missing name and a value that is not a string all end up as an empty
// string, so callers need only one isEmpty() check.
QString field(const RecordedRequest &request, const QString &name)
{
    return request.body.toObject().value(name).toString().trimmed();
}

// The open chat connections, each with its account and the ticket it subscribed to.
class SupportChat : public QObject
{
public:
    SupportChat(StandIn &standIn) : QObject(&standIn), _data(standIn.data()) {}

    void accept(QWebSocket *socket, const RecordedRequest &request)
    {
        socket->setParent(this);
        const QString token = request.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        const DemoAccount *account = _data.auth.accessAccount(token);
        // A refused socket never enters _clients and its messages are not connected, so nothing it
        // sends is handled. It learns of the refusal through the close code, since the handshake
        // is already over.
        if (!account) {
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            // Once Qt has finished handing the socket over.
            QTimer::singleShot(0, socket, [socket] {
                socket->close(QWebSocketProtocol::CloseCode(4401), QStringLiteral("Unauthorized"));
            });
            return;
        }
        // The ticket id starts empty, so the connection gets no events until it subscribes.
        _clients.append({socket, account->id, {}});
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &frame) { received(socket, frame); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { forget(socket); });
    }

    // Writes a message of the user to a ticket and tells its subscribers, `echoAfter` later; the agent
    // answers it.
    void userWrote(DemoTicket &ticket, const QString &username, const QString &body,
                   std::chrono::milliseconds echoAfter = {})
    {
        // A copy, because write() returns a reference into the thread. The event is built right
        // here too, so a delayed echo still shows the status as it was when the message was
        // written.
        const DemoTicketMessage message = _data.support.write(ticket, QStringLiteral("user"), username, body);
        const QJsonObject event = messageEvent(ticket, message);
        // Even with no delay the echo waits for the event loop, so a route that calls this has
        // composed its reply first. The ticket is looked up again by then, as the reference may no
        // longer hold.
        QTimer::singleShot(echoAfter, this, [this, event, still = stillThere(ticket)] {
            if (const DemoTicket *now = still())
                broadcast(*now, QStringLiteral("message"), event);
        });
        // The agent's delays count from the writing, not from the echo: with an echoAfter of 3000
        // ms and the default delays, the notice (700 ms) and the answer (2400 ms) both go out
        // before the echo.
        answerLater(ticket);
    }

    void statusChanged(const DemoTicket &ticket)
    {
        broadcast(ticket, QStringLiteral("status"), QJsonObject{{QStringLiteral("status"), ticket.status}});
    }

    int dropAll()
    {
        // The list is copied and emptied first because abort() can lead to forget(), which removes
        // entries from _clients and would disturb a loop over it. Calling deleteLater() a second
        // time does no harm.
        const QList<Client> clients = _clients;
        _clients.clear();
        for (const Client &client : clients) {
            if (client.socket) {
                client.socket->abort();
                client.socket->deleteLater();
            }
        }
        return int(clients.size());
    }

private:
    struct Client
    {
        // Turns null by itself when the socket is destroyed, which is why broadcast() and
        // dropAll() test it.
        QPointer<QWebSocket> socket;
        QString accountId;
        // One ticket at a time: a later successful subscribe replaces it.
        QString ticketId;
    };

    // Call it after the message was written, so that the status is the one the message brought
    // about. Clients get no separate "status" event for that change.
    static QJsonObject messageEvent(const DemoTicket &ticket, const DemoTicketMessage &message)
    {
        return {{kTicketId, ticket.id},
                {QStringLiteral("message"), messageJson(message)},
                {QStringLiteral("status"), ticket.status}};
    }

    static void send(QWebSocket *socket, const QString &event, const QJsonObject &data)
    {
        const QJsonObject frame{{QStringLiteral("event"), event}, {QStringLiteral("data"), data}};
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }

    // The connection that wrote a message is not left out, which is how its own echo reaches it.
    void broadcast(const DemoTicket &ticket, const QString &event, const QJsonObject &data)
    {
        for (const Client &client : std::as_const(_clients)) {
            if (client.socket && client.ticketId == ticket.id)
                send(client.socket, event, data);
        }
    }

    // Null once the connection was forgotten or dropped. The pointer is into _clients, so it must
    // not be kept across a change to that list.
    Client *clientOf(QWebSocket *socket)
    {
        for (Client &client : _clients) {
            if (client.socket == socket)
                return &client;
        }
        return nullptr;
    }

    void received(QWebSocket *socket, const QString &frame)
    {
        Client *client = clientOf(socket);
        // A frame that is not a JSON object becomes an empty one: it is still recorded below, then
        // ignored because its event name is empty.
        const QJsonObject object = QJsonDocument::fromJson(frame.toUtf8()).object();
        const QString event = object.value(QStringLiteral("event")).toString();
        const QJsonObject data = object.value(QStringLiteral("data")).toObject();
        if (!client)
            return;
        // Recorded before anything is decided, so tests also see frames that are lost or rejected
        // afterwards.
        _data.support.received.append(object);
        if (event == QLatin1String("subscribe")) {
            const QString id = data.value(kTicketId).toString();
            // An unknown ticket or another account's is ignored without an answer, and the earlier
            // subscription stays.
            if (_data.support.find(id, client->accountId))
                client->ticketId = id;
            return;
        }
        if (event != QLatin1String("message"))
            return; // the user's typing notices go to the agent, who is not here
        if (!_data.support.losesMessages)
            write(*client, data);
        // Put off until the event loop runs again, so the socket is not aborted inside its own
        // signal. By then an accepted message is stored, and the agent's answer to it stays
        // scheduled.
        if (_data.support.dropsAfterMessage)
            QTimer::singleShot(0, socket, [socket] { socket->abort(); });
    }

    void write(const Client &client, const QJsonObject &data)
    {
        DemoTicket *ticket = _data.support.find(data.value(kTicketId).toString(), client.accountId);
        const QString body = data.value(QStringLiteral("body")).toString().trimmed();
        // A message counts only for the ticket this connection is subscribed to: one subscribed to
        // A can't write to B, even if the account owns both. The sender is not told of a
        // rejection.
        if (!ticket || ticket->id != client.ticketId || ticket->status == QLatin1String("closed") ||
            body.isEmpty())
            return;
        const DemoAccount *account = _data.auth.account(client.accountId);
        userWrote(*ticket, account ? account->username : QString(), body, _data.support.echoAfter);
    }

    void forget(QWebSocket *socket)
    {
        // Runs from the socket's own disconnected signal, so the socket is deleted later rather
        // than at once.
        _clients.removeIf([socket](const Client &client) { return client.socket == socket; });
        socket->deleteLater();
    }

    // The ticket as it will be later; none once the tickets were replaced.
    std::function<DemoTicket *()> stillThere(const DemoTicket &ticket)
    {
        // Holds ids instead of a pointer, because opening another ticket can move the list's
        // elements. The ids alone would not do: numbering restarts at 1 in a fresh set, so its
        // seeded tickets have the same ids as the old ones, and only the generation differs.
        return [this, ticketId = ticket.id, accountId = ticket.accountId,
                generation = _data.support.generation]() -> DemoTicket * {
            return _data.support.generation == generation ? _data.support.find(ticketId, accountId) : nullptr;
        };
    }

    // The agent types, then answers, unless the ticket is closed meanwhile.
    void answerLater(const DemoTicket &ticket)
    {
        // Evaluated anew by each timer, so closing the ticket after the typing notice still stops
        // the answer.
        const auto open = [still = stillThere(ticket)]() -> DemoTicket * {
            DemoTicket *now = still();
            return now && now->status != QLatin1String("closed") ? now : nullptr;
        };
        QTimer::singleShot(_data.support.typingAfter, this, [this, open] {
            if (DemoTicket *ticket = open())
                broadcast(*ticket, QStringLiteral("typing"),
                          QJsonObject{{QStringLiteral("from"), QStringLiteral("support")}});
        });
        // Each user message starts its own pair of timers. With the default delays, messages at 0
        // and 1000 ms are answered at 2400 and 3400 ms, each with the next canned reply.
        QTimer::singleShot(_data.support.replyAfter, this, [this, open] {
            DemoTicket *ticket = open();
            if (!ticket)
                return;
            const DemoTicketMessage message = _data.support.write(
                *ticket, QStringLiteral("support"), _data.support.agentName, _data.support.cannedReply());
            broadcast(*ticket, QStringLiteral("message"), messageEvent(*ticket, message));
        });
    }

    DemoData &_data;
    QList<Client> _clients;
};

void installTicketRoutes(StandIn &standIn, SupportChat *chat)
{
    DemoData &data = standIn.data();
    standIn.authed("GET", kTickets, [&data](const RecordedRequest &request, DemoAccount &account) {
        QList<const DemoTicket *> mine;
        for (const DemoTicket &ticket : data.support.tickets) {
            if (ticket.accountId == account.id)
                mine << &ticket;
        }
        // Tickets with equal times keep their list order, the latest opened first, since open()
        // prepends.
        std::stable_sort(mine.begin(), mine.end(), [](const DemoTicket *a, const DemoTicket *b) {
            return a->lastMessageAt > b->lastMessageAt;
        });
        // A missing or non-numeric limit reads as 0 and becomes 1, while 500 becomes 100.
        const int limit = std::clamp(request.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 100);
        QJsonArray tickets;
        for (const DemoTicket *ticket : mine.mid(0, limit))
            tickets.append(ticketJson(*ticket));
        // Reply::json adds its own envelope, so the tickets sit at data.data. The total counts all
        // of the account's tickets, not just those sent. Pages are rounded up: 4 tickets with a
        // limit of 3 give (4 + 2) / 3 = 2, and no tickets still give 1.
        return Reply::json(
            QJsonObject{{QStringLiteral("data"), tickets},
                        {QStringLiteral("total"), int(mine.size())},
                        {QStringLiteral("page"), 1},
                        {QStringLiteral("pages"), std::max(1, int(mine.size() + limit - 1) / limit)}});
    });
    standIn.authed("GET", kTickets + QStringLiteral("/:id"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const DemoTicket *ticket =
                           data.support.find(request.param(QStringLiteral("id")), account.id);
                       if (!ticket)
                           return Reply::message(404, QStringLiteral("Ticket not found."));
                       return Reply::json(ticketJson(*ticket));
                   });
    standIn.authed("POST", kTickets, [&data, chat](const RecordedRequest &request, DemoAccount &account) {
        const QString subject = field(request, QStringLiteral("subject"));
        const QString message = field(request, QStringLiteral("message"));
        const QString category = field(request, QStringLiteral("category"));
        // Problems are collected rather than returned at the first one, so an empty request gets
        // all three. The reply is built by hand because its "message" is an array, while
        // Reply::message sends a single text.
        QJsonArray problems;
        if (subject.isEmpty())
            problems.append(QStringLiteral("subject should not be empty"));
        if (message.isEmpty())
            problems.append(QStringLiteral("message should not be empty"));
        if (!kCategories.contains(category))
            problems.append(QStringLiteral("category must be one of: ") +
                            kCategories.join(QStringLiteral(", ")));
        if (!problems.isEmpty())
            return Reply{.status = 400,
                         .body = QJsonDocument(QJsonObject{{QStringLiteral("message"), problems}}).toJson()};
        // The reference stays good up to the reply: userWrote() adds to this ticket's thread but
        // not to the ticket list. The reply thus holds the first message, and the agent's answer
        // follows later.
        DemoTicket &ticket = data.support.open(account.id, account.username, subject, category);
        chat->userWrote(ticket, account.username, message);
        return Reply::json(ticketJson(ticket), 201);
    });
    standIn.authed("POST", kTickets + QStringLiteral("/:id/messages"),
                   [&data, chat](const RecordedRequest &request, DemoAccount &account) {
                       DemoTicket *ticket =
                           data.support.find(request.param(QStringLiteral("id")), account.id);
                       if (!ticket)
                           return Reply::message(404, QStringLiteral("Ticket not found."));
                       // Checked before the text, and needed because writing would set the status
                       // back to "open".
                       if (ticket->status == QLatin1String("closed"))
                           return Reply::message(400, QStringLiteral("This ticket is closed."));
                       const QString message = field(request, QStringLiteral("message"));
                       if (message.isEmpty())
                           return Reply::message(400, QStringLiteral("message should not be empty"));
                       chat->userWrote(*ticket, account.username, message);
                       return Reply::json(ticketJson(*ticket), 201);
                   });
    standIn.authed("PATCH", kTickets + QStringLiteral("/:id/close"),
                   [&data, chat](const RecordedRequest &request, DemoAccount &account) {
                       DemoTicket *ticket =
                           data.support.find(request.param(QStringLiteral("id")), account.id);
                       if (!ticket)
                           return Reply::message(404, QStringLiteral("Ticket not found."));
                       // Closing twice is no error: the second call returns the ticket but sends
                       // no second "status" event. Agent answers still due are dropped once the
                       // status is "closed".
                       if (ticket->status != QLatin1String("closed")) {
                           ticket->status = QStringLiteral("closed");
                           chat->statusChanged(*ticket);
                       }
                       return Reply::json(ticketJson(*ticket));
                   });
}
} // namespace

void installSupportRoutes(StandIn &standIn)
{
    auto *chat = new SupportChat(standIn);
    installTicketRoutes(standIn, chat);
    standIn.socket(
        kChat, [chat](QWebSocket *socket, const RecordedRequest &request) { chat->accept(socket, request); });
    // A plain route, so it needs no bearer token. With two open connections it answers {"data":
    // {"dropped": 2}}.
    standIn.route("POST", QStringLiteral("/standin/support/chat/drop"), [chat](const RecordedRequest &) {
        return Reply::json(QJsonObject{{QStringLiteral("dropped"), chat->dropAll()}});
    });
}

} // namespace talvix::standin
