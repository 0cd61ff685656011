/*
 * Builds the trading, history, ranking and alert records from JSON and spells order sides, order
 * types and alert preferences for the service. Each reader returns a braced list that fills its
 * struct by position, so the order of the reads must follow the member order in the header:
 * swapping two numbers still compiles and puts the values in the wrong members. The reads run from
 * top to bottom, so the first member of a wrong type decides the error thrown. Nested lists go
 * through objectListLenient with the item's own reader.
 */
#include "trading-models.h"

#include <QRegularExpression>

#include "core/json-reader.h"
#include "core/text-pool.h"

namespace talvix {

// The 6 and 2 repeat the precision defaults of the struct in the header; change them in both
// places.
Market Market::read(const JsonReader &json)
{
    return {
        json.line(QStringLiteral("symbol")),
        json.line(QStringLiteral("baseAsset")),
        json.line(QStringLiteral("quoteAsset")),
        json.number(QStringLiteral("price")),
        json.number(QStringLiteral("change24h")),
        json.integer(QStringLiteral("amountPrecision"), 6),
        json.integer(QStringLiteral("pricePrecision"), 2),
    };
}

DepthLevel DepthLevel::read(const JsonReader &json)
{
    return {json.number(QStringLiteral("price")), json.number(QStringLiteral("quantity")),
            json.number(QStringLiteral("total"))};
}

OrderBook OrderBook::read(const JsonReader &json)
{
    // Not kept, but they must be numbers.
    json.number(QStringLiteral("buyQty"));
    json.number(QStringLiteral("sellQty"));
    // Items of either list that are no objects are skipped, but a level with a price that is no
    // number fails the whole book. Asks come before bids; both have the same type, so the compiler
    // would not notice a swap.
    return {
        json.line(QStringLiteral("symbol")),
        json.number(QStringLiteral("buyPrice")),
        json.number(QStringLiteral("sellPrice")),
        json.objectListLenient(QStringLiteral("asks"), DepthLevel::read),
        json.objectListLenient(QStringLiteral("bids"), DepthLevel::read),
    };
}

// Whatever is not buy is spelled "SELL", so a further enumerator would go out as a sale until it
// gets a case here.
QString wireText(OrderSide side)
{
    return side == OrderSide::buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
}

// As with the side, a further order type would be spelled "MARKET" here.
QString wireText(OrderType type)
{
    return type == OrderType::limit ? QStringLiteral("LIMIT") : QStringLiteral("MARKET");
}

// The comparison is exact and relies on read having put the side in upper case: a sent "buy" is
// stored as "BUY" and matches. An entry built by hand must do the same.
bool TradeHistoryEntry::isBuy() const
{
    return side == QLatin1String("BUY");
}

namespace {
// The size is passed on because a string_view need not end in a null character.
QString lineOf(std::string_view utf8)
{
    return JsonReader::shown(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), JsonReader::kLineLength);
}

// Gives side and type one spelling, so "Buy" and "buy" both become "BUY", as isBuy expects.
QString upperLineOf(std::string_view utf8)
{
    return lineOf(utf8).toUpper();
}
} // namespace

// "orderId" never fails and is not kept.
TradeHistoryEntry TradeHistoryEntry::read(const JsonReader &json)
{
    // Only side and type change case; status keeps the case it was sent in, so code that compares
    // it must allow for that.
    return {
        json.sharedAnyAs(QStringLiteral("symbol"), lineOf),
        json.sharedAnyAs(QStringLiteral("side"), upperLineOf),
        json.sharedAnyAs(QStringLiteral("type"), upperLineOf),
        json.number(QStringLiteral("price")),
        json.number(QStringLiteral("avgPrice")),
        json.number(QStringLiteral("qty")),
        json.number(QStringLiteral("filledQty")),
        json.sharedAnyAs(QStringLiteral("status"), lineOf),
        json.number(QStringLiteral("fee")),
        json.sharedAnyAs(QStringLiteral("feeAsset"), lineOf),
        JsonReader::parseIsoTime(json.anyAsText(QStringLiteral("time"))),
        json.anyAsLine(QStringLiteral("orderId")),
    };
}

// Only the exact lower-case "open" counts. A missing status is read as "closed", so such a
// position is not open.
bool PositionHistoryEntry::isOpen() const
{
    return status == QLatin1String("open");
}

