// The Telegram area: the link status, a link request that hands out the bot's deep link, and unlinking.
// Demo data and the completion of a request are described with TelegramData (telegram-data.h).

#include <QJsonObject>

#include "routes.h"
#include "stand-in.h"

namespace talvix::standin {

namespace {
const QString kLink = QStringLiteral("/api/3007/telegram/link");
} // namespace

void installTelegramRoutes(StandIn &standIn)
{
    // The handlers keep this reference, so the StandIn's data must stay in place for as long as
    // they can be called.
    TelegramData &data = standIn.data().telegram;
    standIn.authed(
        "GET", kLink + QStringLiteral("/status"), [&data](const RecordedRequest &, DemoAccount &account) {
            // Polling this route is what completes a request: link() switches a due one to linked
            // before the status is read.
            const DemoTelegramLink &link = data.link(account.id, account.username);
            QJsonObject status{{QStringLiteral("status"), link.status}};
            if (link.status == QLatin1String("linked")) {
                status.insert(QStringLiteral("telegramUsername"), link.telegramUsername);
                status.insert(QStringLiteral("linkedAt"), link.linkedAt.toString(Qt::ISODateWithMs));
            }
            return Reply::json(status);
        });
    standIn.authed("POST", kLink, [&data](const RecordedRequest &, DemoAccount &account) {
        // Going through link() first means a request that is already due counts as linked here and
        // gets the 409.
        DemoTelegramLink &link = data.link(account.id, account.username);
        if (link.status == QLatin1String("linked"))
            return Reply::message(409, QStringLiteral("Telegram is already linked."));
        // A repeated request while one is pending replaces the code and restarts the wait.
        link.status = QStringLiteral("pending");
        // The counter is shared by the accounts and padded to six digits, so 1 becomes TLX000001.
        link.code = QStringLiteral("TLX%1").arg(data.nextCode++, 6, 10, QLatin1Char('0'));
        link.requestedAt = QDateTime::currentDateTimeUtc();
        const QDateTime expires = link.requestedAt.addSecs(10 * 60);
        return Reply::json(QJsonObject{{QStringLiteral("deepLink"),
                                        QStringLiteral("https://t.me/TalvixDemoBot?start=") + link.code},
                                       {QStringLiteral("code"), link.code},
                                       {QStringLiteral("expiresAt"), expires.toString(Qt::ISODateWithMs)}},
                           201);
    });
    standIn.authed("DELETE", kLink, [&data](const RecordedRequest &, DemoAccount &account) {
        DemoTelegramLink &link = data.link(account.id, account.username);
        // A request that is still pending counts as not linked and gets the 400 too.
        if (link.status != QLatin1String("linked"))
            return Reply::message(400, QStringLiteral("Telegram is not linked."));
        // Assigning a fresh link also clears the username, times and code, so a later request
        // starts from "unlinked".
        link = DemoTelegramLink();
        return Reply::json(QJsonObject{{QStringLiteral("status"), link.status}});
    });
}

} // namespace talvix::standin
