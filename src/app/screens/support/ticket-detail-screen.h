#pragma once

#include <QDateTime>
#include <QWidget>

#include "services/support/ticket-chat.h"

#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace talvix {

class IconButton;
class KeyedRows;
class LoadStateView;
class RetryNote;
class ScrollColumn;
class TextArea;
class TextView;

// One support ticket as a chat thread: the messages, the ticket's title, status and connection above them,
// and the reply field below, or a note once the ticket is closed. What it shows and sends is its
// TicketChat's.
class TicketDetailScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TicketDetailScreen(QString ticketId, QWidget *parent = nullptr);

    TicketChat *chat() const { return _chat.get(); }

    // "Mar 5, 09:07" in local time; "" without a time.
    static QString time(const std::optional<QDateTime> &time);
    // A message as screen readers read it: "Nora · Support: Hi!, Mar 5, 09:07"; "You: Thanks." without a
    // time.
    static QString messageText(const TicketMessage &message);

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
    void _followChat();
    void _snack(const QString &text, bool isError = false);

    bool _followEnd = true;

    TextView *_title = nullptr;
    QWidget *_meta = nullptr;
    QHBoxLayout *_metaRow = nullptr;
    QWidget *_connectionDot = nullptr;
    TextView *_connectionText = nullptr;
    IconButton *_closeButton = nullptr;
    LoadStateView *_body = nullptr;
    ScrollColumn *_thread = nullptr;
    KeyedRows *_bubbles = nullptr;
    QWidget *_typing = nullptr;
    TextView *_typingText = nullptr;
    // What the user has seen so far, so that only what changes later is read out.
    std::optional<qsizetype> _messagesShown;
    std::optional<TicketStatus> _shownStatus;
    QWidget *_replyArea = nullptr;
    TextArea *_input = nullptr;
    RetryNote *_replyNote = nullptr;
    QAbstractButton *_sendButton = nullptr;
    QWidget *_closedBand = nullptr;

    // Deleted before QWidget deletes the widgets, so nothing it tells on its way out reaches a screen half
    // gone.
    std::unique_ptr<TicketChat> _chat;
};

} // namespace talvix