PositionHistoryEntry PositionHistoryEntry::read(const JsonReader &json)
{
    // The status fallback must stay equal to the member's default in the header.
    return {
        json.anyAsText(json.pick({"tradeId", "positionId"})),
        json.sharedLine(QStringLiteral("symbol")),
        json.sharedLine(QStringLiteral("side")),
        json.number(QStringLiteral("size")),
        json.number(QStringLiteral("entryPrice")),
        json.number(QStringLiteral("markPrice")),
        json.number(QStringLiteral("leverage")),
        json.number(QStringLiteral("pnl")),
        json.number(QStringLiteral("fee")),
        json.number(QStringLiteral("funding")),
        json.sharedText(QStringLiteral("status"), QStringLiteral("closed")),
        json.timeAsSent(QStringLiteral("openedAt")),
        json.timeAsSent(QStringLiteral("closedAt")),
    };
}

// A missing name becomes "anonymous", the same text as the member default.
LeaderboardEntry LeaderboardEntry::read(const JsonReader &json)
{
    return {
        json.integer(QStringLiteral("rank")),
        json.line(QStringLiteral("username"), QStringLiteral("anonymous")),
        json.text(QStringLiteral("avatar")),
        json.number(QStringLiteral("pnl")),
        json.number(QStringLiteral("pnlPercent")),
        json.integer(QStringLiteral("profitDays")),
        json.integer(QStringLiteral("lossDays")),
        json.integer(QStringLiteral("tradedDays")),
    };
}

// "id" and "createdAt" never fail and are not kept.
TraderIdea TraderIdea::read(const JsonReader &json)
{
    return {
        json.line(QStringLiteral("title")),
        json.line(QStringLiteral("category")),
        json.optionalLine(QStringLiteral("assetSymbol")),
        json.integer(QStringLiteral("upvotes")),
        json.integer(QStringLiteral("downvotes")),
    };
}

// Starts with name, avatar, rank, where LeaderboardEntry starts with rank, so the two lists of
// reads are not interchangeable.
TraderProfile TraderProfile::read(const JsonReader &json)
{
    return {
        json.line(QStringLiteral("username"), QStringLiteral("anonymous")),
        json.text(QStringLiteral("avatar")),
        json.integer(QStringLiteral("rank")),
        json.number(QStringLiteral("pnl")),
        json.number(QStringLiteral("pnlPercent")),
        json.integer(QStringLiteral("profitDays")),
        json.integer(QStringLiteral("lossDays")),
        json.integer(QStringLiteral("tradedDays")),
        json.objectListLenient(QStringLiteral("daily"), PnlDay::read),
        json.integer(QStringLiteral("followersCount")),
        json.integer(QStringLiteral("followingCount")),
        json.flag(QStringLiteral("isFollowing")),
        json.flag(QStringLiteral("isSelf")),
        json.objectListLenient(QStringLiteral("recentIdeas"), TraderIdea::read),
    };
}

// Writes all six members, so a copy with one of them changed still carries the full set. The keys
// must stay the same as those in read.
QJsonObject AlertPrefs::toJson() const
{
    return {
        {QStringLiteral("positionOpen"), positionOpen},
        {QStringLiteral("positionClose"), positionClose},
        {QStringLiteral("pnlMoves"), pnlMoves},
        {QStringLiteral("pnlStepPct"), pnlStepPct},
        {QStringLiteral("autoBreakeven"), autoBreakeven},
        {QStringLiteral("breakevenTriggerPct"), breakevenTriggerPct},
    };
}

// The fallbacks repeat the member defaults, so an empty object reads as AlertPrefs{}: three alerts
// on, a step of 5, break-even off with a trigger of 1.
AlertPrefs AlertPrefs::read(const JsonReader &json)
{
    return {
        json.flagOrDefault(QStringLiteral("positionOpen"), true),
        json.flagOrDefault(QStringLiteral("positionClose"), true),
        json.flagOrDefault(QStringLiteral("pnlMoves"), true),
        json.numberOrDefault(QStringLiteral("pnlStepPct"), 5),
        json.flagOrDefault(QStringLiteral("autoBreakeven"), false),
        json.numberOrDefault(QStringLiteral("breakevenTriggerPct"), 1),
    };
}

} // namespace talvix
