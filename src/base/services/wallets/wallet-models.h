#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/record-page.h"

#include <optional>

namespace talvix {

class JsonReader;

// The first 8 characters, "…" and the last 6 of a text longer than 16 characters; a shorter one whole.
QString shortenMiddle(const QString &text);

// One stored wallet of the user: an address it watches, or a deposit wallet whose key the service holds.
struct Wallet
{
    QString id;
    QString network;
    QString address;
    std::optional<QString> label;
    QString origin = QStringLiteral("MANUAL");

    // The label when it is not empty, else the network followed by " wallet".
    QString displayName() const;
    QString shortAddress() const { return shortenMiddle(address); }
    // A deposit wallet: the service holds its key, so it can send.
    bool isCustodial() const { return origin.toLower() == QLatin1String("generated"); }

    static Wallet read(const JsonReader &json);
};

// One on-chain transfer of a wallet.
struct WalletTransaction
{
    QString txHash;
    QString from;
    QString to;
    QString value;
    QString valueDecimal;
    QString direction = QStringLiteral("in");
    QString tokenSymbol;
    std::optional<qint64> blockNumber;
    std::optional<qint64> blockTimestamp; // Unix seconds, or milliseconds when above 99999999999

    bool isIncoming() const { return direction == QLatin1String("in"); }
    // Local time of the block; none without a timestamp above 0.
    std::optional<QDateTime> time() const;
    // The decimal amount as sent, without trailing zeros; "0" when empty.
    QString amount() const;
    // The decimal amount as a number, 0 when it is none.
    double amountValue() const;
    // The other side of the transfer, shortened.
    QString counterparty() const { return shortenMiddle(isIncoming() ? from : to); }

    static WalletTransaction read(const JsonReader &json);
    bool operator==(const WalletTransaction &) const = default;
};

using WalletTransactionPage = RecordPage<WalletTransaction>;

// All wallets together. Its total and its change over 24 hours are headline figures: a reply without them
// is of the wrong shape, and so is one whose figures, the stablecoins' included, cannot be real.
struct WalletSummary
{
    double totalUsd = 0;
    double change24hUsd = 0;
    double change24hPercent = 0;
    int assetCount = 0;
    int walletCount = 0;
    int networkCount = 0;
    double stableUsd = 0;
    double stablePercent = 0;

    bool isUp() const { return change24hUsd >= 0; }

    static WalletSummary read(const JsonReader &json);
};

// One holding inside one wallet.
struct AssetBalance
{
    QString symbol;
    QString name;
    bool isNative = false;
    double amount = 0;
    double valueUsd = 0;

    static AssetBalance read(const JsonReader &json);
};

// The balances of one wallet.
struct WalletBalances
{
    QString label;
    QString network;
    double totalUsd = 0;
    QList<AssetBalance> balances;

    QString displayName() const;

    static WalletBalances read(const JsonReader &json);
};

// Every wallet's balances; a reply without the total, or one that cannot be a sum of holdings, is of the
// wrong shape.
struct AllWalletBalances
{
    double totalUsd = 0;
    QList<WalletBalances> wallets;

    static AllWalletBalances read(const JsonReader &json);
};

// One asset summed over all wallets.
struct HeldAsset
{
    QString symbol;
    QString name;
    double amount = 0;
    double priceUsd = 0;
    double change24hPercent = 0;
    double valueUsd = 0;
    double percent = 0; // share of the portfolio
    QStringList networks;
    QString icon;  // an image address
    QString color; // "#rrggbb"

    static HeldAsset read(const JsonReader &json);
};

struct HeldAssets
{
    QList<HeldAsset> assets;

    static HeldAssets read(const JsonReader &json);
};

// One slice of the allocation.
struct AllocationSegment
{
    QString symbol;
    double valueUsd = 0;
    double percent = 0;
    QString icon;
    QString color;

    static AllocationSegment read(const JsonReader &json);
};

// How the on-chain holdings split; a reply whose total is missing or cannot be a sum of holdings is of the
// wrong shape.
struct WalletAllocation
{
    double totalUsd = 0;
    int walletCount = 0;
    QList<AllocationSegment> segments;
    int dustCount = 0;

    bool isEmpty() const { return segments.isEmpty(); }
    bool isOnlyDust() const { return segments.isEmpty() && dustCount > 0; }

    static WalletAllocation read(const JsonReader &json);
};

// A network the service keeps wallets on.
struct NetworkInfo
{
    QString network;
    QString nativeSymbol = QStringLiteral("ETH");
    QString addressType = QStringLiteral("evm");

    static NetworkInfo read(const JsonReader &json);
};

// An asset a deposit wallet can send.
struct SendAsset
{
    QString network;
    QString symbol;
    bool isNative = false;

    static SendAsset read(const JsonReader &json);
};

} // namespace talvix
