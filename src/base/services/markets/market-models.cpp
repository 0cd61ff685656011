#include "market-models.h"

#include "core/json-reader.h"
#include "core/number-text.h"

#include <cmath>

namespace talvix {

namespace {
// A present number, else none; a present value of another type fails the read.
std::optional<double> numberOrNone(const JsonReader &json, const QString &key)
{
    if (!json.has(key))
        return std::nullopt;
    return json.number(key);
}
} // namespace

MarketAsset MarketAsset::read(const JsonReader &json)
{
    MarketAsset asset;
    asset.icon = json.text(QStringLiteral("icon"));
    asset.name = json.line(QStringLiteral("name"));
    asset.symbol = json.line(QStringLiteral("symbol"));
    const double rank = std::trunc(json.numberOr0(QStringLiteral("rank")));
    asset.rank = std::isfinite(rank) && std::abs(rank) < 2e9 ? int(rank) : 0;
    asset.price = json.numberOr0(QStringLiteral("price"));
    asset.priceChange1h = json.numberOr0(QStringLiteral("priceChange1h"));
    asset.priceChange1d = json.numberOr0(QStringLiteral("priceChange1d"));
    asset.marketCap = json.numberOr0(QStringLiteral("marketCap"));
    asset.volume = json.numberOr0(QStringLiteral("volume"));
    return asset;
}

PriceAlert PriceAlert::read(const JsonReader &json)
{
    PriceAlert alert;
    alert.id = json.anyAsText(json.pick({"_id", "id"}));
    alert.symbol = json.anyAsLine(QStringLiteral("symbol"));
    alert.targetPrice = json.number(QStringLiteral("targetPrice"));
    if (!isRealAmount(alert.targetPrice))
        alert.targetPrice = NAN; // shown as not known, never as a price below 0
    alert.direction = json.anyAsText(QStringLiteral("direction"), QStringLiteral("above"));
    // The user's own note, which a look after a lost reply compares with what was sent: read whole.
    if (json.has(QStringLiteral("note")))
        alert.note = json.anyAsText(QStringLiteral("note"));
    alert.active = json.flag(QStringLiteral("active"));
    alert.priceAtCreation = numberOrNone(json, QStringLiteral("priceAtCreation"));
    alert.triggeredPrice = numberOrNone(json, QStringLiteral("triggeredPrice"));
    return alert;
}

} // namespace talvix
