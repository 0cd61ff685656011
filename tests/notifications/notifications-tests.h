#pragma once

#include <QString>

namespace talvix {
// The demo account's id and the feed's path on the stand-in.
inline const QString kDemo = QStringLiteral("u-1001");
inline const QString kFeed = QStringLiteral("/api/3003/notifications");
// The Telegram link's paths.
inline const QString kLink = QStringLiteral("/api/3007/telegram/link");
inline const QString kStatus = QStringLiteral("/api/3007/telegram/link/status");
} // namespace talvix
