#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "services/support/support.service.h"
#include "services/support/ticket-chat-connection.h"
#include "state/load.h"
#include "state/submit.h"

#include <chrono>
#include <optional>

class QTimer;

namespace talvix {

// One support ticket as a chat, without widgets. Its thread arrives live over the ticket's chat, which stays
// open as long as this object; replies go over the chat while it is up and through the reply call otherwise,
// each through a Submit. A reply reaches the service once: when the chat's echo or the call's answer is lost,
// the thread is loaded again, and a reply the chat did not deliver goes through the reply call. Typing
// notices go both ways.
class TicketChat : public QObject
{
    Q_OBJECT
public:
    // Loads the thread and opens the chat.
    explicit TicketChat(QString ticketId, QObject *parent = nullptr);
    ~TicketChat() override;

    // The thread's load, whose loading and failure a view may follow; once the thread shows, a load again
    // leaves it as it is meanwhile and when it fails.
    LoadSlot &threadLoad() { return _ticketLoad; }

    const std::optional<Ticket> &ticket() const { return _ticket; }
    bool isClosed() const;
    bool isConnected() const { return _connection->isConnected(); }
    bool isSupportTyping() const { return _supportTyping; }
    // A reply is on its way, or is looked for in the thread: the next one waits.
    bool isSending() const { return _replies->isBusy(); }
    // The same, through the reply call: what the user waits for. A reply over the chat shows in the thread
    // as soon as support has it.
    bool isSendingByCall() const { return isSending() && !_sendingLive; }

    // Sends the reply `text` (trimmed), unless it is empty or one is still on its way. While it cannot be
    // told whether the last one arrived, the thread is looked at again instead.
    void send(const QString &text);
    // The reply that failed sent again, or, while its outcome is unknown, looked for again.
    void retryReply();
    bool isReplyUnsettled() const { return _replies->isUnsettled(); }
    // The user edited the reply: support hears of it while the chat is up, at most once per `typingEvery`.
    void userTyped();
    QCoro::Task<> close();
    // Every frame of the ticket's chat arrives here.
    void onChatEvent(const ChatEvent &event);

    // How long a reply sent over the chat waits for its echo before the thread is checked for it: 5 s;
    // how long support stays typing after its last notice: 3 s; the least time between two typing notices:
    // 2 s (tests shorten them).
    static std::chrono::milliseconds echoTimeout;
    static std::chrono::milliseconds typingShownFor;
    static std::chrono::milliseconds typingEvery;

signals:
    // The thread is another: built again, and with `toEnd` shown from its newest message.
    void threadChanged(bool toEnd);
    // The status, support's typing or whether a reply is on its way changed.
    void changed();
    void connectedChanged(bool connected);
    // The thread holds the reply `text`: the composer lets go of it. `note` says when the answer to it was
    // lost on the way.
    void delivered(const QString &text, const QString &note);
    // The reply did not go, or it cannot be told yet whether it went: `text` says which; `refused` when the
    // service answered that it took nothing.
    void replyFailed(const QString &text, bool refused);
    void closeSucceeded();
    // `answered`: the service refused; otherwise its answer could not be read. A close without a reply is not
    // told: the ticket, loaded again, shows whether it closed.
    void closeFailed(const QString &text, bool answered);

private:
    void _showTicket(const Ticket &ticket);
    QCoro::Task<> _close();
    // Sends the reply over the chat (`live`) or through the reply call.
    QCoro::Task<> _sendReply(QString text, bool live);
    // Hands the reply to the chat and waits for its echo, which puts it in the thread; no echo in time, or
    // the chat going down first, is an answer lost on the way.
    QCoro::Task<ApiResult<Ticket>> _sendLive(QString text);
    QCoro::Task<> _send(QString text);
    void _replied(const QString &text, bool live, const Settled<Ticket> &settled);
    // The user's messages in the thread whose text is `text`.
    int _copiesOf(const QString &text) const;
    void _appendLiveMessage(const TicketMessage &message, const std::optional<TicketStatus> &status);
    void _setStatus(const std::optional<TicketStatus> &status);
    static Ticket _copyTicket(const Ticket &ticket, const std::optional<TicketStatus> &status,
                              const std::optional<QList<TicketMessage>> &messages);

    // A reply on its way: its text, and how many of the user's messages with that text the thread held
    // when it went.
    struct Outgoing
    {
        QString text;
        int before = 0;
    };

    QString _ticketId;
    SupportService _service;
    std::optional<Ticket> _ticket;
    bool _supportTyping = false;
    QTimer *_typingTimer;
    QDateTime _lastTypingSent = QDateTime::fromMSecsSinceEpoch(0);
    Submit *_replies;                  // the ticket's
    Submit *_closing;                  // one close at a time
    std::optional<Outgoing> _outgoing; // until the thread shows it
    bool _sendingLive = false;         // the last reply went over the chat
    QPointer<QTimer> _echoWait;        // runs while a reply sent over the chat waits for its echo
    bool _echoed = false;
    TicketChatConnection *_connection = nullptr;

    Load<Ticket> _ticketLoad{[this] { return _service.ticket(_ticketId); },
                             [this](const Ticket &ticket) { _showTicket(ticket); }};
};

} // namespace talvix
