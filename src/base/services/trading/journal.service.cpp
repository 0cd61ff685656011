/*
 * Reads and writes the trade notes of an exchange connection through a single service path, with
 * GET for the whole journal and PUT for one trade. Both replies are parsed by JournalEntry::read,
 * which readJournal calls for each record of a list. Type errors are thrown inside the parsing
 * functions handed to ApiClient's read, not in list or save themselves.
 */
#include "journal.service.h"

#include <QJsonArray>
#include <QJsonObject>

#include "core/json-reader.h"
#include "core/text-pool.h"
#include "services/api-client.h"

namespace talvix {

namespace {
ApiPath journalPath(const QString &connectionId)
{
    return {QStringLiteral("exchange"), QStringLiteral("connections"), connectionId,
            QStringLiteral("journal")};
}

// A member that must be a list when present; missing and null give the empty list.
QList<JsonValue> listOrNull(const JsonReader &object, const QString &key)
{
    const JsonValue value = object.value(key);
    if (value.isPresent() && !value.isList())
        JsonReader::throwTypeError(key, QStringLiteral("a list"));
    return value.items();
}

// The journal in the `data` of an accepted reply; a reply of another shape throws.
JournalService::Journal readJournal(const ApiReply &reply)
{
    JournalService::Journal journal;
    const JsonValue data = reply.bodyObject().value(QStringLiteral("data"));
    // Missing or null data is an empty journal and not an error; data of another type, such as a
    // text, throws below.
    if (!data.isPresent())
        return journal;
    if (!data.isObject())
        JsonReader::throwTypeError(QStringLiteral("data"), QStringLiteral("an object"));
    for (const JsonValue &item : listOrNull(data.toObject(), QStringLiteral("entries"))) {
        // An item that is no object is passed over and the rest still load, but an object whose
        // tags are neither a list nor null throws and fails the whole journal.
        if (!item.isObject())
            continue;
        const JsonReader record = item.toObject();
        journal.insert(record.anyAsText(QStringLiteral("tradeId")), JournalEntry::read(record));
    }
    return journal;
}
} // namespace

bool JournalEntry::isEmpty() const
{
    // A note of spaces alone counts as blank, while a single tag is enough to make an entry.
    return note.trimmed().isEmpty() && tags.isEmpty();
}

JournalEntry JournalEntry::read(const JsonReader &json)
{
    JournalEntry entry;
    entry.note = json.anyAsText(QStringLiteral("note"));
    const QList<JsonValue> tags = listOrNull(json, QStringLiteral("tags"));
    entry.tags.reserve(tags.size());
    // A user's few tags recur across thousands of notes: kept once each.
    for (const JsonValue &tag : tags)
        entry.tags << TextPool::shared(tag.toText());
    return entry;
}

QCoro::Task<ApiResult<JournalService::Journal>> JournalService::list(QString connectionId)
{
    static const CallTexts texts{.what = QStringLiteral("Journal")};
    const ApiRequest request =
        ApiRequest::get(journalPath(connectionId)).deadline(ApiRequest::historyDeadline);
    return ApiClient::exchange().read(request, texts, readJournal);
}

QCoro::Task<ApiResult<JournalEntry>> JournalService::save(QString connectionId, QString tradeId, QString note,
                                                          QStringList tags)
{
    static const CallTexts texts{.what = QStringLiteral("Journal save")};
    // The trade id travels in the body because the path names only the connection.
    const QJsonObject body{{QStringLiteral("tradeId"), tradeId},
                           {QStringLiteral("note"), note},
                           {QStringLiteral("tags"), QJsonArray::fromStringList(tags)}};
    const ApiRequest request = ApiRequest::put(journalPath(connectionId)).body(body);
    return ApiClient::exchange().read(
        request, texts, [](const ApiReply &reply) { return JournalEntry::read(reply.dataObject()); },
        Accepts::okOrCreated);
}

} // namespace talvix
