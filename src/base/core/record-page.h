#pragma once

#include <QList>
#include <QString>

#include "core/json-reader.h"

namespace talvix {

// One page of a list the web service hands out page by page: the records and where the page stands.
template <typename Record> struct RecordPage
{
    QList<Record> data;
    int total = 0;
    int page = 1;
    int pages = 1;

    bool operator==(const RecordPage &) const = default;

    // `data` must be a list of objects; `total` is 0, `page` the page asked for and `pages` 1 when missing.
    static RecordPage read(const JsonReader &json, int requestedPage)
    {
        const QString rows = QStringLiteral("data");
        if (!json.has(rows))
            JsonReader::throwTypeError(rows, QStringLiteral("a list"));
        return {
            json.objectListStrict(rows, Record::read),
            int(json.integer(QStringLiteral("total"), 0)),
            int(json.integer(QStringLiteral("page"), requestedPage)),
            int(json.integer(QStringLiteral("pages"), 1)),
        };
    }
};

} // namespace talvix
