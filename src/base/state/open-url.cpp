/*
 * Parses an address strictly, refuses whatever is no http or https URL with a host, and awaits the
 * platform's opener with the parsed URL rather than the raw text.
 */
#include "open-url.h"

#include <QUrl>

#include "platform/platform.h"
#include "platform/url-opener.h"

#include <stdexcept>

namespace talvix {

QCoro::Task<> openUrl(QString address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (address.startsWith(QLatin1Char('-')) || !url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw std::invalid_argument("not a web address: " + address.left(80).toStdString());
    co_await Platform::urlOpener().open(url);
}

} // namespace talvix
