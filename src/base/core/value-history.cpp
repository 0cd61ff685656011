#include "value-history.h"

#include "core/json-reader.h"

namespace talvix {

WalletChartData WalletChartData::read(const JsonReader &json)
{
    json.optionalText(QStringLiteral("type")); // not kept, but it must be a text
    WalletChartData chart;
    chart.syncing = json.flag(QStringLiteral("syncing"));
    chart.points = json.objectListLenient(QStringLiteral("points"), [](const JsonReader &point) {
        return WalletChartPoint{QDateTime::fromMSecsSinceEpoch(point.integer(QStringLiteral("t"))),
                                point.number(QStringLiteral("usd"))};
    });
    return chart;
}

} // namespace talvix
