/*
 * Picks the readable text out of a failure reply's JSON body, or gives the caller's own.
 */
#include "error-text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "core/json-reader.h"

namespace talvix {

QString errorMessage(const QByteArray &body, const QString &fallback)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is not valid JSON parses to a null document, so it ends here too.
    if (!doc.isObject())
        return fallback;
    const QJsonValue message = doc.object().value(QLatin1String("message"));
    if (message.isString())
        return message.toString();
    if (message.isArray()) {
        QStringList lines;
        for (const QJsonValue &item : message.toArray())
            lines << JsonReader::toText(item);
        // An empty list gives an empty text, not the fallback.
        return lines.join(QLatin1Char('\n'));
    }
    return fallback;
}

} // namespace talvix
