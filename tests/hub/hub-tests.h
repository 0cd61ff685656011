#pragma once

#include <QSize>
#include <QString>

#include <memory>

namespace talvix {
class HubScreen;
class TradingApp;

// The board's path on the stand-in.
inline const QString kIdeasPath = QStringLiteral("/api/3010/hub/ideas");

// A new app, signed in, on the hub tab with its first load over; nullptr when it never got there.
HubScreen *openHubTab(std::unique_ptr<TradingApp> &app, QSize size = {1400, 900});
} // namespace talvix
