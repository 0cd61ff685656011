/*
 * Shows one support ticket as a page: a top bar with subject, status and connection, the thread of
 * bubbles, a typing notice, and either a reply bar or a band saying the ticket is closed. The
 * widgets keep little state of their own; TicketChat holds the ticket, and its signals lead to
 * _buildThread for messages, _refresh for the rest and _refreshConnection for the dot. User
 * actions go the other way, straight to the chat. _followEnd, shared by the scroll bar handlers
 * and _scrollToBottom, decides whether the view stays at the newest message. The chat is created
 * after the widgets its signals update.
 */
#include "ticket-detail-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/support/support-screen.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/bordered-box.h"
#include "widgets/centred-column.h"
#include "widgets/clear-layout.h"
#include "widgets/focus-ring.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/keyed-rows.h"
#include "widgets/load-state-view.h"
#include "widgets/page-back-button.h"
#include "widgets/painted-button.h"
#include "widgets/progress-ring.h"
#include "widgets/retry-note.h"
#include "widgets/scroll-column.h"
#include "widgets/snack-bar.h"
#include "widgets/text-area.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kMaxWidth = 760;
// The widest a bubble may get, as a share of the window's width: a window of 500 pixels allows
// 360.
constexpr qreal kBubbleShare = 0.72;
// A band with a faint line along its top or bottom edge, optionally on the card colour.
class EdgeLined : public QWidget
{
public:
    EdgeLined(bool lineOnTop, bool surface) : _lineOnTop(lineOnTop), _surface(surface) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Colours are looked up at each paint, so a change of theme needs no more than a repaint.
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        if (_surface)
            p.fillRect(rect(), colors.surface());
        // The bottom line sits on the last pixel row: at y 59 in a band 60 high.
        p.fillRect(QRectF(0, _lineOnTop ? 0 : height() - 1, width(), 1), colors.text(0.08));
    }

private:
    bool _lineOnTop;
    bool _surface;
};

// Grey until setLive(true), then in the gain colour. It says nothing by itself; the text beside it
// carries the same state in words.
class ConnectionDot : public QWidget
{
public:
    ConnectionDot() { setFixedSize(8, 8); }
    void setLive(bool live)
    {
        _live = live;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_live ? AppColors::gain() : AppColors::of(this).text(0.3));
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool _live = false;
};

// A rectangle with rounded corners, the lower one on the author's side nearly square.
QPainterPath bubbleShape(const QRectF &box, bool fromSupport)
{
    const qreal round = 12;
    const qreal square = 2;
    // Support's bubbles get the 2 pixel corner at the lower left and the user's at the lower
    // right, which points each to its author's side.
    const qreal bottomLeft = fromSupport ? square : round;
    const qreal bottomRight = fromSupport ? round : square;
    QPainterPath path;
    // The outline runs clockwise from the top left, each corner a curve with the box's corner as
    // its control point. The last curve ends where the path began, so it needs no closing line.
    path.moveTo(box.left() + round, box.top());
    path.lineTo(box.right() - round, box.top());
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + round));
    path.lineTo(box.right(), box.bottom() - bottomRight);
    path.quadTo(box.bottomRight(), QPointF(box.right() - bottomRight, box.bottom()));
    path.lineTo(box.left() + bottomLeft, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - bottomLeft));
    path.lineTo(box.left(), box.top() + round);
    path.quadTo(box.topLeft(), QPointF(box.left() + round, box.top()));
    return path;
}

