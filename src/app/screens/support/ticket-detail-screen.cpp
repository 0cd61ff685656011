#include "ticket-detail-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/json-reader.h"
#include "screens/support/support-screen.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/bordered-box.h"
#include "widgets/centred-column.h"
#include "widgets/clear-layout.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/page-back-button.h"
#include "widgets/progress-ring.h"
#include "widgets/scroll-column.h"
#include "widgets/snack-bar.h"
#include "widgets/text-area.h"
#include "widgets/text-view.h"

namespace talvix {

std::chrono::milliseconds TicketDetailScreen::echoTimeout{5000};
std::chrono::milliseconds TicketDetailScreen::typingShownFor{3000};
std::chrono::milliseconds TicketDetailScreen::typingEvery{2000};

namespace {
constexpr int kMaxWidth = 760;
constexpr qreal kBubbleShare = 0.72;
const QString kClosed = QStringLiteral("closed");
// A reply as the thread shows it once it is there.
QString asShown(const QString &reply)
{
    return JsonReader::shown(reply, JsonReader::kParagraphLength);
}

const QString kReplyUnknownText =
    QStringLiteral("No reply from the service: your reply may have arrived. The thread loads again first.");

// A band with a faint line along its top or bottom edge, optionally on the card colour.
class EdgeLined : public QWidget
{
public:
    EdgeLined(bool lineOnTop, bool surface) : _lineOnTop(lineOnTop), _surface(surface) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        if (_surface)
            p.fillRect(rect(), colors.surface());
        p.fillRect(QRectF(0, _lineOnTop ? 0 : height() - 1, width(), 1), colors.text(0.08));
    }

private:
    bool _lineOnTop;
    bool _surface;
};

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
    const qreal bottomLeft = fromSupport ? square : round;
    const qreal bottomRight = fromSupport ? round : square;
    QPainterPath path;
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

// One message's bubble: on the card colour with a faint border from support, in the accent from the user.
class Bubble : public QWidget
{
public:
    Bubble(const TicketMessage &message) : _fromSupport(message.isSupport())
    {
        setObjectName(QStringLiteral("messageBubble"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        auto *body = new TextView(
            message.body, TextView::font(14),
            [support = _fromSupport](const AppColors &c) { return support ? c.text() : QColor(Qt::white); },
            10000);
        body->setObjectName(QStringLiteral("messageBody"));
        column->addWidget(body);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = bubbleShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _fromSupport);
        if (_fromSupport) {
            p.fillPath(shape, colors.surface());
            p.setPen(QPen(colors.text(0.08), 1));
            p.drawPath(shape);
        } else {
            p.fillPath(shape, colors.isDark ? AppColors::withOpacity(AppColors::accent(), 0.9)
                                            : AppColors::accent());
        }
    }

private:
    bool _fromSupport;
};

// A message with who wrote it above and when under it, on the author's side.
QWidget *messageRow(const TicketMessage &message, int bubbleWidth)
{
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
    TextView *name = text(support ? message.authorName + QStringLiteral(" · Support") : QStringLiteral("You"),
                          TextView::font(12, QFont::DemiBold), 0.6);
    name->setObjectName(QStringLiteral("messageAuthor"));
    author->addWidget(name);
    column->addLayout(author);
    column->setAlignment(author, side);
    auto *bubble = new Bubble(message);
    bubble->setMaximumWidth(bubbleWidth);
    column->addWidget(bubble, 0, side);
    const QString time = TicketDetailScreen::_time(message.createdAt);
    if (!time.isEmpty()) {
        TextView *when = text(time, TextView::font(11), 0.4);
        when->setObjectName(QStringLiteral("messageTime"));
        column->addWidget(when, 0, side);
    }
    if (!support)
        line->addStretch(1);
    line->addLayout(column);
    if (support)
        line->addStretch(1);
    return row;
}

// The round accent button that sends the reply; a white spinner while a reply is on its way.
class SendButton : public QAbstractButton
{
public:
    SendButton() : _spinner(new ProgressRing(18, 2, this))
    {
        setAccessibleName(QStringLiteral("Send"));
        setToolTip(QStringLiteral("Send"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(44, 44);
        _spinner->setColor(Qt::white);
        _spinner->move(13, 13);
        _spinner->hide();
    }

    void setBusy(bool busy)
    {
        _busy = busy;
        _spinner->setVisible(busy);
        setEnabled(!busy);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const bool lit = underMouse() || hasFocus();
        p.setBrush(lit && !_busy ? AppColors::accent().lighter(112) : AppColors::accent());
        p.drawEllipse(QRectF(rect()));
        if (!_busy)
            Icon::paint(p, QRectF(rect()).adjusted(12, 12, -12, -12), QStringLiteral("send"), Qt::white);
    }

private:
    ProgressRing *_spinner;
    bool _busy = false;
};
} // namespace

TicketDetailScreen::TicketDetailScreen(QString ticketId, QWidget *parent)
    : QWidget(parent), _ticketId(std::move(ticketId)), _typingTimer(new QTimer(this)),
      _gate(new SubmitGate([this] { return _reloadThread(); }, this)), _echoTimer(new QTimer(this))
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
    auto *bubbles = new QWidget;
    _bubbles = new QVBoxLayout(bubbles);
    _bubbles->setContentsMargins(0, 0, 0, 0);
    _bubbles->setSpacing(14);
    _thread->column()->addWidget(bubbles);
    _thread->column()->addStretch(1);
    QScrollBar *bar = _thread->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (_followEnd)
            bar->setValue(maximum);
    });
    connect(bar, &QScrollBar::actionTriggered, this, [this] { _followEnd = false; }); // the user scrolls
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
    typingRow->addWidget(text(QStringLiteral("Support is typing…"), italic, 0.5));
    typingRow->addStretch(1);
    typingColumn->column()->addLayout(typingRow);
    layout->addWidget(_typing);

