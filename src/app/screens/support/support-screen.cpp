/*
 * Shows the user's support tickets as cards and leads from there to a ticket's page or the
 * new-ticket dialog. _tickets loads the list, _body follows that load, and _showTickets() turns a
 * page of tickets into cards. Coming back from a ticket or creating one starts the load again
 * instead of patching the cards, so the list shows what the service holds. The status helpers at
 * file level keep a ticket's wording and colour the same wherever they are used.
 */
#include "support-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/age-text.h"
#include "core/detach.h"
#include "screens/support/new-ticket-dialog.h"
#include "screens/support/ticket-detail-screen.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/centred-column.h"
#include "widgets/clear-layout.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/page-back-button.h"
#include "widgets/painted-button.h"
#include "widgets/pill.h"
#include "widgets/scroll-column.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// Compared with the window's width: 699 gets the short button text, 700 the full one.
constexpr int kCompactWidth = 700;
// Given to both the top bar and the list, so that their edges line up.
constexpr int kMaxWidth = 800;

// The parts as sentences, each ended once: a preview may end in its own full stop.
QString sentences(const QStringList &parts)
{
    // The parts "Open", "Is it down?" and "General" become "Open. Is it down? General." Blank
    // parts, such as a missing preview, are left out; that test also protects back(), which needs
    // a non-empty string.
    QStringList said;
    for (const QString &part : parts) {
        const QString text = part.trimmed();
        if (text.isEmpty())
            continue;
        const bool ended = QStringLiteral(".!?…").contains(text.back());
        said << (ended ? text : text + QLatin1Char('.'));
    }
    return said.join(QLatin1Char(' '));
}

// One ticket; a tap anywhere on it opens the thread.
class TicketCard : public PaintedButton
{
public:
    TicketCard()
    {
        setCursor(Qt::PointingHandCursor);
        // Reached with the Tab key, while a mouse click does not move the keyboard here.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        // Keyboard focus lights the card just as the mouse does, so that a keyboard user sees
        // where they are.
        const bool lit = underMouse() || hasFocus();
        QPainter p(this);
        paintBorderedBox(p, rect(),
                         lit ? AppColors::blend(colors.surface(), colors.text(), 0.03) : colors.surface(),
                         lit ? AppColors::withOpacity(AppColors::accent(), 0.5) : colors.text(0.07), 14);
        // The icon is 20 wide and starts 34 from the right edge, leaving 14 beside it. The right
        // margin of 44 in _ticketCard() keeps the texts 10 clear of it.
        Icon::paint(p, QRectF(width() - 34, (height() - 20) / 2.0, 20, 20), QStringLiteral("chevron_right"),
                    colors.text(0.3));
    }
};
} // namespace

QString ticketStatusText(TicketStatus status)
{
    // Has no default, so a compiler can warn when a status is added. A value outside the cases
    // reads "Open".
    switch (status) {
    case TicketStatus::answered:
        return QStringLiteral("Answered");
    case TicketStatus::closed:
        return QStringLiteral("Closed");
    case TicketStatus::open:
        break;
    }
    return QStringLiteral("Open");
}

QString ticketPageName(const Ticket &ticket)
{
    return ticket.subject + QStringLiteral(", ") + ticketStatusText(ticket.status);
}

QWidget *ticketStatusChip(TicketStatus status)
{
    // The last colour serves open tickets and also a value outside the enum, in line with the text
    // "Open".
    const QColor colour = status == TicketStatus::answered ? AppColors::gain()
                          : status == TicketStatus::closed ? QColor(0xFF8B95A5)
                                                           : AppColors::warning();
    return new Pill(ticketStatusText(status), colour, 11, QStringLiteral("ticketStatus"), true);
}

SupportScreen::SupportScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("supportScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_topBar());

    auto *list = new QWidget;
    _cards = new QVBoxLayout(list);
    _cards->setContentsMargins(0, 0, 0, 0);
    _cards->setSpacing(10);
    _body = new LoadStateView(list);
    _body->setObjectName(QStringLiteral("supportBody"));
    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->centred()->setBottomGap(32);
    scroll->column()->setContentsMargins(0, 8, 0, 0);
    scroll->column()->addWidget(_body);
    // Takes the height left over, so that a short list stays at the top.
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);
    // Followed before the load starts, so that the view sees the load from its beginning.
    _body->follow(_tickets);
    _tickets.start();
}

QWidget *SupportScreen::_topBar()
{
    auto *bar = new CentredColumn(kMaxWidth);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 18, 0, 14);
    line->setSpacing(12);
    line->addWidget(new PageBackButton);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    TextView *title = text(QStringLiteral("Support"), TextView::font(20, QFont::Bold), 1.0);
    setAccessibleRole(title, QAccessible::Heading);
    titles->addWidget(title);
    titles->addWidget(text(QStringLiteral("Your support tickets"), TextView::font(13), 0.5));
    line->addLayout(titles, 1);
    // Set before _buildNewButton(), which adds the button to this row.
    _topRow = line;
    bar->column()->addWidget(row);
    _buildNewButton();
    return bar;
}

