#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace talvix::standin {

// What a token is worth and how it looks.
struct DemoToken
{
    QString name;
    double priceUsd = 0;
    double change24hPercent = 0;
    QString color;
};

struct DemoWalletHolding
{
    QString symbol;
    double amount = 0;
};

struct DemoWalletTransfer
{
    QString txHash;
    QString from;
    QString to;
    QString valueDecimal;
    QString direction; // "in" or "out"
    QString tokenSymbol;
    std::optional<qint64> blockNumber;
    std::optional<qint64> blockTimestamp; // seconds
};

// How a send from a deposit wallet shows among the wallet's transactions: at once, with its block's time; at
// once but pending, without a block yet; or only once a sync fetched it from the chain.
enum class SendListing
{
    atOnce,
    pending,
    afterSync,
};

struct DemoWallet
{
    QString id;
    QString network;
    QString address;
    std::optional<QString> label;
    QString origin = QStringLiteral("MANUAL"); // "GENERATED" for a deposit wallet
    QList<DemoWalletHolding> holdings;
    QList<DemoWalletTransfer> transfers; // newest first
    QList<DemoWalletTransfer> unsynced;  // sent, not yet fetched from the chain: listed at the next sync
    int syncs = 0;
};

// The wallets of the demo accounts (see AuthData). "demo" has one watched wallet on each of the four EVM
// networks and on TRON, a few hundred transfers on "Main ETH", and one deposit wallet on ERC20 that can
// withdraw and transfer. Networks, tokens and prices are the same for every account.
struct WalletData
{
    QHash<QString, QList<DemoWallet>> wallets; // by account id; seeded when the routes install
    QHash<QString, DemoToken> tokens;
    int nextId = 1;
    SendListing sendListing = SendListing::atOnce;

    void seed();
    DemoWallet *wallet(const QString &accountId, const QString &walletId);
    // A new wallet of the account; a generated one gets a fresh address valid on its network.
    DemoWallet &add(const QString &accountId, const QString &network, const QString &address,
                    std::optional<QString> label, bool generated);

    double valueOf(const DemoWalletHolding &holding) const;
    double valueOf(const DemoWallet &wallet) const;
    QJsonObject balanceJson(const DemoWalletHolding &holding) const;
    // The value history of the account's wallets (or of one) over a range: a walk that ends at today's
    // value.
    QJsonArray history(const QList<DemoWallet> &wallets, const QString &range) const;

    static QJsonArray networks();
    static QJsonArray sendAssets();
    static QString nativeOf(const QString &network);
    static bool isEvm(const QString &network);
    static QString randomAddress(const QString &network);
    static QString randomHash();
    static QJsonObject transferJson(const DemoWalletTransfer &transfer);
};

} // namespace talvix::standin