// One message's bubble: on the card colour with a faint border from support, in the accent from the user. A
// stop of Tab, read as who wrote what and when.
class Bubble : public QWidget
{
public:
    // The spoken text is passed in ready made, because it includes the author and the time, which
    // stand outside the bubble.
    Bubble(const TicketMessage &message, const QString &said) : _fromSupport(message.isSupport())
    {
        // Makes the bubble itself the stop that is read, with the whole sentence instead of the
        // bare body.
        setReadingStop(this, said);
        setObjectName(QStringLiteral("messageBubble"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        auto *body = new TextView(
            message.body, TextView::font(14),
            [support = _fromSupport](const AppColors &c) { return support ? c.text() : QColor(Qt::white); },
            10000);
        body->setObjectName(QStringLiteral("messageBody"));
        column->addWidget(body);
        // Across, the size hint is the upper limit, so a short message gets a narrow bubble;
        // downwards it is the lower limit, so the text is not cut.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards on each side, so that the 1 pixel border lies on whole pixels and
        // inside the widget.
        const QPainterPath shape = bubbleShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _fromSupport);
        if (_fromSupport) {
            p.fillPath(shape, colors.surface());
            p.setPen(QPen(colors.text(0.08), 1));
            p.drawPath(shape);
        } else {
            p.fillPath(shape, colors.isDark ? AppColors::withOpacity(AppColors::accent(), 0.9)
                                            : AppColors::accent());
        }
        // Drawn last, or the fill would cover it.
        if (hasFocus())
            paintFocusRing(p, rect(), 12, colors);
    }

private:
    bool _fromSupport;
};

// Who wrote a message, as its row says. A name that says it is support's already ("Nora (Support)") is not
// told so twice.
QString authorOf(const TicketMessage &message)
{
    if (!message.isSupport())
        return QStringLiteral("You");
    // Static, so the expression is compiled once and not for each message.
    static const QRegularExpression said(QStringLiteral("\\s*\\(support\\)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Works on a copy, since remove changes the string in place. "Nora (Support)" becomes "Nora"
    // and is shown as "Nora · Support"; a name of just "(support)" becomes empty and is shown as
    // "Support".
    const QString name = QString(message.authorName).remove(said).trimmed();
    return name.isEmpty() ? QStringLiteral("Support") : name + QStringLiteral(" · Support");
}

// A message with who wrote it above and when under it, on the author's side.
QWidget *messageRow(const TicketMessage &message, int bubbleWidth)
{
    // Picks the side for the whole row: the alignment of author, bubble and time, and the end on
    // which the stretch goes.
    const bool support = message.isSupport();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("messageRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    const Qt::Alignment side = support ? Qt::AlignLeft : Qt::AlignRight;
    auto *author = new QHBoxLayout;
    author->setSpacing(5);
    if (support) {
        auto *agent = new IconView(QStringLiteral("support_agent"), 14);
        agent->setColor(AppColors::accent());
        author->addWidget(agent);
    }
    TextView *name = text(authorOf(message), TextView::font(12, QFont::DemiBold), 0.6);
    name->setObjectName(QStringLiteral("messageAuthor"));
    author->addWidget(name);
    column->addLayout(author);
    column->setAlignment(author, side);
    const QString time = TicketDetailScreen::time(message.createdAt);
    auto *bubble = new Bubble(message, TicketDetailScreen::messageText(message));
    // The width at the time the row is made; resizeEvent sets it again later, finding the bubble
    // by its object name.
    bubble->setMaximumWidth(bubbleWidth);
    column->addWidget(bubble, 0, side);
    // A message without a time gets no label, so no empty line is left under its bubble.
    if (!time.isEmpty()) {
        TextView *when = text(time, TextView::font(11), 0.4);
        when->setObjectName(QStringLiteral("messageTime"));
        column->addWidget(when, 0, side);
    }
    // A stretch before the column pushes the user's messages to the right; one after it keeps
    // support's on the left.
    if (!support)
        line->addStretch(1);
    line->addLayout(column);
    if (support)
        line->addStretch(1);
    return row;
}

// The round accent button that sends the reply: off while one is on its way, with a white spinner in place of
// its icon while that goes through the reply call (one over the chat shows in the thread at once).
class SendButton : public PaintedButton
{
public:
    SendButton() : _spinner(new ProgressRing(18, 2, this))
    {
        setAccessibleName(QStringLiteral("Send"));
        setToolTip(QStringLiteral("Send"));
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab but not focused by a click, so clicking it does not take the focus out of
        // the reply field.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(44, 44);
        _spinner->setColor(Qt::white);
        // Centres the 18 pixel ring in the 44 pixel button: (44 - 18) / 2 = 13.
        _spinner->move(13, 13);
        _spinner->hide();
    }

    // Waiting alone turns the button off; the spinner needs both flags, so a finished reply cannot
    // leave it turning.
    void setWaiting(bool waiting, bool spins)
    {
        _spins = waiting && spins;
        _spinner->setVisible(_spins);
        setEnabled(!waiting);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const bool lit = underMouse() || hasFocus();
        // A disabled button does not light up under the mouse, so it does not look ready to be
        // pressed.
        p.setBrush(lit && isEnabled() ? AppColors::accent().lighter(112) : AppColors::accent());
        p.drawEllipse(QRectF(rect()));
        // The icon is left out while the spinner, a child widget in the same place, is showing.
        // Its box is 20 pixels wide, 44 less 12 on each side.
        if (!_spins)
            Icon::paint(p, QRectF(rect()).adjusted(12, 12, -12, -12), QStringLiteral("send"), Qt::white);
    }

private:
    ProgressRing *_spinner;
    bool _spins = false;
};
} // namespace

TicketDetailScreen::TicketDetailScreen(QString ticketId, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ticketDetailScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_topBar());

    _thread = new ScrollColumn(kMaxWidth);
    _thread->setObjectName(QStringLiteral("ticketThread"));
    _thread->centred()->setBottomGap(16);
    _thread->column()->setContentsMargins(0, 16, 0, 0);
    _bubbles = new KeyedRows(14);
    // The messages are read one after the other as items of a list, from the first.
    setAccessibleRole(_bubbles, QAccessible::List);
    _bubbles->setAccessibleName(QStringLiteral("Messages"));
    _thread->column()->addWidget(_bubbles);
    // Takes up the spare height, so a short thread starts at the top.
    _thread->column()->addStretch(1);
    // A long thread makes bubbles only around what shows, from its end; older ones as the user goes up.
    _bubbles->makeLazily(_thread, KeyedRows::Edge::bottom);
    QScrollBar *bar = _thread->verticalScrollBar();
    // When the thread grows, the range changes while the value stays, so _followEnd still tells
    // whether the view was at the old end. If it was, the view moves on to the new one.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (_followEnd)
            bar->setValue(maximum);
    });
    // The view follows the thread's end while it shows the end; once the user scrolls or moves the focus up,
    // it stays where they read.
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { _followEnd = value >= bar->maximum(); });
    // Wraps the thread, so that loading and failure are shown in its place while the bars around
    // it stay.
    _body = new LoadStateView(_thread);
    _body->setObjectName(QStringLiteral("ticketBody"));
    _body->setContentsMargins(0, 24, 0, 0);
    layout->addWidget(_body, 1);

    auto *typingColumn = new CentredColumn(kMaxWidth);
    _typing = typingColumn;
    _typing->setObjectName(QStringLiteral("supportTyping"));
    auto *typingRow = new QHBoxLayout;
    typingRow->setContentsMargins(0, 0, 0, 8);
    typingRow->setSpacing(6);
    auto *agent = new IconView(QStringLiteral("support_agent"), 16);
    agent->setColor(AppColors::accent());
    typingRow->addWidget(agent);
    QFont italic = TextView::font(12);
    italic.setItalic(true);
    _typingText = text(QStringLiteral("Support is typing…"), italic, 0.5);
    typingRow->addWidget(_typingText);
    typingRow->addStretch(1);
    typingColumn->column()->addLayout(typingRow);
    layout->addWidget(_typing);

    layout->addWidget(_replyBar());

    // Stands where the reply bar does; _refresh shows one of the two, or neither while no ticket
    // is there.
    auto *band = new EdgeLined(true, true);
    band->setObjectName(QStringLiteral("closedBand"));
    auto *bandRow = new QVBoxLayout(band);
    bandRow->setContentsMargins(16, 18, 16, 18);
    TextView *closedText = text(QStringLiteral("This ticket is closed."), TextView::font(14), 0.5);
    closedText->setAlignment(Qt::AlignCenter);
    bandRow->addWidget(closedText);
    _closedBand = band;
    layout->addWidget(_closedBand);

    // Comes after the widgets are built, since the chat's signals update them. The handlers set up
    // in _topBar and _replyBar use _chat too, but run only on the user's actions.
    _chat = std::make_unique<TicketChat>(std::move(ticketId));
    _body->follow(_chat->threadLoad());
    _followChat();
    // The chat already began its work in its constructor, before the signals were connected, so
    // the state so far is read once by hand.
    _refresh();
    _refreshConnection();
}

