/*
 * Gives a column's three texts as one flat JSON object.
 */
#include "export-column.h"

namespace talvix {

QJsonObject ExportColumn::toJson() const
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}, {QStringLiteral("type"), type}};
}

} // namespace talvix
