#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>

namespace talvix::standin {

struct DemoTicketMessage
{
    QString sender; // "user" or "support"
    QString authorName;
    QString body;
    QDateTime createdAt;
};

struct DemoTicket
{
    QString id;
    QString accountId;
    QString username;
    QString subject;
    QString category;
    QString status; // open, answered or closed
    QList<DemoTicketMessage> messages;
    QDateTime lastMessageAt;
};

// The support tickets. "demo" starts with four: one answered, one waiting for support, one closed and one
// with a long thread. Every message a user writes, over the chat or the reply call, is answered by the
// agent: a typing notice `typingAfter` later and a reply `replyAfter` later.
struct SupportData
{
    QList<DemoTicket> tickets;
    int nextId = 1;
    QString agentName = QStringLiteral("Mila");
    std::chrono::milliseconds typingAfter{700};
    std::chrono::milliseconds replyAfter{2400};
    int nextReply = 0;
    // Tells this set of tickets from the one that replaces it (tests start afresh): an answer that was due
    // for the old set is dropped.
    QUuid generation = QUuid::createUuid();
    // Every frame the chat received, in order (tests read them).
    QList<QJsonObject> received;
    // The chat takes the user's messages and loses them, as a broken connection would (tests).
    bool losesMessages = false;
    // The chat's copy of a message written over it goes out this much later (tests).
    std::chrono::milliseconds echoAfter{0};
    // The chat drops its connection right after it took a message (tests).
    bool dropsAfterMessage = false;

    SupportData();

    // The account's ticket; none for another account's.
    DemoTicket *find(const QString &id, const QString &accountId);
    // A new ticket with an empty thread.
    DemoTicket &open(const QString &accountId, const QString &username, const QString &subject,
                     const QString &category);
    DemoTicketMessage &write(DemoTicket &ticket, const QString &sender, const QString &authorName,
                             const QString &body);
    // The agent's next answer.
    QString cannedReply();
};

} // namespace talvix::standin
