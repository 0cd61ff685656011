#pragma once

#include <QDateTime>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/support/support.service.h"
#include "services/support/ticket-chat-connection.h"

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
// open while it is shown; replies go over the chat while it is up and through the reply call otherwise,
// and a reply stays in the input until the service has it. Shows when support is typing, tells support when
// the user types, and closes the ticket.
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

    // How long a reply sent over the chat waits for its echo before it goes through the reply call: 5 s;
    // how long "Support is typing…" stays after the last notice: 3 s (tests shorten both).
    static std::chrono::milliseconds echoTimeout;
    static std::chrono::milliseconds typingShownFor;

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

    QCoro::Task<> _load();
    void _send();
    QCoro::Task<> _sendOverRest(QString text);
    void _onTyping();
    void _appendLiveMessage(const TicketMessage &message, const std::optional<QString> &status);
    // The reply sent over the chat came back: it is in the thread.
    void _echoed(const TicketMessage &message);
    void _liveReplyLost();
    static Ticket _copyTicket(const Ticket &ticket, const std::optional<QString> &status,
                              const std::optional<QList<TicketMessage>> &messages);
    QCoro::Task<> _close();
    void _snack(const QString &text, bool isError = false);
    bool _isClosed() const;

    QString _ticketId;
    SupportService _service;
    std::optional<Ticket> _ticket;
    bool _loading = true;
    bool _sending = false;
    bool _closing = false;
    std::optional<QString> _error;
    TicketChatConnection *_chat;
    bool _supportTyping = false;
    QTimer *_typingTimer;
    QDateTime _lastTypingSent = QDateTime::fromMSecsSinceEpoch(0);
    std::optional<QString> _pendingLive; // sent over the chat, its echo not back yet
    QTimer *_echoTimer;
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