void TicketDetailScreen::_followChat()
{
    TicketChat *chat = _chat.get();
    connect(chat, &TicketChat::threadChanged, this, [this](bool toEnd) {
        // The rows are rebuilt before the scrolling is decided, so the end moved to includes the
        // new message.
        _buildThread();
        // A message of support does not take the view away from where the user reads; their own does.
        const std::optional<Ticket> &ticket = _chat->ticket();
        const bool supportWrote =
            ticket && !ticket->messages.isEmpty() && ticket->messages.last().isSupport();
        // A user reading further up stays there when support writes, but is taken to the end by a
        // reply of their own. A change that does not ask for the end, such as closing, moves
        // nothing.
        if (toEnd && (_followEnd || !supportWrote))
            _scrollToBottom();
    });
    connect(chat, &TicketChat::changed, this, &TicketDetailScreen::_refresh);
    connect(chat, &TicketChat::connectedChanged, this, &TicketDetailScreen::_refreshConnection);
    connect(chat, &TicketChat::delivered, this, [this](const QString &text, const QString &note) {
        // The field is emptied only if it still holds what was sent, so text typed meanwhile is
        // kept. It is trimmed for the comparison because the chat sends trimmed text: " Hi " in
        // the field matches "Hi".
        if (_input->text().trimmed() == text)
            _input->setText({});
        // Whatever doubt the note expressed is settled by the delivery.
        _replyNote->setText({});
        if (!note.isEmpty())
            _snack(note);
    });
    // A refusal is said for a moment; why a reply whose answer was lost is not known to be there stays over
    // the composer until the user acts on it.
    connect(chat, &TicketChat::replyFailed, this, [this](const QString &text, bool refused) {
        if (refused) {
            _snack(text, true);
            return;
        }
        // The same note serves both cases, so its button is named anew at each failure, before the
        // text is set.
        _replyNote->setAction(_chat->isReplyUnsettled() ? kCheckAgainText : QStringLiteral("Retry"));
        _replyNote->setText(text);
    });
    connect(chat, &TicketChat::closeSucceeded, this, [this] { _snack(QStringLiteral("Ticket closed")); });
    connect(chat, &TicketChat::closeFailed, this, [this](const QString &text, bool answered) {
        if (answered)
            _snack(text, true);
        else
            AppToast::error(text);
    });
}

