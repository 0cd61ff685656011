#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvix {

class JsonReader;

// Every record here is a value made by its reader; a member of the wrong type throws JsonTypeError, and so
// does a headline figure that is missing (a total, a P&L, the list the open positions or orders are counted
// in). Records compare equal member by member, so that a reload that brings the same tells views nothing.

// One exchange API connection that the user registered with the web service.
struct ExchangeConnection
{
    QString id;       // "null" when the service sent none
    QString exchange; // the catalog slug
    QString exchangeName;
    QString label;
    QString apiKeyHint;

    // The exchange lists past orders of one market at a time only.
    bool tradeHistoryPerMarket() const;

    static ExchangeConnection read(const JsonReader &json);
};

// One exchange of the catalog the web service can connect; entries the service marks unsupported stay.
struct ExchangeInfo
{
    QString slug;
    QString name;

    static ExchangeInfo read(const JsonReader &json);
};

// One asset held in an exchange account.
struct ExchangeHolding
{
    QString asset;
    double free = 0;
    double locked = 0;
    double total = 0;
    double priceUsd = 0;
    double valueUsd = 0;
    QString iconUrl;

    static ExchangeHolding read(const JsonReader &json);
    bool operator==(const ExchangeHolding &) const = default;
};

// The balances of one exchange account; the empty value stands for an account without holdings.
struct ExchangeBalances
{
    double totalValueUsd = 0;
    QList<ExchangeHolding> balances;
    std::optional<QDateTime> fetchedAt; // local time

    static ExchangeBalances read(const JsonReader &json);
    bool operator==(const ExchangeBalances &) const = default;
};

// One open position.
struct ExchangePosition
{
    QString id; // what setPositionTpSl sends as the position
    QString symbol;
    QString side; // lower case
    double size = 0;
    double entryPrice = 0;
    double markPrice = 0;
    double unrealizedPnl = 0;
    double leverage = 0;
    double tp = 0; // 0 when none is set
    double sl = 0;

    bool isLong() const;

    static ExchangePosition read(const JsonReader &json);
    bool operator==(const ExchangePosition &) const = default;
};

struct ExchangePositions
{
    double totalUnrealizedPnl = 0;
    QList<ExchangePosition> positions;
    std::optional<QDateTime> fetchedAt; // local time

    static ExchangePositions read(const JsonReader &json);
    bool operator==(const ExchangePositions &) const = default;
};

// One open order.
struct ExchangeOrder
{
    QString orderId;
    QString symbol;
    QString side; // lower case
    QString type; // as sent
    double price = 0;
    double qty = 0;
    QString status;

    bool isBuy() const;

    static ExchangeOrder read(const JsonReader &json);
    bool operator==(const ExchangeOrder &) const = default;
};

struct ExchangeOrders
{
    QList<ExchangeOrder> orders;
    std::optional<QDateTime> fetchedAt; // local time

    static ExchangeOrders read(const JsonReader &json);
    bool operator==(const ExchangeOrders &) const = default;
};

// One deposit into or withdrawal out of an exchange account.
struct TransferEntry
{
    QString type = QStringLiteral("deposit"); // as sent
    QString asset;
    double amount = 0;
    QString network;
    QString address;
    QString txHash;
    QString status;
    std::optional<QDateTime> time; // as sent: UTC with a zone designator, local without
    QString iconUrl;

    // Only the exact lower-case word counts.
    bool isDeposit() const;

    static TransferEntry read(const JsonReader &json);
    bool operator==(const TransferEntry &) const = default;
};

// One asset the exchange takes deposits of.
struct DepositAsset
{
    QString asset;
    QString name;
    QString iconUrl;

    static DepositAsset read(const JsonReader &json);
};

// One network on which an asset can be deposited or withdrawn.
struct DepositNetwork
{
    QString network; // sent back by exchangeWithdraw
    QString address;
    QString memo; // "" when the address needs none
    double minDeposit = 0;
    bool depositEnabled = false;
    double minWithdraw = 0;
    double fee = 0; // of a withdrawal
    bool withdrawEnabled = false;

    static DepositNetwork read(const JsonReader &json);
};

// The deposit networks of one asset.
struct DepositAddressInfo
{
    QString asset;
    QList<DepositNetwork> networks;

    static DepositAddressInfo read(const JsonReader &json);
};

} // namespace talvix