    layout->addWidget(_replyBar());

    auto *band = new EdgeLined(true, true);
    band->setObjectName(QStringLiteral("closedBand"));
    auto *bandRow = new QVBoxLayout(band);
    bandRow->setContentsMargins(16, 18, 16, 18);
    TextView *closedText = text(QStringLiteral("This ticket is closed."), TextView::font(14), 0.5);
    closedText->setAlignment(Qt::AlignCenter);
    bandRow->addWidget(closedText);
    _closedBand = band;
    layout->addWidget(_closedBand);

    _typingTimer->setSingleShot(true);
    connect(_typingTimer, &QTimer::timeout, this, [this] {
        _supportTyping = false;
        _refresh();
    });
    _echoTimer->setSingleShot(true);
    connect(_echoTimer, &QTimer::timeout, this, &TicketDetailScreen::_liveReplyUnconfirmed);
    connect(_gate, &SubmitGate::busyChanged, this, &TicketDetailScreen::_refresh);

    _refresh();
    _ticketLoad.setView(_body);
    _ticketLoad.setKeepsShownValue(true);
    _ticketLoad.start();
    _chat =
        new TicketChatConnection([this](const ChatEvent &event) { _onChatEvent(event); }, _ticketId, this);
    connect(_chat, &TicketChatConnection::connectedChanged, this, [this](bool connected) {
        _refreshConnection();
        if (!connected && _echoTimer->isActive())
            _liveReplyUnconfirmed(); // its echo cannot come any more
    });
    _refreshConnection();
}

TicketDetailScreen::~TicketDetailScreen()
{
    _chat->dispose(); // no event reaches the screen while it goes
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
    connect(_closeButton, &QAbstractButton::clicked, this, [this] { detach(_close()); });
    row->addSpacing(4);
    row->addWidget(_closeButton);
    return bar;
}

QWidget *TicketDetailScreen::_replyBar()
{
    auto *bar = new EdgeLined(true, false);
    bar->setObjectName(QStringLiteral("replyBar"));
    auto *frame = new QVBoxLayout(bar);
    frame->setContentsMargins(0, 12, 0, 14);
    auto *centred = new CentredColumn(kMaxWidth);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    _input = new TextArea(QStringLiteral("Reply"), QStringLiteral("Write a reply…"), 1, 5);
    _input->edit()->setObjectName(QStringLiteral("replyField"));
    _input->setSubmitOnEnter(true);
    connect(_input, &TextArea::submitted, this, &TicketDetailScreen::_send);
    connect(_input, &TextArea::textEdited, this, &TicketDetailScreen::_onTyping);
    // Shown only once an open ticket has loaded, so a closed one leaves the focus where it is.
    focusWhenShown(_input->edit());
    row->addWidget(_input, 1, Qt::AlignBottom);
    auto *send = new SendButton;
    send->setObjectName(QStringLiteral("sendButton"));
    connect(send, &QAbstractButton::clicked, this, &TicketDetailScreen::_send);
    _sendButton = send;
    row->addWidget(send, 0, Qt::AlignBottom);
    centred->column()->addLayout(row);
    frame->addWidget(centred);
    _replyArea = bar;
    return bar;
}

