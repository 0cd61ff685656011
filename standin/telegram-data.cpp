/*
 * Completes a due link request when it is read rather than by a timer: a pending link older than
 * confirmAfter turns linked inside link(), which also creates missing entries.
 */
#include "telegram-data.h"

namespace talvix::standin {

DemoTelegramLink &TelegramData::link(const QString &accountId, const QString &username)
{
    DemoTelegramLink &found = links[accountId];
    if (found.status == QLatin1String("pending") &&
        found.requestedAt.addSecs(confirmAfter.count()) <= QDateTime::currentDateTimeUtc()) {
        found.status = QStringLiteral("linked");
        found.telegramUsername = username + QStringLiteral("_trades");
        found.linkedAt = QDateTime::currentDateTimeUtc();
        found.code.clear();
    }
    return found;
}

} // namespace talvix::standin
