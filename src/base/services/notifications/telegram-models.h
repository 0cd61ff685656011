#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvix {

class JsonReader;

// Whether the user's Telegram account is linked.
struct TelegramLinkStatus
{
    QString status = QStringLiteral("unlinked"); // "linked" means linked; every other value does not
    std::optional<QString> telegramUsername;
    std::optional<QDateTime> linkedAt; // local time

    bool isLinked() const { return status == QLatin1String("linked"); }

    static TelegramLinkStatus read(const JsonReader &json);
};

// A linking that has begun: the deep link that opens the service's bot in Telegram.
struct TelegramLinkRequest
{
    QString deepLink;

    static TelegramLinkRequest read(const JsonReader &json);
};

} // namespace talvix
