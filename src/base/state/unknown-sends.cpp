/*
 * Keeps the sends as one JSON array in a single preference, with no copy held in memory. stored()
 * parses the whole array for each call, and keep() and forget() write it back changed through
 * store(). An entry is found again by the id that keep() gives out, or through of() by its user.
 */
#include "unknown-sends.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include "state/settings.h"

namespace talvix {

namespace {
QJsonArray stored()
{
    // Text that does not hold a JSON array reads as no sends.
    return QJsonDocument::fromJson(Settings::unknownSends.value().toUtf8()).array();
}

void store(const QJsonArray &sends)
{
    if (sends.isEmpty())
        Settings::unknownSends.remove();
    else
        Settings::unknownSends.set(QString::fromUtf8(QJsonDocument(sends).toJson(QJsonDocument::Compact)));
}

QJsonObject toJson(const UnknownSend &send)
{
    QJsonObject json{{QStringLiteral("id"), send.id},
                     {QStringLiteral("user"), send.user},
                     {QStringLiteral("key"), send.key},
                     {QStringLiteral("kind"), send.kind},
                     {QStringLiteral("sent"), send.sent},
                     {QStringLiteral("sentAt"), send.sentAt.toString(Qt::ISODateWithMs)}};
    // Left out when unset, so that it stays apart from an empty set, which is written as [] and
    // read back as empty.
    if (send.before)
        json.insert(QStringLiteral("before"),
                    QJsonArray::fromStringList(QStringList(send.before->cbegin(), send.before->cend())));
    return json;
}

UnknownSend fromJson(const QJsonObject &json)
{
    UnknownSend send;
    send.id = json.value(QLatin1String("id")).toString();
    send.user = json.value(QLatin1String("user")).toString();
    send.key = json.value(QLatin1String("key")).toString();
    send.kind = json.value(QLatin1String("kind")).toString();
    send.sent = json.value(QLatin1String("sent")).toObject();
    send.sentAt = QDateTime::fromString(json.value(QLatin1String("sentAt")).toString(), Qt::ISODateWithMs);
    if (json.value(QLatin1String("before")).isArray()) {
        RecordKeys keys;
        for (const QJsonValue &key : json.value(QLatin1String("before")).toArray())
            keys.insert(key.toString());
        send.before = keys;
    }
    return send;
}
} // namespace

QString UnknownSends::keep(const UnknownSend &send)
{
    UnknownSend kept = send;
    // Replaces an id the caller may have set.
    kept.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonArray sends = stored();
    sends.append(toJson(kept));
    store(sends);
    return kept.id;
}

void UnknownSends::forget(const QString &id)
{
    QJsonArray sends = stored();
    // Runs backwards, as a removal shifts the later entries down.
    for (qsizetype i = sends.size() - 1; i >= 0; --i) {
        if (sends.at(i).toObject().value(QLatin1String("id")).toString() == id)
            sends.removeAt(i);
    }
    store(sends);
}

QList<UnknownSend> UnknownSends::of(const QString &user)
{
    QList<UnknownSend> sends;
    for (const QJsonValue &each : stored()) {
        const UnknownSend send = fromJson(each.toObject());
        // An entry without an id could not be forgotten by it, so it is passed over, as is one
        // that is no object.
        if (!send.id.isEmpty() && send.user == user)
            sends.append(send);
    }
    return sends;
}

} // namespace talvix
