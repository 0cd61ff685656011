/*
 * Turns JSON replies about wallets into plain records and derives display texts, times and numbers
 * from their raw fields. Each static read() fills one record through a JsonReader, and the choice
 * of accessor for a member decides how strictly it is taken. Records that hold lists pass the
 * element type's own read() to objectListStrict, so a reply is read from the outside in. Transfers
 * keep their amounts and timestamps as they came; WalletTransaction converts them when asked.
 */
#include "wallet-models.h"

#include "core/json-reader.h"
#include "core/text-pool.h"

#include <cmath>

namespace talvix {

namespace {
constexpr qint64 kLargestSeconds = 99999999999; // a larger timestamp is in milliseconds

// A whole number when the member is a JSON number that one can hold; anything else is none.
std::optional<qint64> integerIfNumber(const JsonReader &json, const QString &key)
{
    const JsonValue value = json.value(key);
    // A value of another kind gives none instead of being parsed, so a number sent in quotes is
    // not taken.
    if (!value.isNumber())
        return std::nullopt;
    return JsonReader::wholeNumber(value.toNumber());
}

// Shared by Wallet and WalletBalances, so that both name a wallet alike. Only an empty label is
// replaced: one made of spaces is returned as it is.
QString nameOr(const QString &label, const QString &network)
{
    return label.isEmpty() ? network + QStringLiteral(" wallet") : label;
}
} // namespace

QString shortenMiddle(const QString &text)
{
    // A cut text has 8 + 1 + 6 = 15 characters, so cutting starts where it saves something: 17
    // characters become 15, and so does an address of 42.
    if (text.size() <= 16)
        return text;
    return text.left(8) + QChar(0x2026) + text.right(6);
}

QString Wallet::displayName() const
{
    // A missing label and an empty one are treated alike here, although the record keeps them
    // apart.
    return nameOr(label.value_or(QString()), network);
}

Wallet Wallet::read(const JsonReader &json)
{
    Wallet wallet;
    wallet.id = json.anyAsText(json.pick({"_id", "id"}), QStringLiteral("null"));
    wallet.network = json.line(QStringLiteral("network"));
    wallet.address = json.text(QStringLiteral("address"));
    // The user's own, which a look after a lost Generate compares with what was sent: read whole.
    wallet.label = json.optionalText(QStringLiteral("label"));
    wallet.origin = json.text(QStringLiteral("origin"), QStringLiteral("MANUAL"));
    return wallet;
}

std::optional<QDateTime> WalletTransaction::time() const
{
    // The optional is tested first, since reading an empty one is undefined.
    if (!blockTimestamp || *blockTimestamp <= 0)
        return std::nullopt;
    // 1700000000 is taken as seconds and becomes 1700000000000, while 1700000000000 is above the
    // limit and stays as it is. The limit also keeps the product under 10^14, far inside 64 bits.
    const qint64 ms = *blockTimestamp > kLargestSeconds ? *blockTimestamp : *blockTimestamp * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QString WalletTransaction::amount() const
{
    QString text = valueDecimal.isEmpty() ? value : valueDecimal;
    // Zeros go only where there is a decimal point, or "100" would become "1". "1.500" gives
    // "1.5"; "2.000" first becomes "2." and then loses the point as well.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text.isEmpty() ? QStringLiteral("0") : text;
}

double WalletTransaction::amountValue() const
{
    bool ok = false;
    const double number = (valueDecimal.isEmpty() ? value : valueDecimal).trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

WalletTransaction WalletTransaction::read(const JsonReader &json)
{
    WalletTransaction tx;
    tx.txHash = json.text(QStringLiteral("txHash"));
    tx.from = TextPool::shared(json.text(QStringLiteral("from"))); // the wallet's own address repeats
    tx.to = TextPool::shared(json.text(QStringLiteral("to")));
    // Both amounts are kept as text, because a double holds about 16 digits and a token amount can
    // have more; amount() works on the text alone.
    tx.value = json.anyAsLine(QStringLiteral("value"));
    tx.valueDecimal = json.anyAsLine(QStringLiteral("valueDecimal"));
    tx.direction = TextPool::shared(json.text(QStringLiteral("direction"), QStringLiteral("in")));
    tx.tokenSymbol = TextPool::shared(json.line(QStringLiteral("tokenSymbol")));
    // A block number or timestamp of the wrong kind leaves its field empty and the transfer is
    // still kept; time() then returns none.
    tx.blockNumber = integerIfNumber(json, QStringLiteral("blockNumber"));
    tx.blockTimestamp = integerIfNumber(json, QStringLiteral("blockTimestamp"));
    return tx;
}

WalletSummary WalletSummary::read(const JsonReader &json)
{
    WalletSummary summary;
    summary.totalUsd = json.holdings(QStringLiteral("totalUsd"));
    summary.change24hUsd = json.figure(QStringLiteral("change24hUsd"));
    summary.change24hPercent = json.figure(QStringLiteral("change24hPercent"));
    summary.assetCount = int(json.integer(QStringLiteral("assetCount")));
    summary.walletCount = int(json.integer(QStringLiteral("walletCount")));
    summary.networkCount = int(json.integer(QStringLiteral("networkCount")));
    summary.stableUsd = json.figureOr0(QStringLiteral("stableUsd"));
    summary.stablePercent = json.figureOr0(QStringLiteral("stablePercent"));
    return summary;
}

AssetBalance AssetBalance::read(const JsonReader &json)
{
    AssetBalance balance;
    balance.symbol = json.line(QStringLiteral("symbol"));
    balance.name = json.line(QStringLiteral("name"));
    balance.isNative = json.flagOrDefault(QStringLiteral("isNative"), false);
    balance.amount = json.money(QStringLiteral("amount"));
    balance.valueUsd = json.money(QStringLiteral("valueUsd"));
    return balance;
}

QString WalletBalances::displayName() const
{
    return nameOr(label, network);
}

WalletBalances WalletBalances::read(const JsonReader &json)
{
    json.text(QStringLiteral("address")); // not kept, but it must be a text
    WalletBalances wallet;
    wallet.label = json.line(QStringLiteral("label"));
    wallet.network = json.line(QStringLiteral("network"));
    wallet.totalUsd = json.money(QStringLiteral("totalUsd"));
    wallet.balances = json.objectListStrict(QStringLiteral("balances"), AssetBalance::read);
    return wallet;
}

AllWalletBalances AllWalletBalances::read(const JsonReader &json)
{
    // The braces fill the members by position, so this order must follow the declaration in the
    // struct.
    return {json.holdings(QStringLiteral("totalUsd")),
            json.objectListStrict(QStringLiteral("wallets"), WalletBalances::read)};
}

HeldAsset HeldAsset::read(const JsonReader &json)
{
    HeldAsset asset;
    asset.symbol = json.anyAsLine(QStringLiteral("symbol"));
    asset.name = json.anyAsLine(QStringLiteral("name"));
    asset.amount = json.money(QStringLiteral("amount"));
    asset.priceUsd = json.money(QStringLiteral("priceUsd"));
    asset.change24hPercent = json.money(QStringLiteral("change24hPercent"));
    asset.valueUsd = json.money(QStringLiteral("valueUsd"));
    asset.percent = json.money(QStringLiteral("percent"));
    const QString networks = QStringLiteral("networks");
    // The networks may be left out, which leaves the list empty, but a member that is present and
    // not a list is an error.
    if (json.has(networks)) {
        const JsonValue list = json.value(networks);
        if (!list.isList())
            JsonReader::throwTypeError(networks, QStringLiteral("a list"));
        for (const JsonValue &network : list.items())
            asset.networks << JsonReader::shown(network.toText(), JsonReader::kLineLength);
    }
    asset.icon = json.anyAsText(QStringLiteral("icon"));
    asset.color = json.anyAsText(QStringLiteral("color"));
    return asset;
}

HeldAssets HeldAssets::read(const JsonReader &json)
{
    return {json.objectListStrict(QStringLiteral("assets"), HeldAsset::read)};
}

AllocationSegment AllocationSegment::read(const JsonReader &json)
{
    AllocationSegment segment;
    segment.symbol = json.anyAsLine(QStringLiteral("symbol"));
    segment.valueUsd = json.money(QStringLiteral("valueUsd"));
    segment.percent = json.money(QStringLiteral("percent"));
    segment.icon = json.anyAsText(QStringLiteral("icon"));
    segment.color = json.anyAsText(QStringLiteral("color"));
    return segment;
}

WalletAllocation WalletAllocation::read(const JsonReader &json)
{
    WalletAllocation allocation;
    allocation.totalUsd = json.holdings(QStringLiteral("totalUsd"));
    allocation.walletCount = int(json.integer(QStringLiteral("walletCount")));
    allocation.segments = json.objectListStrict(QStringLiteral("segments"), AllocationSegment::read);
    // Counted apart from the segments: when there are none, a count above 0 is what lets
    // isOnlyDust() tell small leftovers from no holdings at all.
    allocation.dustCount = int(json.integer(QStringLiteral("dustCount")));
    return allocation;
}

NetworkInfo NetworkInfo::read(const JsonReader &json)
{
    // All three members are strings filled by position, so a swap here or in the struct would
    // still compile and put texts in the wrong fields.
    return {json.anyAsLine(QStringLiteral("network")),
            json.anyAsLine(QStringLiteral("nativeSymbol"), QStringLiteral("ETH")),
            json.anyAsText(QStringLiteral("addressType"), QStringLiteral("evm"))};
}

SendAsset SendAsset::read(const JsonReader &json)
{
    json.text(QStringLiteral("name")); // not kept, but it must be a text
    return {json.line(QStringLiteral("network")), json.line(QStringLiteral("symbol")),
            json.flagOrDefault(QStringLiteral("isNative"), false)};
}

} // namespace talvix
