/*
 * Looks up and adds addresses in one stored list setting, passing each through the same trimming
 * and lower-casing first, so that outer spaces and letter case make no difference.
 */
#include "known-send-addresses.h"

#include <QStringList>

#include "state/settings.h"

namespace talvix {

namespace {
QString normalised(const QString &address)
{
    return address.trimmed().toLower();
}

QStringList known()
{
    return Settings::knownSendAddresses.value();
}
} // namespace

bool KnownSendAddresses::isKnown(const QString &address)
{
    return known().contains(normalised(address));
}

void KnownSendAddresses::remember(const QString &address)
{
    const QString entry = normalised(address);
    QStringList addresses = known();
    if (entry.isEmpty() || addresses.contains(entry))
        return;
    addresses << entry;
    Settings::knownSendAddresses.set(addresses);
}

} // namespace talvix