bool TicketDetailScreen::_isClosed() const
{
    return _ticket && _ticket->status == kClosed;
}

void TicketDetailScreen::_refreshTopBar()
{
    _title->setText(_ticket ? _ticket->subject : QStringLiteral("Ticket"));
    clearLayout(_metaRow);
    _meta->setVisible(_ticket.has_value());
    if (_ticket) {
        _metaRow->addWidget(ticketStatusChip(_ticket->status));
        TextView *number = text(QLatin1Char('#') + _ticket->id.right(6), TextView::font(12), 0.45);
        number->setObjectName(QStringLiteral("ticketNumber"));
        _metaRow->addWidget(number);
        _metaRow->addStretch(1);
    }
    _closeButton->setVisible(_ticket && !_isClosed());
}

void TicketDetailScreen::_refreshConnection()
{
    const bool live = _chat && _chat->isConnected();
    static_cast<ConnectionDot *>(_connectionDot)->setLive(live);
    _connectionText->setText(live ? QStringLiteral("Live") : QStringLiteral("Connecting…"));
    _connectionText->setColourRole(
        [live](const AppColors &c) { return live ? AppColors::gain() : c.text(0.45); });
}

void TicketDetailScreen::_buildThread()
{
    clearLayout(_bubbles);
    if (!_ticket)
        return;
    const int bubbleWidth = int(window()->width() * kBubbleShare);
    for (const TicketMessage &message : std::as_const(_ticket->messages))
        _bubbles->addWidget(messageRow(message, bubbleWidth));
}

void TicketDetailScreen::_refresh()
{
    _refreshTopBar();
    const bool open = _ticket && !_isClosed();
    _typing->setVisible(_supportTyping && !_isClosed());
    _replyArea->setVisible(open);
    _closedBand->setVisible(_isClosed());
    static_cast<SendButton *>(_sendButton)->setBusy(_gate->isBusy());
}

void TicketDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int bubbleWidth = int(window()->width() * kBubbleShare);
    for (QWidget *bubble : findChildren<QWidget *>(QStringLiteral("messageBubble")))
        bubble->setMaximumWidth(bubbleWidth);
}

void TicketDetailScreen::_scrollToBottom()
{
    _followEnd = true;
    // After the next frame has laid the thread out.
    QTimer::singleShot(0, this, [this] {
        if (_body->state() == LoadStateView::State::content)
            _thread->verticalScrollBar()->setValue(_thread->verticalScrollBar()->maximum());
    });
}

QString TicketDetailScreen::_time(const std::optional<QDateTime> &time)
{
    if (!time)
        return {};
    const QDateTime local = time->toLocalTime();
    return QLocale::c().monthName(local.date().month(), QLocale::ShortFormat) + QLatin1Char(' ') +
           QString::number(local.date().day()) + QStringLiteral(", ") +
           local.toString(QStringLiteral("HH:mm"));
}

void TicketDetailScreen::_showTicket(const Ticket &ticket)
{
    _ticket = ticket;
    _buildThread();
    _refresh();
    _scrollToBottom();
}

void TicketDetailScreen::_send()
{
    const QString text = _input->text().trimmed();
    if (text.isEmpty() || !_gate->admits())
        return;
    _gate->begin();
    _outgoing = Outgoing{text, _copiesOf(text)};
    if (_chat->isConnected() && _chat->sendMessage(text)) {
        // The text stays in the input until the service sends the message back.
        _echoTimer->start(echoTimeout);
        return;
    }
    detach(_sendOverRest(text));
}

void TicketDetailScreen::_liveReplyUnconfirmed()
{
    _echoTimer->stop();
    if (_outgoing)
        detach(_settleLiveReply(_outgoing->text, _outgoing->before));
}

// The thread tells whether the chat delivered the reply; the reply call sends it only when it did not.
QCoro::Task<> TicketDetailScreen::_settleLiveReply(QString text, int before)
{
    QPointer self(this);
    const bool reloaded = co_await _ticketLoad.reload();
    if (!self)
        co_return;
    if (!reloaded) {
        _snack(kReplyUnknownText, true);
        _gate->finish(SubmitGate::Outcome::unknown);
    } else if (_copiesOf(text) > before) {
        _delivered(text);
        _gate->finish(SubmitGate::Outcome::done);
    } else {
        co_await _sendOverRest(text);
    }
}