QWidget *TicketDetailScreen::_topBar()
{
    auto *bar = new EdgeLined(false, false);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 20, 12);
    row->setSpacing(12);
    row->addWidget(new PageBackButton);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    _title = text(QStringLiteral("Ticket"), TextView::font(16, QFont::Bold), 1.0);
    _title->setObjectName(QStringLiteral("ticketTitle"));
    setAccessibleRole(_title, QAccessible::Heading);
    titles->addWidget(_title);
    _meta = new QWidget;
    _metaRow = new QHBoxLayout(_meta);
    _metaRow->setContentsMargins(0, 0, 0, 0);
    _metaRow->setSpacing(8);
    titles->addWidget(_meta);
    // The titles take all the spare width, which keeps the connection state and the close button
    // at the right edge.
    row->addLayout(titles, 1);

    auto *dot = new ConnectionDot;
    _connectionDot = dot;
    row->addWidget(dot);
    _connectionText = text({}, TextView::font(12, QFont::Medium), 0.6);
    _connectionText->setObjectName(QStringLiteral("connectionState"));
    row->addWidget(_connectionText);
    _closeButton = new IconButton(QStringLiteral("check_circle_outline"), 22, QStringLiteral("Close ticket"));
    _closeButton->setObjectName(QStringLiteral("closeTicketButton"));
    _closeButton->setColourRole([](const AppColors &) { return AppColors::gain(); });
    // Nothing waits for the task here; the result comes back through closeSucceeded or
    // closeFailed.
    connect(_closeButton, &QAbstractButton::clicked, this, [this] { detach(_chat->close()); });
    row->addSpacing(4);
    row->addWidget(_closeButton);
    return bar;
}

