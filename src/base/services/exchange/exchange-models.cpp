/*
 * Turns the JSON objects of the exchange service into the value records that the rest of the
 * program handles. Each read() takes a reader on one object and fills a record from it, and a
 * record that holds a list hands the read() of its items to a list helper, so one call on the
 * outer record builds them all. The predicates then interpret the texts kept by the readers and
 * rely on the lower-casing done there. Transfers also pass their recurring texts through TextPool,
 * the one thing shared between records.
 */
#include "exchange-models.h"

#include "core/json-reader.h"
#include "core/text-pool.h"

namespace talvix {

ExchangeConnection ExchangeConnection::read(const JsonReader &json)
{
    ExchangeConnection connection{
        .id = json.anyAsText(json.pick({"id", "_id"}), QStringLiteral("null")),
        .exchange = json.text(QStringLiteral("exchange")),
        .exchangeName = json.line(json.pick({"exchangeName", "exchange"})),
        .label = json.text(QStringLiteral("label")), // the user's own, compared with what was sent
        .apiKeyHint = json.line(QStringLiteral("apiKeyHint")),
    };
    return connection;
}

bool ExchangeConnection::tradeHistoryPerMarket() const
{
    // The match is exact and on the slug: "bitunix" gives true, "Bitunix" gives false. Another
    // exchange with the same limit has to be added here.
    return exchange == QLatin1String("bitunix");
}

// The entry's id and "supported" never fail and are not kept.
ExchangeInfo ExchangeInfo::read(const JsonReader &json)
{
    return {json.text(QStringLiteral("slug")), json.line(QStringLiteral("name"))};
}

ExchangeHolding ExchangeHolding::read(const JsonReader &json)
{
    // The values go to the members by position. Five doubles follow each other, so swapping two of
    // them still compiles and shows wrong amounts. The total is taken as sent, not added up from
    // free and locked.
    return {
        json.line(QStringLiteral("asset")),         json.numberOr0(QStringLiteral("free")),
        json.numberOr0(QStringLiteral("locked")),   json.numberOr0(QStringLiteral("total")),
        json.numberOr0(QStringLiteral("priceUsd")), json.numberOr0(QStringLiteral("valueUsd")),
        json.text(QStringLiteral("iconUrl")),
    };
}

ExchangeBalances ExchangeBalances::read(const JsonReader &json)
{
    // The total is the service's own figure, not a sum over the entries' valueUsd, so the two need
    // not agree.
    return {
        json.holdings(QStringLiteral("totalValueUsd")),
        json.objectListStrict(QStringLiteral("balances"), ExchangeHolding::read),
        json.localTime(QStringLiteral("fetchedAt")),
    };
}

bool ExchangePosition::isLong() const
{
    // Both vocabularies are accepted, "long"/"short" and "buy"/"sell". The comparison is
    // case-sensitive and works because read() lower-cases the side: "LONG" arrives here as "long".
    // An empty or unknown side counts as not long.
    return side == QLatin1String("long") || side == QLatin1String("buy");
}

// "liqPrice" reads as a number or 0 whatever it holds, and is not kept.
ExchangePosition ExchangePosition::read(const JsonReader &json)
{
    // The id may come under either name. A tp or sl of 0 stands for none, which fits
    // setPositionTpSl(): it leaves out a price that is not above 0.
    return {
        json.anyAsText(json.pick({"tradeId", "positionId"})),
        json.line(QStringLiteral("symbol")),
        json.anyAsLine(QStringLiteral("side")).toLower(),
        json.numberOr0(QStringLiteral("size")),
        json.numberOr0(QStringLiteral("entryPrice")),
        json.numberOr0(QStringLiteral("markPrice")),
        json.numberOr0(QStringLiteral("unrealizedPnl")),
        json.numberOr0(QStringLiteral("leverage")),
        json.numberOr0(QStringLiteral("tp")),
        json.numberOr0(QStringLiteral("sl")),
    };
}

ExchangePositions ExchangePositions::read(const JsonReader &json)
{
    // A missing total or list throws, so that an incomplete reply cannot pass for an account
    // without open positions.
    return {
        json.figure(QStringLiteral("totalUnrealizedPnl")),
        json.countedObjectList(QStringLiteral("positions"), ExchangePosition::read),
        json.localTime(QStringLiteral("fetchedAt")),
    };
}

bool ExchangeOrder::isBuy() const
{
    return side == QLatin1String("buy") || side == QLatin1String("long");
}

// "createdAt" never fails and is not kept.
ExchangeOrder ExchangeOrder::read(const JsonReader &json)
{
    // Only the side is lower-cased, for isBuy(). Type and status keep the case they came in, so
    // code that compares them must allow for that.
    return {
        json.anyAsText(QStringLiteral("orderId")),        json.line(QStringLiteral("symbol")),
        json.anyAsLine(QStringLiteral("side")).toLower(), json.anyAsLine(QStringLiteral("type")),
        json.numberOr0(QStringLiteral("price")),          json.numberOr0(QStringLiteral("qty")),
        json.anyAsLine(QStringLiteral("status")),
    };
}

ExchangeOrders ExchangeOrders::read(const JsonReader &json)
{
    return {
        json.countedObjectList(QStringLiteral("orders"), ExchangeOrder::read),
        json.localTime(QStringLiteral("fetchedAt")),
    };
}

bool TransferEntry::isDeposit() const
{
    // Whatever is not this word counts as a withdrawal, "Deposit" included.
    // ExchangeWithdrawal::reconcile() uses this to skip deposits.
    return type == QLatin1String("deposit");
}

TransferEntry TransferEntry::read(const JsonReader &json)
{
    json.optionalText(QStringLiteral("explorerUrl")); // not kept, but must be a text
    // Type, asset, network, status and icon recur across a long list, so they are pooled; address
    // and hash are kept as they are.
    return {
        TextPool::shared(json.text(QStringLiteral("type"), QStringLiteral("deposit"))),
        TextPool::shared(json.line(QStringLiteral("asset"))),
        json.number(QStringLiteral("amount")),
        TextPool::shared(json.line(QStringLiteral("network"))),
        json.text(QStringLiteral("address")),
        json.text(QStringLiteral("txHash")),
        TextPool::shared(json.line(QStringLiteral("status"))),
        json.timeAsSent(QStringLiteral("time")),
        TextPool::shared(json.text(QStringLiteral("iconUrl"))),
    };
}

DepositAsset DepositAsset::read(const JsonReader &json)
{
    return {json.line(QStringLiteral("asset")), json.line(QStringLiteral("name")),
            json.text(QStringLiteral("iconUrl"))};
}

DepositNetwork DepositNetwork::read(const JsonReader &json)
{
    // Filled by position: minDeposit, minWithdraw and fee are all doubles, so a mix-up among them
    // would compile.
    return {
        json.line(QStringLiteral("network")),        json.text(QStringLiteral("address")),
        json.text(QStringLiteral("memo")),           json.number(QStringLiteral("minDeposit")),
        json.flag(QStringLiteral("depositEnabled")), json.number(QStringLiteral("minWithdraw")),
        json.number(QStringLiteral("fee")),          json.flag(QStringLiteral("withdrawEnabled")),
    };
}

DepositAddressInfo DepositAddressInfo::read(const JsonReader &json)
{
    json.optionalText(QStringLiteral("name")); // not kept, but must be a text
    return {
        json.line(QStringLiteral("asset")),
        json.objectListLenient(QStringLiteral("networks"), DepositNetwork::read),
    };
}

} // namespace talvix