QCoro::Task<> TicketDetailScreen::_sendOverRest(QString text)
{
    QPointer self(this);
    const QString id = _ticketId;
    QCoro::Task<ApiResult<Ticket>> replying = _service.reply(id, text);
    const ApiResult<Ticket> answered = co_await std::move(replying);
    if (!self)
        co_return;
    if (!answered) {
        const SubmitGate::Outcome outcome = SubmitGate::outcomeOf(answered.failure());
        _snack(outcome == SubmitGate::Outcome::unknown ? kReplyUnknownText : answered.failure().text, true);
        _gate->finish(outcome);
        co_return;
    }
    _ticket = answered.value();
    _buildThread();
    _scrollToBottom();
    _delivered(text);
    _gate->finish(SubmitGate::Outcome::done);
}

// After a reply without an answer: the thread shows whether it arrived.
QCoro::Task<bool> TicketDetailScreen::_reloadThread()
{
    QPointer self(this);
    const bool reloaded = co_await _ticketLoad.reload();
    if (self && reloaded && _outgoing && _copiesOf(_outgoing->text) > _outgoing->before)
        _delivered(_outgoing->text);
    co_return reloaded;
}

int TicketDetailScreen::_copiesOf(const QString &text) const
{
    if (!_ticket)
        return 0;
    const QString shown = asShown(text);
    return int(
        std::count_if(_ticket->messages.cbegin(), _ticket->messages.cend(), [&shown](const TicketMessage &m) {
            return !m.isSupport() && m.body.trimmed() == shown;
        }));
}

void TicketDetailScreen::_delivered(const QString &text)
{
    if (_input->text().trimmed() == text)
        _input->setText({});
    if (_outgoing && _outgoing->text == text)
        _outgoing.reset();
}

void TicketDetailScreen::_onTyping()
{
    if (!_chat->isConnected())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (_lastTypingSent.msecsTo(now) < typingEvery.count())
        return;
    _lastTypingSent = now;
    _chat->sendTyping();
}

void TicketDetailScreen::_onChatEvent(const ChatEvent &event)
{
    const QJsonObject &data = event.data;
    const auto textOf = [&data](const char *key) -> std::optional<QString> {
        const QJsonValue value = data.value(QLatin1String(key));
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
        const std::optional<QString> status = textOf("status");
        if (status && _ticket && *status != _ticket->status) {
            _ticket = _copyTicket(*_ticket, status, std::nullopt);
            _refresh();
        }
        return;
    }
    if (event.event == QLatin1String("typing") && textOf("from") == QLatin1String("support")) {
        _supportTyping = true;
        _typingTimer->start(typingShownFor);
        _refresh();
    }
}

void TicketDetailScreen::_appendLiveMessage(const TicketMessage &message,
                                            const std::optional<QString> &status)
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
        if (status && *status != _ticket->status) {
            _ticket = _copyTicket(*_ticket, status, std::nullopt);
            _refresh();
        }
    } else {
        if (message.isSupport()) {
            _typingTimer->stop();
            _supportTyping = false;
        }
        QList<TicketMessage> messages = _ticket->messages;
        messages.append(message);
        _ticket = _copyTicket(*_ticket, status, messages);
        _buildThread();
        _refresh();
        _scrollToBottom();
    }
    if (!ours)
        return;
    _delivered(_outgoing->text);
    if (_echoTimer->isActive()) {
        _echoTimer->stop();
        _gate->finish(SubmitGate::Outcome::done);
    }
}

Ticket TicketDetailScreen::_copyTicket(const Ticket &ticket, const std::optional<QString> &status,
                                       const std::optional<QList<TicketMessage>> &messages)
{
    Ticket copy = ticket;
    copy.status = status.value_or(ticket.status);
    copy.messages = messages.value_or(ticket.messages);
    copy.lastMessageAt = QDateTime::currentDateTime();
    return copy;
}

QCoro::Task<> TicketDetailScreen::_close()
{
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
    if (closed) {
        _ticket = closed.value();
        _buildThread();
        _refresh();
        _snack(QStringLiteral("Ticket closed"));
    } else if (SubmitGate::outcomeOf(closed.failure()) == SubmitGate::Outcome::unknown) {
        AppToast::error(closed.failure().text);
    } else {
        _snack(closed.failure().text, true);
    }
}

void TicketDetailScreen::_snack(const QString &text, bool isError)
{
    if (SnackBarHost *snackBars = scaffoldMessengerKey().current())
        snackBars->showSnackBar(text, isError ? AppColors::errorNotice() : AppColors::notice());
}

} // namespace talvix