// Builds the composer with the failure note above it, and keeps the whole bar in _replyArea so
// that _refresh can show or hide it in one step.
QWidget *TicketDetailScreen::_replyBar()
{
    auto *bar = new EdgeLined(true, false);
    bar->setObjectName(QStringLiteral("replyBar"));
    auto *frame = new QVBoxLayout(bar);
    frame->setContentsMargins(0, 12, 0, 14);
    auto *centred = new CentredColumn(kMaxWidth);
    _replyNote = new RetryNote;
    _replyNote->setObjectName(QStringLiteral("replyNote"));
    connect(_replyNote, &RetryNote::retry, this, [this] { _chat->retryReply(); });
    centred->column()->addWidget(_replyNote);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    _input = new TextArea(QStringLiteral("Reply"), QStringLiteral("Write a reply…"), 1, 5);
    _input->edit()->setObjectName(QStringLiteral("replyField"));
    _input->setSubmitOnEnter(true);
    // Shared by Enter and the button. It needs no check of its own, because the chat's send
    // ignores blank text and a reply that the gate does not admit.
    const auto send = [this] { _chat->send(_input->text()); };
    connect(_input, &TextArea::submitted, this, send);
    // Called for each edit; the chat itself limits how often support is told.
    connect(_input, &TextArea::textEdited, this, [this] { _chat->userTyped(); });
    // Shown only once an open ticket has loaded, so a closed one leaves the focus where it is.
    focusWhenShown(_input->edit());
    // Field and button are aligned at the bottom, so the button stays beside the last line as the
    // field grows.
    row->addWidget(_input, 1, Qt::AlignBottom);
    auto *sendButton = new SendButton;
    sendButton->setObjectName(QStringLiteral("sendButton"));
    connect(sendButton, &QAbstractButton::clicked, this, send);
    _sendButton = sendButton;
    row->addWidget(sendButton, 0, Qt::AlignBottom);
    centred->column()->addLayout(row);
    frame->addWidget(centred);
    _replyArea = bar;
    return bar;
}

// Runs at each change of the chat, so it must give the same result when called repeatedly with the
// same ticket.
void TicketDetailScreen::_refreshTopBar()
{
    const std::optional<Ticket> &ticket = _chat->ticket();
    _title->setText(ticket ? ticket->subject : QStringLiteral("Ticket"));
    if (ticket)
        setPageName(this, ticketPageName(*ticket));
    // The status chip and the number are made anew each time; without clearing, every refresh
    // would add another pair.
    clearLayout(_metaRow);
    _meta->setVisible(ticket.has_value());
    if (ticket) {
        QWidget *status = ticketStatusChip(ticket->status);
        _metaRow->addWidget(status);
        // Only a change from a status already shown is announced. The first load just records it;
        // going from open to answered later says "Status: Answered".
        if (_shownStatus && *_shownStatus != ticket->status)
            AccessibleAlerts::announce(status, QStringLiteral("Status: ") + ticketStatusText(ticket->status));
        _shownStatus = ticket->status;
        // The last six characters are enough to name the ticket: an id of "a1b2c3d4e5" is shown as
        // "#c3d4e5". A shorter id is shown whole.
        TextView *number = text(QLatin1Char('#') + ticket->id.right(6), TextView::font(12), 0.45);
        number->setObjectName(QStringLiteral("ticketNumber"));
        _metaRow->addWidget(number);
        _metaRow->addStretch(1);
    }
    // Closing is offered only for a loaded ticket that is still open.
    _closeButton->setVisible(ticket && !_chat->isClosed());
}

void TicketDetailScreen::_refreshConnection()
{
    const bool live = _chat->isConnected();
    // The member is a plain QWidget pointer because ConnectionDot is local to this file. The cast
    // relies on _topBar having stored a ConnectionDot in it.
    static_cast<ConnectionDot *>(_connectionDot)->setLive(live);
    _connectionText->setText(live ? QStringLiteral("Live") : QStringLiteral("Connecting…"));
    // The colour is given as a function of the theme's colours, so that the text need not be set
    // again when they change.
    _connectionText->setColourRole(
        [live](const AppColors &c) { return live ? AppColors::gain() : c.text(0.45); });
}

