#pragma once

#include <QJsonObject>
#include <QString>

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

} // namespace talvix
