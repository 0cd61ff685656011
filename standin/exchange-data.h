#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace talvix::standin {

struct UserData;

// A spot market quoted in USDT. The price walks a little on every order-book poll, so books, marks and
// balances move while a screen watches them.
struct DemoMarket
{
    QString base;
    double price = 0;
    double change24h = 0; // percent
    int amountPrecision = 6;
    int pricePrecision = 2;
    double anchor = 0; // the price the walk keeps coming back to

    QString symbol() const { return base + QStringLiteral("USDT"); }
};

struct DemoHolding
{
    QString asset;
    double total = 0;
    double locked = 0; // held by open orders

    double free() const { return total - locked; }
};

struct DemoPosition
{
    QString tradeId;
    QString symbol;
    bool isLong = true;
    double size = 0;
    double entryPrice = 0;
    double leverage = 1;
    double tp = 0; // 0: none
    double sl = 0;
    QDateTime openedAt;
};

struct DemoOrder
{
    QString orderId;
    QString symbol;
    QString side; // BUY or SELL
    QString type; // LIMIT
    double price = 0;
    double qty = 0;
    double filledQty = 0;
    QDateTime createdAt;
};

struct DemoTransfer
{
    QString type; // deposit or withdrawal
    QString asset;
    double amount = 0;
    QString network;
    QString address;
    QString txHash;
    QString status; // completed, pending or failed
    QDateTime time;
    int unlisted = 0; // listings that leave it out yet
};

// A past order.
struct DemoTrade
{
    QString orderId;
    QString symbol;
    QString side;
    QString type;
    double price = 0;
    double avgPrice = 0;
    double qty = 0;
    double filledQty = 0;
    QString status; // FILLED, PARTIALLY_FILLED or CANCELED
    double fee = 0;
    QString feeAsset;
    QDateTime time;
    int unlisted = 0; // listings that leave it out yet
};

struct DemoClosedPosition
{
    QString tradeId;
    QString symbol;
    QString side; // LONG or SHORT
    double size = 0;
    double entryPrice = 0;
    double exitPrice = 0;
    double leverage = 1;
    double pnl = 0;
    double fee = 0;
    double funding = 0;
    QDateTime openedAt;
    QDateTime closedAt;
};

// A trade's note and tags in the journal.
struct DemoJournalEntry
{
    QString note;
    QStringList tags;
};

// One exchange API connection of one account, with the account's state on the exchange.
struct DemoConnection
{
    QString id;
    QString accountId;
    QString exchange; // catalog slug
    QString label;
    QString apiKey;
    QDateTime createdAt;
    QList<DemoHolding> holdings;
    QList<DemoPosition> positions;
    QList<DemoOrder> orders;                  // open
    QList<DemoTransfer> transfers;            // newest first
    QList<DemoTrade> trades;                  // newest first
    QList<DemoClosedPosition> history;        // newest first
    QHash<QString, DemoJournalEntry> journal; // by trade id

    DemoHolding &holding(const QString &asset); // added empty when missing
};

struct DemoCatalogEntry
{
    QString slug;
    QString name;
    bool supported = true;
};

struct DemoNetwork
{
    QString network;
    bool memo = false; // the address needs a memo (destination tag)
    double minDeposit = 0;
    double minWithdraw = 0;
    double fee = 0;
    bool depositEnabled = true;
    bool withdrawEnabled = true;
};

struct DemoDepositAsset
{
    QString asset;
    QString name;
    QList<DemoNetwork> networks;

    const DemoNetwork *network(const QString &name) const;
};

struct DemoIdea
{
    QString id;
    QString title;
    QString category;
    QString assetSymbol; // "" for none
    int upvotes = 0;
    int downvotes = 0;
    QDateTime createdAt;
};

struct DemoPnlDay
{
    QDate date; // UTC
    double pnl = 0;
    int trades = 0;
};

// A trader of the leaderboard. The demo account's days come from its futures connection instead.
struct DemoTrader
{
    QString username;
    QString avatar;         // file id of a generated portrait, "" for none
    double capital = 10000; // what pnlPercent is measured against
    int followers = 0;
    int following = 0;
    QList<DemoPnlDay> daily; // oldest first
    QList<DemoIdea> ideas;   // newest first
};

struct DemoAlertPrefs
{
    bool positionOpen = true;
    bool positionClose = true;
    bool pnlMoves = true;
    double pnlStepPct = 5;
    bool autoBreakeven = false;
    double breakevenTriggerPct = 1;
};

// How an exchange lists a withdrawal it made: as it was sent, net of its fee, or under another spelling of
// its network.
enum class WithdrawalListing
{
    asSent,
    netOfFee,
    networkSpeltOtherwise,
};

// The exchange part of the service. The demo account "demo" has two connections: "Main spot" on
// Kestrel (holdings, a few hundred open orders, transfers and past orders) and "Futures desk" on Orbix
// (open futures positions, a year of position history with journal notes, and its PnL calendar). A dozen
// traders fill the leaderboard.
struct ExchangeData
{
    QList<DemoCatalogEntry> catalog;
    QList<DemoMarket> markets;
    QList<DemoDepositAsset> depositAssets;
    QList<DemoConnection> connections;
    QList<DemoTrader> traders;
    QHash<QString, DemoAlertPrefs> alertPrefs; // by account id; defaults until saved
    QRandomGenerator random{20240501};
    int nextId = 1;
    // Orders are kept at the places their market keeps (as an exchange rounds what it is sent).
    bool roundsOrders = false;
    WithdrawalListing withdrawalListing = WithdrawalListing::asSent;
    // How many listings of the transfers or of the past orders leave out a withdrawal or a filled order made
    // since (an exchange that lists them a while after).
    int listsLate = 0;

    // Fills the demo state, relative to the present moment, and makes the traders followable.
    void seed(UserData &user);
    // The futures connection's history made anew: `closed` closed positions of the last year, each with its
    // opening and its closing order in the order history, and journal notes on some.
    void setFuturesHistory(int closed);

    // A newly registered connection: a small funded account.
    DemoConnection &addConnection(const QString &accountId, const QString &exchange, const QString &label,
                                  const QString &apiKey);
    // One step of the market's walk.
    void move(DemoMarket &market);

    DemoConnection *connection(const QString &accountId, const QString &id);
    DemoMarket *market(const QString &symbol);
    const DemoCatalogEntry *catalogEntry(const QString &slug) const;
    const DemoDepositAsset *depositAsset(const QString &asset) const;
    // USDT and USDC count as one dollar; an asset without a market as nothing.
    double priceUsd(const QString &asset) const;
    double uniform(double from, double to);
    static double rounded(double value, int decimals);
    QString newId(const QString &prefix);
    // The deposit address of one connection on one network, the same on every call.
    static QString depositAddress(const DemoConnection &connection, const QString &asset,
                                  const DemoNetwork &network);
    // The realized profit of a connection's closed positions, per UTC day.
    static QList<DemoPnlDay> pnlDays(const DemoConnection &connection);
};

} // namespace talvix::standin
