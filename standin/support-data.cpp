/*
 * Keeps the demo tickets: seeds them, finds them, opens new ones, adds messages and picks the
 * agent's next answer. The constructor builds its four tickets through the same open() and write()
 * that later requests use, then moves their times into the past. Both methods return references
 * into a list they just changed, so a caller must be done with one before that list grows again.
 */
#include "support-data.h"
#include "service-clock.h"

namespace talvix::standin {

namespace {
const QString kDemoAccount = QStringLiteral("u-1001");
const QString kDemoUser = QStringLiteral("demo");

const char *const kReplies[] = {
    "Thanks for the details! I'm looking into it now and will get back to you shortly.",
    "I've checked your account and everything looks fine on our side. Could you try once more?",
    "Good news: our team has found the cause and a fix is on its way.",
    "Happy to help! Is there anything else you'd like me to check?",
};
} // namespace

SupportData::SupportData()
{
    const QDateTime now = ServiceClock::now();
    DemoTicket &answered = open(kDemoAccount, kDemoUser, QStringLiteral("Withdrawal stuck in pending"),
                                QStringLiteral("billing"));
    // write() stamps both message and ticket with the current time, so the message is backdated
    // through the returned reference and the ticket's lastMessageAt is set afterwards.
    write(answered, QStringLiteral("user"), kDemoUser,
          QStringLiteral("My withdrawal of 1,200 USDT has been pending since yesterday."))
        .createdAt = now.addSecs(-26 * 3600);
    write(answered, QStringLiteral("support"), agentName,
          QStringLiteral(
              "Hi! Withdrawals above 1,000 USDT get a manual review. Yours was approved a minute ago."))
        .createdAt = now.addSecs(-3 * 3600);
    answered.status = QStringLiteral("answered");
    answered.lastMessageAt = now.addSecs(-3 * 3600);

    DemoTicket &waiting =
        open(kDemoAccount, kDemoUser, QStringLiteral("Kestrel API key refused"), QStringLiteral("exchange"));
    write(
        waiting, QStringLiteral("user"), kDemoUser,
        QStringLiteral("Connecting my Kestrel account fails with \"invalid key\", but the key works in their "
                       "app."))
        .createdAt = now.addSecs(-40 * 60);
    // The user wrote last, so write() has left the status at "open".
    waiting.lastMessageAt = now.addSecs(-40 * 60);

    DemoTicket &closed = open(kDemoAccount, kDemoUser, QStringLiteral("How do I change my e-mail address?"),
                              QStringLiteral("account"));
    write(closed, QStringLiteral("user"), kDemoUser, QStringLiteral("I'd like to use another address."))
        .createdAt = now.addDays(-9);
    write(closed, QStringLiteral("support"), agentName,
          QStringLiteral("Open Settings, then Profile, and edit the address there. We'll send a confirmation "
                         "link."))
        .createdAt = now.addDays(-9).addSecs(1800);
    // Must follow the writes: the support message has just set the status to "answered".
    closed.status = QStringLiteral("closed");
    closed.lastMessageAt = now.addDays(-9).addSecs(1800);

    DemoTicket &thread = open(kDemoAccount, kDemoUser, QStringLiteral("Chart page does not load"),
                              QStringLiteral("technical"));
    write(thread, QStringLiteral("user"), kDemoUser,
          QStringLiteral("The chart page stays empty for BTCUSDT."));
    const QStringList lines{
        QStringLiteral("Sorry about that! Which version of the app are you on?"),
        QStringLiteral("1.0, on Linux."),
        QStringLiteral("Thanks. Does it happen for other symbols too?"),
        QStringLiteral("Only BTCUSDT, the others are fine."),
        QStringLiteral("Got it, we could reproduce it. A fix ships with the next update."),
    };
    // The thread starts two days ago and moves on 20 minutes per line, so the fifth line is
    // stamped 100 minutes after the opening message.
    QDateTime at = now.addDays(-2);
    thread.messages[0].createdAt = at;
    for (int i = 0; i < lines.size(); ++i) {
        at = at.addSecs(20 * 60);
        const bool staff = i % 2 == 0;
        write(thread, staff ? QStringLiteral("support") : QStringLiteral("user"),
              staff ? agentName : kDemoUser, lines.at(i))
            .createdAt = at;
    }
    thread.status = QStringLiteral("answered");
    thread.lastMessageAt = at;
}

// Another account's ticket gives null just as an unknown id does. The pointer holds only until
// open() adds a ticket.
DemoTicket *SupportData::find(const QString &id, const QString &accountId)
{
    for (DemoTicket &ticket : tickets) {
        if (ticket.id == id && ticket.accountId == accountId)
            return &ticket;
    }
    return nullptr;
}

DemoTicket &SupportData::open(const QString &accountId, const QString &username, const QString &subject,
                              const QString &category)
{
    DemoTicket ticket;
    // Ids shaped like the service's: 24 hexadecimal digits, the last ones scattered.
    const uint scattered = (uint(nextId++) * 2654435761u) & 0xFFFFFFu;
    // The 18 fixed digits plus 6 padded ones make 24. The first ticket (nextId 1) ends in 3779b1,
    // the second in 6ef362. The multiplier is odd, so the low 24 bits don't repeat until 2^24 ids
    // are used.
    ticket.id = QStringLiteral("65f0c1d2e3a4b5c6d7%1").arg(scattered, 6, 16, QLatin1Char('0'));
    ticket.accountId = accountId;
    ticket.username = username;
    ticket.subject = subject;
    ticket.category = category;
    ticket.status = QStringLiteral("open");
    ticket.lastMessageAt = ServiceClock::now();
    tickets.prepend(ticket);
    return tickets.first();
}

DemoTicketMessage &SupportData::write(DemoTicket &ticket, const QString &sender, const QString &authorName,
                                      const QString &body)
{
    const QDateTime now = ServiceClock::now();
    ticket.messages.append({sender, authorName, body, now});
    ticket.lastMessageAt = now;
    // This applies to a closed ticket too: a user's message would reopen it, so callers check for
    // "closed" first.
    ticket.status = sender == QLatin1String("support") ? QStringLiteral("answered") : QStringLiteral("open");
    return ticket.messages.last();
}

QString SupportData::cannedReply()
{
    // The replies go round in order: the fifth call has 4 % 4 = 0 and gives the first one again.
    return QString::fromUtf8(kReplies[nextReply++ % int(std::size(kReplies))]);
}

} // namespace talvix::standin
