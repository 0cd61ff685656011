#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "core/api-result.h"

namespace talvix {

class JsonReader;

// One trade's note and tags in the trade journal. The trade id is the key it is kept under.
struct JournalEntry
{
    QString note;
    QStringList tags;

    // A blank note and no tags: the trade has no journal entry.
    bool isEmpty() const;

    // "note" as text whatever it holds; "tags" a list (or null) whose items become their text form;
    // anything else throws JsonTypeError.
    static JournalEntry read(const JsonReader &json);
    bool operator==(const JournalEntry &) const = default;
};

// The trade journal of an exchange connection, as the web service keeps it. Holds no state; every call gives
// an ApiResult and throws nothing.
class JournalService
{
public:
    using Journal = QHash<QString, JournalEntry>;

    // Every entry of the connection by trade id; a later record with the same id replaces an earlier one.
    // A journal that could not be read is a failure, not a journal without entries: an editor opened on a
    // failed read would overwrite a stored note.
    QCoro::Task<ApiResult<Journal>> list(QString connectionId);
    // Stores one trade's entry (200 or 201); gives what the service stored.
    QCoro::Task<ApiResult<JournalEntry>> save(QString connectionId, QString tradeId, QString note,
                                              QStringList tags);
};

} // namespace talvix
