#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>

namespace talvix::standin {

// One account's Telegram link.
struct DemoTelegramLink
{
    QString status = QStringLiteral("unlinked"); // unlinked, pending or linked
    QString telegramUsername;
    QDateTime linkedAt;
    QString code;          // of the pending link request
    QDateTime requestedAt; // of the pending link request
};

// The Telegram links by account id. A link request completes by itself `confirmAfter` after it was made,
// as if the user had tapped Start in the bot's chat (the next status read finds it linked).
struct TelegramData
{
    QHash<QString, DemoTelegramLink> links;
    std::chrono::seconds confirmAfter{6};
    int nextCode = 1;

    // The account's link, with a pending request completed once it is due.
    DemoTelegramLink &link(const QString &accountId, const QString &username);
};

} // namespace talvix::standin
