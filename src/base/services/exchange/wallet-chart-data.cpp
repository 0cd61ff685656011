/*
 * Reads a value history for a chart, taking each point's "t" as milliseconds since the 1970 epoch,
 * so 60000 is one minute after it, shown in local time.
 */
#include "wallet-chart-data.h"

#include "core/json-reader.h"

namespace talvix {

namespace {
WalletChartPoint readPoint(const JsonReader &json)
{
    return {QDateTime::fromMSecsSinceEpoch(json.integer(QStringLiteral("t"))),
            json.number(QStringLiteral("usd"))};
}
} // namespace

WalletChartData WalletChartData::read(const JsonReader &json)
{
    json.optionalText(QStringLiteral("type")); // not kept, but must be a text
    return {json.flag(QStringLiteral("syncing")),
            json.objectListLenient(QStringLiteral("points"), readPoint)};
}

} // namespace talvix
