#pragma once

#include <QJsonObject>
#include <QList>

#include "services/shell/export.service.h"

namespace talvix::testing {

// Where the service renders a spreadsheet.
inline const QString kExportPath = QStringLiteral("/api/3001/user/export/xlsx");

// The one row and the one column of a small export.
inline QList<QJsonObject> oneRow()
{
    return {QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ETH")}}};
}

inline QList<ExportColumn> oneColumn()
{
    return {ExportColumn{QStringLiteral("symbol"), QStringLiteral("Asset"), QStringLiteral("text")}};
}

} // namespace talvix::testing
