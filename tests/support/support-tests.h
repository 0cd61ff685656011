#pragma once

#include <QString>

namespace talvix {
// The support paths on the stand-in.
inline const QString kTicketsPath = QStringLiteral("/api/3008/tickets");
inline const QString kChatPath = QStringLiteral("/api/3008/chat");
inline const QString kDropChats = QStringLiteral("/standin/support/chat/drop");
} // namespace talvix
