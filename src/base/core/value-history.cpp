/*
 * Builds the chart from a JSON reply: reads the sync flag and the points, then drops those whose
 * amount is not real and counts them.
 */
#include "value-history.h"

#include "core/json-reader.h"
#include "core/number-text.h"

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
    const qsizetype read = chart.points.size();
    chart.points.removeIf([](const WalletChartPoint &point) { return !isRealAmount(point.usd); });
    // `read` was taken before the filter shrank the list in place: 10 points read and 8 kept give
    // 2 left out.
    chart.leftOut = int(read - chart.points.size());
    return chart;
}

} // namespace talvix
