#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "services/notifications/telegram-models.h"

#include <chrono>
#include <optional>

namespace talvix {

// The client of the Telegram area of the web service: links and unlinks the user's Telegram account.
// Holds no state. Each call gives an ApiResult and throws nothing.
class TelegramService
{
public:
    QCoro::Task<ApiResult<TelegramLinkStatus>> status();
    // A new link request.
    QCoro::Task<ApiResult<TelegramLinkRequest>> generateLink();
    QCoro::Task<ApiResult<>> unlink();

    // The deep link as an address to hand to the desktop, when it is one it may open: https with a host,
    // or Telegram's own tg: scheme. Anything else (another scheme, a relative address, a value that could
    // pass for a command-line option) gives none.
    static std::optional<QUrl> safeLink(const QString &deepLink);

    // The deadline of every call: 12 s (tests shorten it).
    static std::chrono::milliseconds timeout;
};

} // namespace talvix
