#pragma once

#include <QString>

namespace talvix {

// The addresses the user has withdrawn to, kept in the preference `known_send_addresses` (trimmed and
// lower-cased, in the order first sent to), so that a first send to a new address can be flagged.
class KnownSendAddresses
{
public:
    static bool isKnown(const QString &address);
    // Adds the address unless it is empty or already known.
    static void remember(const QString &address);
};

} // namespace talvix
