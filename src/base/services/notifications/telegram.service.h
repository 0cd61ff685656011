#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "services/notifications/telegram-models.h"

#include <chrono>
#include <optional>

namespace talvix {

// The client of the Telegram area of the web service: links and unlinks the user's Telegram account.
// Holds no state. Every call catches its own failures and gives its failure result.
class TelegramService
{
public:
    // None when the status cannot be had (signed out, refused, no reply, a reply of the wrong shape).
    QCoro::Task<std::optional<TelegramLinkStatus>> status();
    // A new link request; none on any failure.
    QCoro::Task<std::optional<TelegramLinkRequest>> generateLink();
    // None when unlinked; otherwise the text to show.
    QCoro::Task<std::optional<QString>> unlink();

    // The deep link as an address to hand to the desktop, when it is one it may open: https with a host,
    // or Telegram's own tg: scheme. Anything else (another scheme, a relative address, a value that could
    // pass for a command-line option) gives none.
    static std::optional<QUrl> safeLink(const QString &deepLink);

    // The deadline of every call: 12 s (tests shorten it).
    static std::chrono::milliseconds timeout;
};

} // namespace talvix
