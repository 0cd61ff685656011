#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace talvix {

// One column of an exported sheet: the key under which each row holds its value, the header cell's text,
// and how the service formats the cells ("text", "number", "currency", "percent" or "date").
struct ExportColumn
{
    QString key;
    QString label;
    QString type;

    QJsonObject toJson() const;
};

// The rows of an export, handed one at a time and in order to `row`, so that no list of them all is held:
// made by whichever thread runs it, it holds its own copy of what it reads.
using ExportRowSink = std::function<void(const QJsonObject &row)>;
using ExportRows = std::function<void(const ExportRowSink &row)>;

} // namespace talvix
