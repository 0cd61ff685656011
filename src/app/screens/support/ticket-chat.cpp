/*
 * Keeps one ticket's thread current from two sources: events of a live connection, and calls that
 * load, reply and close. A reply goes over the live connection when it is up and through the reply
 * call otherwise. A live reply counts as delivered once the service echoes it; without an echo the
 * thread is loaded again, and the reply call follows only if the reply is not in it. _ticket holds
 * the thread, _outgoing the reply whose arrival is being watched, and _gate decides whether
 * another reply may start. Signals tell listeners what changed.
 */
#include "ticket-chat.h"

#include <QPointer>
#include <QTimer>

#include "core/detach.h"
#include "core/json-reader.h"

#include <algorithm>

namespace talvix {

// How long a live reply waits for its echo before the thread is asked whether it arrived.
std::chrono::milliseconds TicketChat::echoTimeout{5000};
std::chrono::milliseconds TicketChat::typingShownFor{3000};
std::chrono::milliseconds TicketChat::typingEvery{2000};

namespace {
const QString kClosed = QStringLiteral("closed");
const QString kReplyUnknownText =
    QStringLiteral("No reply from the service: your reply may have arrived. The thread loads again first.");

// A reply as the thread shows it once it is there.
QString asShown(const QString &reply)
{
    // Replies are compared with thread messages in this form, since a message body may differ from
    // the text as it was typed.
    return JsonReader::shown(reply, JsonReader::kParagraphLength);
}
} // namespace

TicketChat::TicketChat(QString ticketId, LoadStateView *view, QObject *parent)
    : QObject(parent), _ticketId(std::move(ticketId)), _typingTimer(new QTimer(this)),
      _gate(new SubmitGate([this] { return _reloadThread(); }, this)), _echoTimer(new QTimer(this))
{
    _typingTimer->setSingleShot(true);
    connect(_typingTimer, &QTimer::timeout, this, [this] {
        _supportTyping = false;
        emit changed();
    });
    _echoTimer->setSingleShot(true);
    connect(_echoTimer, &QTimer::timeout, this, &TicketChat::_liveReplyUnconfirmed);
    connect(_gate, &SubmitGate::busyChanged, this, &TicketChat::changed);

    if (view)
        _ticketLoad.setView(view);
    _ticketLoad.setKeepsShownValue(true);
    _ticketLoad.start();
    _connection =
        new TicketChatConnection([this](const ChatEvent &event) { onChatEvent(event); }, _ticketId, this);
    connect(_connection, &TicketChatConnection::connectedChanged, this, [this](bool connected) {
        emit connectedChanged(connected);
        // With the connection gone, waiting out the rest of the timeout would only delay the
        // reply.
        if (!connected && _echoTimer->isActive())
            _liveReplyUnconfirmed(); // its echo cannot come any more
    });
}

bool TicketChat::isClosed() const
{
    return _ticket && _ticket->status == kClosed;
}

// Replaces the whole thread. threadChanged goes out before changed, so listeners rebuild the
// messages before they refresh what surrounds them.
void TicketChat::_showTicket(const Ticket &ticket)
{
    _ticket = ticket;
    emit threadChanged(true);
    emit changed();
}

// Blank text is dropped, and so is a reply the gate does not admit. Nothing is queued, so the
// caller keeps the text until delivered comes.
void TicketChat::send(const QString &reply)
{
    const QString text = reply.trimmed();
    if (text.isEmpty() || !_gate->admits())
        return;
    _gate->begin();
    // The copies are counted before sending, so a repeated text can be told from its earlier ones.
    // If the thread already holds "Thanks" once, before is 1, and only a count of 2 proves that
    // this reply arrived.
    _outgoing = Outgoing{text, _copiesOf(text)};
    if (_connection->isConnected() && _connection->sendMessage(text)) {
        // The text stays in the input until the service sends the message back.
        _echoTimer->start(echoTimeout);
        return;
    }
    detach(_sendOverRest(text));
}

// Runs when the echo timer fires or the connection drops. Stopping the timer also hands the gate
// over: an echo that still comes finds it inactive and leaves finishing to _settleLiveReply.
void TicketChat::_liveReplyUnconfirmed()
{
    _echoTimer->stop();
    if (_outgoing)
        detach(_settleLiveReply(_outgoing->text, _outgoing->before));
}

// The thread tells whether the chat delivered the reply; the reply call sends it only when it did not.
QCoro::Task<> TicketChat::_settleLiveReply(QString text, int before)
{
    // The chat can be destroyed while a call is awaited, so no member may be touched after a
    // co_await until self has been checked. The parameters are taken by value because the
    // coroutine outlives its caller's arguments, and an echo may reset _outgoing meanwhile.
    QPointer self(this);
    const bool reloaded = co_await _ticketLoad.reload();
    if (!self)
        co_return;
    if (!reloaded) {
        emit replyFailed(kReplyUnknownText);
        // _outgoing stays set, so that a later reload can still find out whether this reply
        // arrived.
        _gate->finish(SubmitGate::Outcome::unknown);
    } else if (_copiesOf(text) > before) {
        _delivered(text);
        _gate->finish(SubmitGate::Outcome::done);
    } else {
        co_await _sendOverRest(text);
    }
}

QCoro::Task<> TicketChat::_sendOverRest(QString text)
{
    QPointer self(this);
    const QString id = _ticketId;
    QCoro::Task<ApiResult<Ticket>> replying = _service.reply(id, text);
    const ApiResult<Ticket> answered = co_await std::move(replying);
    if (!self)
        co_return;
    if (!answered) {
        // A failure that leaves the outcome unknown gets the text about loading the thread again;
        // other failures show their own text.
        const SubmitGate::Outcome outcome = SubmitGate::outcomeOf(answered.failure());
        emit replyFailed(outcome == SubmitGate::Outcome::unknown ? kReplyUnknownText
                                                                 : answered.failure().text);
        _gate->finish(outcome);
        co_return;
    }
    // The answer is the whole ticket with the reply in it, so it replaces the thread and nothing
    // is appended.
    _ticket = answered.value();
    emit threadChanged(true);
    _delivered(text);
    _gate->finish(SubmitGate::Outcome::done);
}

// After a reply without an answer: the thread shows whether it arrived.
QCoro::Task<bool> TicketChat::_reloadThread()
{
    QPointer self(this);
    const bool reloaded = co_await _ticketLoad.reload();
    // The reload may show that the doubtful reply did arrive; it is then reported as delivered and
    // needs no second sending.
    if (self && reloaded && _outgoing && _copiesOf(_outgoing->text) > _outgoing->before)
        _delivered(_outgoing->text);
    co_return reloaded;
}

// Counts the user's own messages with this text. Messages from support are left out, so a quote of
// the reply by support is not taken for its arrival.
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

void TicketChat::_delivered(const QString &text)
{
    emit delivered(text);
    // The text may be a reference into _outgoing itself, so the reset comes last and nothing may
    // read the text after it.
    if (_outgoing && _outgoing->text == text)
        _outgoing.reset();
}

void TicketChat::userTyped()
{
    if (!_connection->isConnected())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // After a notice at 0 ms, typing at 1500 ms sends nothing and typing at 2000 ms sends the next
    // one.
    if (_lastTypingSent.msecsTo(now) < typingEvery.count())
        return;
    _lastTypingSent = now;
    _connection->sendTyping();
}

void TicketChat::onChatEvent(const ChatEvent &event)
{
    const QJsonObject &data = event.data;
    const auto textOf = [&data](const char *key) -> std::optional<QString> {
        const QJsonValue value = data.value(QLatin1String(key));
        // A missing or null field gives no value, which equals no text; a message without a
        // ticketId is therefore ignored.
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return JsonReader::toText(value);
    };
    if (event.event == QLatin1String("message")) {
        const QJsonValue message = data.value(QLatin1String("message"));
        if (textOf("ticketId") != _ticketId || !message.isObject())
            return;
        try {
            _appendLiveMessage(TicketMessage::read(JsonReader(message.toObject())), textOf("status"));
        } catch (const std::exception &) {
            // A message that cannot be read is left out.
        }
        return;
    }
    if (event.event == QLatin1String("status")) {
        _setStatus(textOf("status"));
        return;
    }
    if (event.event == QLatin1String("typing") && textOf("from") == QLatin1String("support")) {
        _supportTyping = true;
        // Each typing event restarts the timer: events at 0 and 2000 ms keep the notice up until
        // 5000 ms.
        _typingTimer->start(typingShownFor);
        emit changed();
    }
}

void TicketChat::_appendLiveMessage(const TicketMessage &message, const std::optional<QString> &status)
{
    // Until the thread has loaded there is nothing to append to, so the message is dropped.
    if (!_ticket)
        return;
    const bool duplicate = std::any_of(
        _ticket->messages.cbegin(), _ticket->messages.cend(), [&message](const TicketMessage &each) {
            return each.body == message.body && each.sender == message.sender &&
                   each.createdAt == message.createdAt;
        });
    // Decided before the message is appended, because the comparison with before below must not
    // count the message itself.
    const bool ours = _outgoing && !message.isSupport() && message.body.trimmed() == asShown(_outgoing->text);
    // A reply the thread already holds (through the reply call or a reload) is not shown again.
    if (duplicate || (ours && _copiesOf(_outgoing->text) > _outgoing->before)) {
        _setStatus(status);
    } else {
        if (message.isSupport()) {
            // The awaited message is here, so the typing notice ends at once and does not run out
            // its time.
            _typingTimer->stop();
            _supportTyping = false;
        }
        QList<TicketMessage> messages = _ticket->messages;
        messages.append(message);
        _ticket = _copyTicket(*_ticket, status, messages);
        emit threadChanged(true);
        emit changed();
    }
    if (!ours)
        return;
    _delivered(_outgoing->text);
    // An active timer means this echo is what the gate waits for. Otherwise the reload or the
    // reply call already under way finishes the gate.
    if (_echoTimer->isActive()) {
        _echoTimer->stop();
        _gate->finish(SubmitGate::Outcome::done);
    }
}

// A missing or unchanged status emits nothing, which spares listeners a refresh.
void TicketChat::_setStatus(const std::optional<QString> &status)
{
    if (status && _ticket && *status != _ticket->status) {
        _ticket = _copyTicket(*_ticket, status, std::nullopt);
        emit changed();
    }
}

// A status or message list that is not given is kept from the ticket passed in.
Ticket TicketChat::_copyTicket(const Ticket &ticket, const std::optional<QString> &status,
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
    // A second call while one is awaited does nothing; the flag is cleared on success and on
    // failure, so closing can be tried again.
    if (_closing)
        co_return;
    QPointer self(this);
    _closing = true;
    const QString id = _ticketId;
    QCoro::Task<ApiResult<Ticket>> closing = _service.close(id);
    const ApiResult<Ticket> closed = co_await std::move(closing);
    if (!self)
        co_return;
    _closing = false;
    if (!closed) {
        emit closeFailed(closed.failure().text, SubmitGate::outcomeOf(closed.failure()));
        co_return;
    }
    _ticket = closed.value();
    // False asks listeners not to move to the end of the thread, since closing is not a new
    // message.
    emit threadChanged(false);
    emit changed();
    emit closeSucceeded();
}

} // namespace talvix
