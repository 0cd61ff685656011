/*
 * Keeps the web service's one origin, checked before it is stored, and builds the service
 * addresses from it on each call, so setOrigin() takes effect with the next address asked for.
 */
#include "api-config.h"

#include <QHostAddress>

#include <stdexcept>

namespace talvix {

namespace {
QUrl checked(const QUrl &origin)
{
    if (!ApiConfig::isSecureOrLocal(origin))
        throw std::invalid_argument("the web service must be reached over https, or plain http on loopback");
    // An origin given with a path or a query loses both, so that base() can append "/api"
    // directly.
    return origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QUrl &currentOrigin()
{
    static QUrl origin = checked(QUrl(QStringLiteral(TALVIX_API_ORIGIN)));
    return origin;
}
} // namespace

bool ApiConfig::isSecureOrLocal(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    // Names are not looked up: a host name other than localhost gives a null address and is
    // refused over http.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void ApiConfig::setOrigin(const QUrl &origin)
{
    currentOrigin() = checked(origin);
}

QUrl ApiConfig::origin()
{
    return currentOrigin();
}

QString ApiConfig::base()
{
    return origin().toString() + QStringLiteral("/api");
}

QString ApiConfig::service(int number)
{
    return base() + QLatin1Char('/') + QString::number(number);
}

QString ApiConfig::wsBase()
{
    QString b = base();
    const qsizetype at = b.indexOf(QLatin1String("http"));
    // Replacing just the four letters of "http" keeps a following s, so https becomes wss.
    if (at >= 0)
        b.replace(at, 4, QStringLiteral("ws"));
    return b + QStringLiteral("/3008");
}

} // namespace talvix