// Brings the rows in line with the chat's messages, then reads out a new one from support. Without
// a ticket the list is emptied.
void TicketDetailScreen::_buildThread()
{
    const std::optional<Ticket> &ticket = _chat->ticket();
    if (!ticket) {
        _bubbles->clear();
        return;
    }
    // A message is made once: one that arrives is added, and the bubbles shown stay, with the focus in one.
    _bubbles->setRecords(
        ticket->messages,
        [](const TicketMessage &message) {
            // The key that tells messages apart. The zero characters keep neighbouring fields from
            // running together, so "ab" with "c" differs from "a" with "bc". The milliseconds
            // separate two messages of the same text; a missing time leaves its part empty.
            return message.sender + QChar(0) + message.authorName + QChar(0) +
                   (message.createdAt ? message.createdAt->toString(Qt::ISODateWithMs) : QString()) +
                   QChar(0) + message.body;
        },
        [this](const TicketMessage &message) {
            // Read when the row is made and not beforehand, so that a row made late, after the
            // window was resized, gets the current width.
            return messageRow(message, int(window()->width() * kBubbleShare));
        },
        [](QWidget *, const TicketMessage &, qsizetype) {});
    // A reply of support that came since the thread was shown is read out.
    const qsizetype shown = ticket->messages.size();
    // _messagesShown is unset until the first build, so opening a thread reads nothing out. Going
    // from 4 messages to 5 announces the fifth if support wrote it; going from 4 to 6 announces
    // only the last.
    if (_messagesShown && shown > *_messagesShown && ticket->messages.last().isSupport())
        AccessibleAlerts::announce(_bubbles->rows().last(), authorOf(ticket->messages.last()) +
                                                                QStringLiteral(": ") +
                                                                ticket->messages.last().body);
    _messagesShown = shown;
}

// Derives everything outside the thread from the chat's present state, so it does not matter which
// change caused the call.
void TicketDetailScreen::_refresh()
{
    _refreshTopBar();
    const bool closed = _chat->isClosed();
    // A closed ticket shows no typing notice, even if the chat's timer for it is still running.
    const bool typing = _chat->isSupportTyping() && !closed;
    // Tested before the visibility is set below: the notice is announced when it appears, not
    // again at each refresh while it stays.
    if (typing && _typing->isHidden())
        AccessibleAlerts::announce(_typingText, _typingText->text());
    _typing->setVisible(typing);
    // Needs a loaded ticket as well, so the composer does not appear during the first load and
    // then vanish for a closed one.
    _replyArea->setVisible(_chat->ticket() && !closed);
    _closedBand->setVisible(closed);
    // The cast holds because _replyBar stores a SendButton in this member.
    static_cast<SendButton *>(_sendButton)->setWaiting(_chat->isSending(), _chat->isSendingByCall());
}

void TicketDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The same formula as in _buildThread; the two must agree, or old and new bubbles would differ
    // in width. Narrowing the window from 1000 to 800 pixels lowers the limit from 720 to 576.
    const int bubbleWidth = int(window()->width() * kBubbleShare);
    for (QWidget *bubble : findChildren<QWidget *>(QStringLiteral("messageBubble")))
        bubble->setMaximumWidth(bubbleWidth);
}

void TicketDetailScreen::_scrollToBottom()
{
    // Set at once and not in the timer, so that range changes during the coming layout already
    // follow the end.
    _followEnd = true;
    // After the next frame has laid the thread out.
    QTimer::singleShot(0, this, [this] {
        // While loading or a failure is shown instead of the thread, there is no end to go to.
        if (_body->state() == LoadStateView::State::content)
            _thread->verticalScrollBar()->setValue(_thread->verticalScrollBar()->maximum());
    });
}

// The sentence a screen reader gets for a bubble, such as "Nora · Support: Hello, Mar 4, 09:05";
// the last part is left out when the message has no time.
QString TicketDetailScreen::messageText(const TicketMessage &message)
{
    const QString time = TicketDetailScreen::time(message.createdAt);
    return authorOf(message) + QStringLiteral(": ") + message.body +
           (time.isEmpty() ? QString() : QStringLiteral(", ") + time);
}

QString TicketDetailScreen::time(const std::optional<QDateTime> &time)
{
    if (!time)
        return {};
    const QDateTime local = time->toLocalTime();
    // The C locale gives English month names whatever the system's language, in line with the rest
    // of the page's text. A local time of five past nine on 4 March becomes "Mar 4, 09:05", on the
    // 24 hour clock and without the year.
    return QLocale::c().monthName(local.date().month(), QLocale::ShortFormat) + QLatin1Char(' ') +
           QString::number(local.date().day()) + QStringLiteral(", ") +
           local.toString(QStringLiteral("HH:mm"));
}

void TicketDetailScreen::_snack(const QString &text, bool isError)
{
    // Without a snack bar host at that moment the message is dropped, not kept for later.
    if (SnackBarHost *snackBars = scaffoldMessengerKey().current())
        snackBars->showSnackBar(text, isError ? AppColors::errorNotice() : AppColors::notice());
}

} // namespace talvix
