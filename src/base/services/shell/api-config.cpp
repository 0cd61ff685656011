/*
 * Derives the web service's HTTP and WebSocket addresses from one process-wide origin on every
 * call, so a changed origin affects later calls but not strings already handed out.
 */
#include "api-config.h"

#include <QHostAddress>

#include <stdexcept>

namespace talvix {

namespace {
bool isLoopback(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl checked(const QUrl &origin)
{
    const QString scheme = origin.scheme();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(origin.host())))
        throw std::invalid_argument("the web service must be reached over https, or plain http on loopback");
    return origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QUrl &currentOrigin()
{
    static QUrl origin = checked(QUrl(QStringLiteral(TALVIX_API_ORIGIN)));
    return origin;
}
} // namespace

void ApiConfig::setOrigin(const QUrl &origin)
{
    // A refused origin throws before the assignment, so the previous one stays in force.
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
    // The first "http" is the scheme's, so "https" turns into "wss" and "http" into "ws".
    const qsizetype at = b.indexOf(QLatin1String("http"));
    if (at >= 0)
        b.replace(at, 4, QStringLiteral("ws"));
    return b + QStringLiteral("/3008");
}

} // namespace talvix
