#include "known-send-addresses.h"

#include <QStringList>

#include "platform/platform.h"
#include "platform/preferences.h"

namespace talvix {

namespace {
const QString kKey = QStringLiteral("known_send_addresses");

QString normalised(const QString &address)
{
    return address.trimmed().toLower();
}

QStringList known()
{
    return Platform::preferences().getStringList(kKey).value_or(QStringList());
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
    Platform::preferences().setValue(kKey, addresses);
}

} // namespace talvix
