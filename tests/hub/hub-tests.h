#pragma once

#include <QString>

namespace talvix {
class HubScreen;

// The board's path on the stand-in.
inline const QString kIdeasPath = QStringLiteral("/api/3010/hub/ideas");

// Whether the board's first load is over, as a test that opens the hub tab waits for.
bool boardLoaded(HubScreen *hub);
} // namespace talvix
