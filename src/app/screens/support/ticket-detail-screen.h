#pragma once

#include <QDateTime>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/support/support.service.h"
#include "services/support/ticket-chat-connection.h"
#include "widgets/submit-gate.h"

#include <chrono>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QTimer;
class QVBoxLayout;

namespace talvix {

class IconButton;
class LoadStateView;
class ProgressRing;
class ScrollColumn;
class TextArea;
class TextView;

// One support ticket as a chat thread. Messages arrive live over the ticket's chat, which the screen keeps
// open while it is shown; replies go over the chat while it is up and through the reply call otherwise. A
// reply reaches the service once: it stays in the input until the service has it, and when it is not known
// whether the chat delivered it, the thread is loaded again and the reply call sends it only if it is not
// there. Shows when support is typing, tells support when the user types, and closes the ticket.
class TicketDetailScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TicketDetailScreen(QString ticketId, QWidget *parent = nullptr);
    ~TicketDetailScreen() override;

    const std::optional<Ticket> &ticket() const { return _ticket; }
    TicketChatConnection *chat() const { return _chat; }

    // Every frame of the ticket's chat arrives here.
    void _onChatEvent(const ChatEvent &event);

    // "Mar 5, 09:07" in local time; "" without a time.
    static QString _time(const std::optional<QDateTime> &time);

    // How long a reply sent over the chat waits for its echo before the thread is checked for it: 5 s;
    // how long "Support is typing…" stays after the last notice: 3 s; the least time between two typing
    // notices: 2 s (tests shorten them).
    static std::chrono::milliseconds echoTimeout;
    static std::chrono::milliseconds typingShownFor;
    static std::chrono::milliseconds typingEvery;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_topBar();
    QWidget *_replyBar();
    void _refreshTopBar();
    void _refreshConnection();
    void _buildThread();
    void _refresh();
    void _scrollToBottom();

    // Loads the ticket; quietly, the thread stays as it is meanwhile and when the load fails. True once the
    // thread came.
    QCoro::Task<bool> _load(bool quietly = false);
    void _send();
    // The reply was handed to the chat, but neither its echo came in time nor does the chat still run.
    void _liveReplyUnconfirmed();
    QCoro::Task<> _settleLiveReply(QString text, int before);
    QCoro::Task<> _sendOverRest(QString text);
    QCoro::Task<SubmitGate::Outcome> _replyOverRest(QString text);
    QCoro::Task<bool> _reloadThread();
    // The user's messages in the thread whose text is `text`.
    int _copiesOf(const QString &text) const;
    // The thread holds the reply: the input lets go of it.
    void _delivered(const QString &text);
    void _onTyping();
    void _appendLiveMessage(const TicketMessage &message, const std::optional<QString> &status);
    static Ticket _copyTicket(const Ticket &ticket, const std::optional<QString> &status,
                              const std::optional<QList<TicketMessage>> &messages);
    QCoro::Task<> _close();
    void _snack(const QString &text, bool isError = false);
    bool _isClosed() const;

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
    bool _loading = true;
    bool _closing = false;
    std::optional<QString> _error;
    TicketChatConnection *_chat;
    bool _supportTyping = false;
    QTimer *_typingTimer;
    QDateTime _lastTypingSent = QDateTime::fromMSecsSinceEpoch(0);
    SubmitGate *_gate;
    std::optional<Outgoing> _outgoing; // until the thread shows it
    QTimer *_echoTimer;                // runs while a reply sent over the chat waits for its echo
    bool _followEnd = true;

    TextView *_title = nullptr;
    QWidget *_meta = nullptr;
    QHBoxLayout *_metaRow = nullptr;
    QWidget *_connectionDot = nullptr;
    TextView *_connectionText = nullptr;
    IconButton *_closeButton = nullptr;
    LoadStateView *_body = nullptr;
    ScrollColumn *_thread = nullptr;
    QVBoxLayout *_bubbles = nullptr;
    QWidget *_typing = nullptr;
    QWidget *_replyArea = nullptr;
    TextArea *_input = nullptr;
    QAbstractButton *_sendButton = nullptr;
    QWidget *_closedBand = nullptr;
};

} // namespace talvix
