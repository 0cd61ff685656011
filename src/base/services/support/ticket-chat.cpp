#include "ticket-chat.h"

#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include "core/detach.h"
#include "core/json-reader.h"
#include "services/shared-texts.h"

#include <algorithm>

namespace talvix {

std::chrono::milliseconds TicketChat::echoTimeout{5000};
std::chrono::milliseconds TicketChat::typingShownFor{3000};
std::chrono::milliseconds TicketChat::typingEvery{2000};

namespace {
// A reply as the thread shows it once it is there.
QString asShown(const QString &reply)
{
    return JsonReader::shown(reply, JsonReader::kParagraphLength);
}

// The reply in the ticket's thread, loaded afresh: one of the user's messages with its text, at a place of
// the thread that held nothing before it. The thread is told as its answer would have told it.
QCoro::Task<Looked<Ticket>> lookForReply(QString ticketId, QString text)
{
    QCoro::Task<ApiResult<Ticket>> loading = SupportService().ticket(ticketId);
    const ApiResult<Ticket> ticket = co_await std::move(loading);
    if (!ticket)
        co_return ticket.failure();
    const QString shown = asShown(text);
    Look<Ticket> look;
    for (qsizetype i = 0; i < ticket->messages.size(); ++i) {
        const TicketMessage &message = ticket->messages.at(i);
        const QString place = QString::number(i);
        look.keys.insert(place);
        if (!message.isSupport() && message.body.trimmed() == shown)
            look.matching.append({place, *ticket});
    }
    co_return look;
}

Reconcile<Ticket> replyReconcile(const QString &ticketId, const QString &text)
{
    Reconcile<Ticket> reconcile;
    reconcile.what = QStringLiteral("reply");
    reconcile.look = [ticketId, text] { return lookForReply(ticketId, text); };
    reconcile.sent = QJsonObject{{QStringLiteral("text"), text}};
    return reconcile;
}
} // namespace

TicketChat::TicketChat(QString ticketId, QObject *parent)
    : QObject(parent), _ticketId(std::move(ticketId)), _typingTimer(new QTimer(this)),
      _replies(&Submit::of(QStringLiteral("ticket/") + _ticketId + QStringLiteral("/reply"))),
      _closing(new Submit(this))
{
    _typingTimer->setSingleShot(true);
    connect(_typingTimer, &QTimer::timeout, this, [this] {
        _supportTyping = false;
        emit changed();
    });
    connect(_replies, &Submit::stateChanged, this, &TicketChat::changed);
    // A reply whose outcome a view gone before could not tell is the ticket's: looked for again here.
    const QString pending = _replies->pendingSent().value(QLatin1String("text")).toString();
    if (!pending.isEmpty()) {
        _outgoing = Outgoing{pending, 0};
        _replies->resume<Ticket>(
            this, [this, pending](const Settled<Ticket> &settled) { _replied(pending, false, settled); });
    }

    _ticketLoad.setKeepsShownValue(true);
    _ticketLoad.start();
    _connection =
        new TicketChatConnection([this](const ChatEvent &event) { onChatEvent(event); }, _ticketId, this);
    connect(_connection, &TicketChatConnection::connectedChanged, this, [this](bool connected) {
        emit connectedChanged(connected);
        if (!connected && _echoWait)
            _echoWait->start(0); // its echo cannot come any more
    });
}

TicketChat::~TicketChat()
{
    // A reply waiting for its echo over the chat ends now, not at its time-out: the echo cannot come.
    if (_echoWait)
        _echoWait->start(0);
}

bool TicketChat::isClosed() const
{
    return _ticket && _ticket->status == TicketStatus::closed;
}

void TicketChat::_showTicket(const Ticket &ticket)
{
    _ticket = ticket;
    emit threadChanged(true);
    emit changed();
}

void TicketChat::send(const QString &reply)
{
    detach(_send(reply.trimmed()));
}

void TicketChat::retryReply()
{
    if (_outgoing)
        send(_outgoing->text);
}

QCoro::Task<> TicketChat::_send(QString text)
{
    if (text.isEmpty())
        co_return;
    QPointer self(this);
    const SubmitAttempt go = co_await _replies->takes();
    if (!self || !go)
        co_return;
    _outgoing = Outgoing{text, _copiesOf(text)};
    co_await _sendReply(text, _connection->isConnected());
}

QCoro::Task<> TicketChat::_sendReply(QString text, bool live)
{
    const Reconcile<Ticket> reconcile = replyReconcile(_ticketId, text);
    const auto replied = [this, text, live](const Settled<Ticket> &settled) {
        _replied(text, live, settled);
    };
    const QString id = _ticketId;
    _sendingLive = live;
    Intent<Ticket> intent =
        live ? Intent<Ticket>([this, text] { return _sendLive(text); }) : _service.reply(id, text);
    QCoro::Task<> sending = _replies->send(std::move(intent), reconcile, this, replied);
    co_await std::move(sending);
}

QCoro::Task<ApiResult<Ticket>> TicketChat::_sendLive(QString text)
{
    QPointer self(this);
    // The text stays in the input until the service sends the message back.
    _echoed = false;
    if (_connection->sendMessage(text)) {
        QTimer wait;
        wait.setSingleShot(true);
        _echoWait = &wait;
        wait.start(echoTimeout);
        co_await wait;
    }
    if (self && _echoed && _ticket) {
        const Ticket echoed = *_ticket; // a member given to co_return would be moved out of
        co_return echoed;
    }
    ApiFailure unconfirmed{ApiFailureKind::noReply, kConnectionErrorText};
    co_return unconfirmed;
}

void TicketChat::_replied(const QString &text, bool live, const Settled<Ticket> &settled)
{
    switch (settled.how) {
    case Settled<Ticket>::How::done:
        // Through the reply call its answer holds the thread, and so does the thread found after the answer
        // was lost; over the chat, the thread shows it already.
        if (!live || settled.replyLost) {
            _ticket = *settled.value;
            emit threadChanged(true);
        }
        _outgoing.reset();
        emit delivered(text, settled.text);
        return;
    case Settled<Ticket>::How::notSent:
        if (live) {
            // Not in the thread: the chat did not deliver it, and the reply call sends it.
            detach(_sendReply(text, false));
            return;
        }
        break;
    case Settled<Ticket>::How::refused:
    case Settled<Ticket>::How::overtaken:
    case Settled<Ticket>::How::unsettled:
        break;
    }
    emit replyFailed(settled.text, settled.how == Settled<Ticket>::How::refused);
}

int TicketChat::_copiesOf(const QString &text) const
{
    if (!_ticket)
        return 0;
    const QString shown = asShown(text);
    return int(
        std::count_if(_ticket->messages.cbegin(), _ticket->messages.cend(), [&shown](const TicketMessage &m) {
            return !m.isSupport() && m.body.trimmed() == shown;
        }));
}

void TicketChat::userTyped()
{
    if (!_connection->isConnected())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (_lastTypingSent.msecsTo(now) < typingEvery.count())
        return;
    _lastTypingSent = now;
    _connection->sendTyping();
}

void TicketChat::onChatEvent(const ChatEvent &event)
{
    const std::optional<ChatNews> news = ChatNews::read(event);
    if (!news)
        return;
    switch (news->kind) {
    case ChatNews::Kind::message:
        if (news->ticketId == _ticketId)
            _appendLiveMessage(*news->message, news->status);
        return;
    case ChatNews::Kind::status:
        _setStatus(news->status);
        return;
    case ChatNews::Kind::typing:
        if (news->from == QLatin1String("support")) {
            _supportTyping = true;
            _typingTimer->start(typingShownFor);
            emit changed();
        }
        return;
    }
}

void TicketChat::_appendLiveMessage(const TicketMessage &message, const std::optional<TicketStatus> &status)
{
    if (!_ticket)
        return;
    const bool duplicate = std::any_of(
        _ticket->messages.cbegin(), _ticket->messages.cend(), [&message](const TicketMessage &each) {
            return each.body == message.body && each.sender == message.sender &&
                   each.createdAt == message.createdAt;
        });
    const bool ours = _outgoing && !message.isSupport() && message.body.trimmed() == asShown(_outgoing->text);
    // A reply the thread already holds (through the reply call or a reload) is not shown again.
    if (duplicate || (ours && _copiesOf(_outgoing->text) > _outgoing->before)) {
        _setStatus(status);
    } else {
        if (message.isSupport()) {
            _typingTimer->stop();
            _supportTyping = false;
        }
        QList<TicketMessage> messages = _ticket->messages;
        messages.append(message);
        _ticket = _copyTicket(*_ticket, status, messages);
        emit threadChanged(true);
        emit changed();
    }
    if (ours && _echoWait) {
        _echoed = true;
        _echoWait->start(0);
    }
}

void TicketChat::_setStatus(const std::optional<TicketStatus> &status)
{
    if (status && _ticket && *status != _ticket->status) {
        _ticket = _copyTicket(*_ticket, status, std::nullopt);
        emit changed();
    }
}

Ticket TicketChat::_copyTicket(const Ticket &ticket, const std::optional<TicketStatus> &status,
                               const std::optional<QList<TicketMessage>> &messages)
{
    Ticket copy = ticket;
    copy.status = status.value_or(ticket.status);
    copy.messages = messages.value_or(ticket.messages);
    copy.lastMessageAt = QDateTime::currentDateTime();
    return copy;
}

QCoro::Task<> TicketChat::close()
{
    QCoro::Task<> closing = _closing->run([this] { return _close(); });
    co_await std::move(closing);
}

QCoro::Task<> TicketChat::_close()
{
    QPointer self(this);
    const QString id = _ticketId;
    QCoro::Task<ApiResult<Ticket>> closing = _service.close(id);
    const ApiResult<Ticket> closed = co_await std::move(closing);
    if (!self)
        co_return;
    if (closed.failedWith(ApiFailureKind::noReply)) {
        _ticketLoad.start(); // it may have closed all the same: the ticket shows whether it did
        co_return;
    }
    if (!closed) {
        emit closeFailed(closed.failure().text, !closed.failedWith(ApiFailureKind::noReply) &&
                                                    !closed.failedWith(ApiFailureKind::wrongShape));
        co_return;
    }
    _ticket = closed.value();
    emit threadChanged(false);
    emit changed();
    emit closeSucceeded();
}

} // namespace talvix
