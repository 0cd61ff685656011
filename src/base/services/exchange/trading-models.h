#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/compact-text.h"
#include "core/pnl-day.h"
#include "core/sent-time.h"

#include <optional>

namespace talvix {

class JsonReader;

// Trading, history, ranking and preference records of the exchange client. Every record is a value made
// by its reader; a member of the wrong type throws JsonTypeError.

// The side and the type of an order placed; wireText gives each as the service spells it.
enum class OrderSide
{
    buy,
    sell,
};
enum class OrderType
{
    limit,
    market,
};
// "BUY" or "SELL".
QString wireText(OrderSide side);
// "LIMIT" or "MARKET".
QString wireText(OrderType type);

// One spot market a connection can trade.
struct Market
{
    QString symbol; // base and quote run together
    QString baseAsset;
    QString quoteAsset;
    double price = 0;
    double change24h = 0; // percent
    qint64 amountPrecision = 6;
    qint64 pricePrecision = 2;

    static Market read(const JsonReader &json);
};

// One price level of an order book.
struct DepthLevel
{
    double price = 0;
    double quantity = 0;
    double total = 0;

    static DepthLevel read(const JsonReader &json);
};

// The top and the depth of one market's book.
struct OrderBook
{
    QString symbol; // the market the book belongs to
    double buyPrice = 0;
    double sellPrice = 0;
    QList<DepthLevel> asks;
    QList<DepthLevel> bids;

    static OrderBook read(const JsonReader &json);
};

// One past order of an account. A heavy trader's order history holds hundreds of thousands of them, hence
// the compact fields, each read as the QString or optional QDateTime it stands for.
struct TradeHistoryEntry
{
    PooledText symbol;
    PooledText side; // upper case
    PooledText type; // upper case
    double price = 0;
    double avgPrice = 0;
    double qty = 0;
    double filledQty = 0;
    PooledText status;
    double fee = 0;
    PooledText feeAsset;
    SentTime time;       // as sent
    CompactText orderId; // the order it was; empty when the service sent none

    bool isBuy() const;

    static TradeHistoryEntry read(const JsonReader &json);
    bool operator==(const TradeHistoryEntry &) const = default;
};
static_assert(sizeof(TradeHistoryEntry) <= 96);

// One position of an account, open or closed. A long history holds a hundred thousand of them, hence the
// compact fields, each read as the QString or optional QDateTime it stands for.
struct PositionHistoryEntry
{
    CompactText id; // the key of its journal note; empty when the service sent none
    PooledText symbol;
    PooledText side; // as sent
    double size = 0;
    double entryPrice = 0;
    double markPrice = 0;
    double leverage = 0;
    double pnl = 0;
    double fee = 0;
    double funding = 0;
    PooledText status = QStringLiteral("closed");
    SentTime openedAt; // as sent
    SentTime closedAt; // as sent

    bool isOpen() const;

    static PositionHistoryEntry read(const JsonReader &json);
    bool operator==(const PositionHistoryEntry &) const = default;
};
static_assert(sizeof(PositionHistoryEntry) <= 112);

// One ranked trader.
struct LeaderboardEntry
{
    qint64 rank = 0;
    QString username = QStringLiteral("anonymous");
    QString avatar; // file id, "" for none
    double pnl = 0;
    double pnlPercent = 0;
    qint64 profitDays = 0;
    qint64 lossDays = 0;
    qint64 tradedDays = 0;

    static LeaderboardEntry read(const JsonReader &json);
};

// One idea of a trader, as the profile lists it.
struct TraderIdea
{
    QString title;
    QString category;
    std::optional<QString> assetSymbol;
    qint64 upvotes = 0;
    qint64 downvotes = 0;

    static TraderIdea read(const JsonReader &json);
};

// The public profile of one trader. The trader page copies it with another follow state.
struct TraderProfile
{
    QString username = QStringLiteral("anonymous");
    QString avatar; // file id, "" for none
    qint64 rank = 0;
    double pnl = 0;
    double pnlPercent = 0;
    qint64 profitDays = 0;
    qint64 lossDays = 0;
    qint64 tradedDays = 0;
    QList<PnlDay> daily;
    qint64 followersCount = 0;
    qint64 followingCount = 0;
    bool isFollowing = false;
    bool isSelf = false;
    QList<TraderIdea> recentIdeas;

    static TraderProfile read(const JsonReader &json);
};

// The user's position alerts and automatic break-even rule, which the web service runs on the user's
// open positions, also while the app is closed. One set for the whole account; a change is a copy with
// some members replaced.
struct AlertPrefs
{
    bool positionOpen = true;
    bool positionClose = true;
    bool pnlMoves = true;
    double pnlStepPct = 5; // percent on margin
    bool autoBreakeven = false;
    double breakevenTriggerPct = 1; // profit in percent

    QJsonObject toJson() const;

    static AlertPrefs read(const JsonReader &json);
};

} // namespace talvix
