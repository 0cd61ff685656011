#pragma once

#include <QDateTime>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/support/support.service.h"
#include "state/load.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class LoadStateView;
class TextButton;

// The user's support tickets, newest first, each opening its thread; "New ticket" opens one. The list is
// loaded again after a ticket was opened or created.
class SupportScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SupportScreen(QWidget *parent = nullptr);

    // "General" for an empty category, else the category with a capital first letter.
    static QString categoryLabel(const QString &category);
    // How long ago the last message came, at `now`: "just now", "5m ago", "3h ago", "2d ago".
    static QString ago(const std::optional<QDateTime> &lastMessageAt,
                       const QDateTime &now = QDateTime::currentDateTime());

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_topBar();
    void _buildNewButton();
    void _showTickets(const TicketPage &page);
    QWidget *_ticketCard(const Ticket &ticket);

    QCoro::Task<> _openTicket(Ticket ticket);
    QCoro::Task<> _newTicket();

    SupportService _service;

    bool _compact = false;
    QLayout *_topRow = nullptr;
    TextButton *_newButton = nullptr;
    LoadStateView *_body = nullptr;
    QVBoxLayout *_cards = nullptr;

    // A failed load leaves the list loaded before behind its error.
    Load<TicketPage> _tickets{[this] { return _service.myTickets(); },
                              [this](const TicketPage &page) { _showTickets(page); }};
};

// A ticket's status as it is shown: "Open", "Answered" or "Closed".
QString ticketStatusText(TicketStatus status);
// The pill of a ticket's status: "Open" in amber, "Answered" in green, "Closed" in grey.
QWidget *ticketStatusChip(TicketStatus status);
// What screen readers call a ticket's page: "Withdrawal stuck in pending, Answered".
QString ticketPageName(const Ticket &ticket);

// Opens the support screen as a page over `from`; completes when it is closed.
QCoro::Task<> showSupportScreen(QWidget *from);

} // namespace talvix