void SupportScreen::_buildNewButton()
{
    // Deleting the old button also takes it out of the row and ends its connection. The new one is
    // added at the end, so it lands in the same place.
    delete _newButton;
    _newButton = new TextButton(_compact ? QStringLiteral("New") : QStringLiteral("New ticket"),
                                QStringLiteral("add"), TextButton::Style::filled);
    _newButton->setObjectName(QStringLiteral("newTicketButton"));
    // Screen readers hear the full name also when the button shows only "New".
    _newButton->setAccessibleName(QStringLiteral("New ticket"));
    connect(_newButton, &QAbstractButton::clicked, this, [this] { detach(_newTicket()); });
    _topRow->addWidget(_newButton);
}

void SupportScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measures the window, not this widget. Only a change of side goes on from here, so dragging
    // from 900 to 800 rebuilds nothing, while 720 to 690 swaps the button once.
    const bool compact = window()->width() < kCompactWidth;
    if (compact == _compact)
        return;
    _compact = compact;
    _buildNewButton();
}

QString SupportScreen::categoryLabel(const QString &category)
{
    // Works from the key alone, so a category the dialog does not offer still gets a label:
    // "billing" becomes "Billing". None at all counts as general.
    if (category.isEmpty())
        return QStringLiteral("General");
    return category.left(1).toUpper() + category.mid(1);
}

QString SupportScreen::ago(const std::optional<QDateTime> &lastMessageAt, const QDateTime &now)
{
    // A ticket without a time for its last message gives an empty text.
    return lastMessageAt ? ageText(*lastMessageAt, now, QStringLiteral("just now")) : QString();
}

void SupportScreen::_showTickets(const TicketPage &page)
{
    if (page.data.isEmpty()) {
        _body->showEmpty(QStringLiteral("support_agent"), QStringLiteral("No tickets yet"),
                         QStringLiteral("Need help? Open a ticket and our team will reply."));
        return;
    }
    // The list comes anew: the keyboard on a ticket (back from its page) stays on that ticket.
    QString focusedId;
    // Has to run before the cards are cleared, as the focus and the id are read from the old ones.
    for (int i = 0; i < _cards->count(); ++i) {
        const QWidget *card = _cards->itemAt(i)->widget();
        if (card && card->hasFocus())
            focusedId = card->property("ticketId").toString();
    }
    clearLayout(_cards);
    for (const Ticket &ticket : page.data) {
        QWidget *card = _ticketCard(ticket);
        _cards->addWidget(card);
        card->show(); // the list is on screen already
        // With no card focused before, the keyboard stays where it is. A ticket missing from the
        // new page gets no card, so none takes the focus.
        if (!focusedId.isEmpty() && ticket.id == focusedId)
            card->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *SupportScreen::_ticketCard(const Ticket &ticket)
{
    auto *card = new TicketCard;
    card->setObjectName(QStringLiteral("ticketCard"));
    // Read back by _showTickets() to find the focused ticket again after a reload.
    card->setProperty("ticketId", ticket.id);
    const QString preview = ticket.lastPreview().value_or(QString());
    const QString meta = categoryLabel(ticket.category) + QStringLiteral(" · ") + ago(ticket.lastMessageAt);
    // The subject is the name and the rest the description, so a screen reader says first which
    // ticket this is.
    card->setAccessibleName(ticket.subject);
    card->setAccessibleDescription(sentences({ticketStatusText(ticket.status), preview, meta}));
    // Captures a copy of the ticket, since the page it came from may be gone by the time of the
    // click.
    connect(card, &QAbstractButton::clicked, this, [this, ticket] { detach(_openTicket(ticket)); });

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 44, 14); // room for the chevron
    row->setSpacing(12);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(5);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    TextView *subject = text(ticket.subject, TextView::font(15, QFont::Bold), 1.0);
    subject->setObjectName(QStringLiteral("ticketSubject"));
    // The subject takes the spare width and the status chip keeps its own.
    heading->addWidget(subject, 1);
    heading->addWidget(ticketStatusChip(ticket.status), 0, Qt::AlignVCenter);
    lines->addLayout(heading);
    TextView *previewLine = text(preview, TextView::font(13), 0.55);
    previewLine->setObjectName(QStringLiteral("ticketPreview"));
    lines->addWidget(previewLine);
    TextView *metaLine = text(meta, TextView::font(12), 0.4);
    metaLine->setObjectName(QStringLiteral("ticketMeta"));
    lines->addWidget(metaLine);
    row->addLayout(lines, 1);
    return card;
}

// Takes the ticket by value: a reload can delete the card, and the copy in its click handler,
// while this coroutine waits.
QCoro::Task<> SupportScreen::_openTicket(Ticket ticket)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer self(this);
    auto *screen = new TicketDetailScreen(ticket.id);
    setPageName(screen, ticketPageName(ticket)); // until it has loaded the ticket itself
    // Built outside the co_await: GCC 12 mishandles temporaries made there.
    auto *route = new PageRoute(screen);
    co_await navigator->push(route);
    // The thread may have changed while it was open, so the list is loaded again, unless this
    // screen has gone in the meantime.
    if (self)
        _tickets.start();
}

QCoro::Task<> SupportScreen::_newTicket()
{
    QPointer self(this);
    const bool created = co_await showNewTicketDialog(this);
    // A cancelled dialog changed nothing, so the list is left as it is.
    if (self && created)
        _tickets.start();
}

QCoro::Task<> showSupportScreen(QWidget *from)
{
    // Outside a navigator there is nowhere to put the page, so the call ends without showing one.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        co_return;
    // Built outside the co_await: GCC 12 mishandles temporaries made there.
    auto *route = new PageRoute(new SupportScreen);
    co_await navigator->push(route);
}

} // namespace talvix
