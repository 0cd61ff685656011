#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange.service.h"
#include "state/load.h"
#include "state/submit.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace talvix {

// What one side's order card works out from the desk at each redraw (the fallbacks without a market: quote
// "USDT", base "", 6 amount places).
struct OrderFigures
{
    bool isBuy = true;
    bool limit = true;
    QString quote;
    QString base;
    int amountPrecision = 6;
    double ref = 0;          // the book's price for the card's side; 0 without a book
    double mid = 0;          // halfway between the book's two prices when it has both, else ref
    bool bookRecent = false; // the book is the one the last poll brought, or the one before (bookIsRecent)
    double price = 0;        // the limit price as typed, else ref
    double amount = 0;       // the amount as typed; 0 when it is no number
    // The free balance the order spends (quote for Buy, base for Sell); none while the balances are not
    // known, which is never a balance of 0.
    std::optional<double> avail;
    double used = 0; // the part of avail the amount spends
    double pct = 0;  // used as a share of avail, 0..100

    // The amount text that spends `spend` of the balance (the slider, the chips).
    QString amountFor(double spend) const;
    // The amber notice of a limit price 2 % or more off the market; none otherwise, and none while the
    // market is known only from a book that is not recent.
    std::optional<QString> offMarketNotice() const;
};

// One side's order as the user typed it, and how its last send went.
struct OrderEntry
{
    QString price;
    QString amount;
    std::optional<QString> error; // why the last order failed or was not sent
};

// Spot trading on one exchange connection, without its views: the connection's markets and the chosen one
// (BTCUSDT, else the first), its book and open orders polled every 4 s and 3 s, the trade history of all
// markets or the chosen one, the Buy and Sell orders as typed, placed one at a time, and cancels, each
// through the connection's Submit (an order whose reply was lost is looked for among the open orders and the
// trade history; one whose outcome is unknown outlives the desk). A reply never lands on a market it was not
// asked for, and why the markets, or the chosen market's book or orders, did not come stays until they do;
// markets that did not come are asked again at each book poll. A chosen market that a fresh list no longer
// lists gives way to the first listed one; a book refused as unknown asks for the list, and when that does
// not come either the market and what was typed stay, with why. Balances come from the account it trades
// on, which it reloads after an order is placed or cancelled.
class TradeDesk : public QObject
{
    Q_OBJECT
public:
    // The rhythms of the two polls: 4 s and 3 s (tests shorten them).
    static std::chrono::milliseconds bookInterval;
    static std::chrono::milliseconds ordersInterval;

    // Trades on `account`'s connection with its balances as last loaded. Loads at once; the polls run while
    // `parent` is shown when it is a view.
    explicit TradeDesk(ExchangeAccount &account, QObject *parent = nullptr);

    const ExchangeConnection &connection() const { return _connection; }

    // None while the markets load, or when they did not come.
    const std::optional<QList<Market>> &markets() const { return _markets; }
    // Why the markets did not come; none once they came.
    const std::optional<QString> &marketsError() const { return _marketsError; }
    QCoro::Task<> loadMarkets();
    const std::optional<Market> &market() const { return _market; }
    void selectMarket(const Market &market);
    // The market's price places; 2 without a market.
    int pricePrecision() const;

    const std::optional<OrderBook> &book() const { return _book; }
    // Why the chosen market's book did not come; none once one came.
    const std::optional<QString> &bookError() const { return _bookError; }
    // Whether the book held is the one the last poll brought: false once a poll after it failed.
    bool bookIsCurrent() const { return _book && _bookCurrent; }
    // Whether the book held still stands for the market: current, or before a single failed poll.
    bool bookIsRecent() const { return _book && _bookMisses <= 1; }
    // When the book held came; none without one.
    const std::optional<QDateTime> &bookTime() const { return _bookTime; }
    QCoro::Task<> loadBook();

    bool isLimit() const { return _isLimit; }
    // Limit (true) or market orders.
    void setLimit(bool limit);
    // A tap on a level of the book: a limit order at that price, on the Buy side for a bid.
    void pickLevel(bool bid, double price);
    const OrderEntry &entry(bool isBuy) const { return _entries.at(isBuy ? 0 : 1); }
    void setPrice(bool isBuy, const QString &text);
    void setAmount(bool isBuy, const QString &text);
    OrderFigures figures(bool isBuy) const;
    // An order is on its way, being looked for after its reply was lost, or its outcome unsettled: no other
    // goes out.
    bool isPlacing() const { return _placing->state() != Submit::State::idle; }
    // This side's order is on its way or being looked for.
    bool isSending(bool isBuy) const { return _placing->isBusy() && _placingBuy == isBuy; }
    // The reply of this side's order was lost and whether it was placed cannot be told yet: placing again
    // looks for it again (the button's "Retry").
    bool isUnsettled(bool isBuy) const { return _placing->isUnsettled() && _placingBuy == isBuy; }
    // The reply of an order of either side was lost and whether it was placed cannot be told yet.
    bool hasUnknownOrder() const { return _placing->isUnsettled(); }
    QCoro::Task<> place(bool isBuy);

    // None until the first reply.
    const std::optional<ExchangeOrders> &orders() const { return _orders; }
    // Why the chosen market's open orders did not come; none once they came.
    const std::optional<QString> &ordersError() const { return _ordersError; }
    // True once the service answered with the market's open orders.
    QCoro::Task<bool> loadOrders();
    // One cancel at a time, however often a cell is clicked or activated (a row that moves up under the
    // clicks of one burst is not cancelled with it).
    QCoro::Task<> cancel(ExchangeOrder order);
    // Why the last cancel is not known to be done: it did not go through, or it is not known yet; none
    // otherwise. It stays until the user acts.
    const std::optional<QString> &cancelNote() const { return _cancelNote; }
    bool isCancelUnsettled() const { return _canceling->isUnsettled(); }
    // The note's action: the last cancel sent again, or, while its outcome is unknown, looked for again.
    QCoro::Task<> retryCancel();
    // Who asks before an order or a cancel is sent anew while one's outcome is unknown (a view's dialog).
    void setAsker(QObject *owner, Submit::Asker asker);

    // None while it loads.
    const std::optional<QList<TradeHistoryEntry>> &history() const { return _history; }
    // The text that fails a history that never loaded; none otherwise.
    const std::optional<QString> &historyError() const { return _historyError; }
    // The chosen market's trades only: asked for, or all the exchange lists.
    bool historyPerMarket() const;
    void setHistoryScope(bool all);
    QCoro::Task<> loadHistory();

signals:
    void marketChanged();
    // The chosen market went from the service, and another (or none) took its place: what to tell the user.
    void marketDropped(const QString &notice);
    void bookChanged();
    // The order type, a side's order on its way or its error, the balances.
    void cardsChanged();
    // What was typed on one side, through setPrice or setAmount.
    void entryChanged(bool isBuy);
    void ordersChanged();
    void historyChanged();
    // What came of an order placed or cancelled, to show for a moment.
    void reported(const QString &text, bool failed);

private:
    // The chosen market's symbol; none without a market.
    QString _marketSymbol() const { return _market ? _market->symbol : QString(); }
    // The market the trade history is asked for; none for all of them.
    QString _historySymbol() const { return historyPerMarket() ? _marketSymbol() : QString(); }
    void _takeMarkets(const QList<Market> &markets);
    void _takeBook(const OrderBook &book);
    void _bookFailed(const ApiFailure &failure);
    bool _listed(const QString &symbol) const;
    std::optional<Market> _firstListed(const std::function<bool(const Market &)> &wanted) const;
    // The chosen market is gone from the service: the first listed other one takes its place.
    void _dropMarket(const QString &symbol);
    OrderEntry &_entry(bool isBuy) { return _entries[isBuy ? 0 : 1]; }
    void _placed(bool isBuy, const QString &symbol, const Settled<Accepted> &settled);
    void _canceled(const Settled<Accepted> &settled);
    void _afterOrdersMoved();
    // Hears of the connection's order or cancel whose outcome a desk gone before could not tell.
    void _resumeSends();
    // The balances an order placed or cancelled moved.
    void _reloadBalances();

    QPointer<ExchangeAccount> _account;
    ExchangeConnection _connection;
    ExchangeService _service;

    std::optional<QList<Market>> _markets;
    std::optional<QString> _marketsError;
    QSet<QString> _unknown; // markets whose book the service refused as unknown: never chosen for the user
    std::optional<Market> _market;
    std::optional<OrderBook> _book;
    std::optional<QString> _bookError;
    std::optional<QDateTime> _bookTime;
    bool _bookCurrent = false;
    int _bookMisses = 0; // polls failed since the book held came
    bool _isLimit = true;
    std::array<OrderEntry, 2> _entries; // Buy, Sell
    std::optional<ExchangeOrders> _orders;
    std::optional<QString> _ordersError;
    std::optional<QList<TradeHistoryEntry>> _history;
    std::optional<QString> _historyError;
    bool _historyAll = true;

    // Each load applies only while it is the newest of its kind: a change of market or history scope starts
    // or drops the loads it concerns, so no reply lands on a market it was not asked for. None starts again
    // by itself after a stalled renewal: the polls load the markets, the book and the orders again.
    Load<QList<Market>> _marketsLoad{[this] { return _service.markets(_connection.id); },
                                     [this](const QList<Market> &markets) { _takeMarkets(markets); }};
    Load<OrderBook> _bookLoad{[this] { return _service.orderbook(_connection.id, _marketSymbol()); },
                              [this](const OrderBook &book) { _takeBook(book); }};
    Load<ExchangeOrders> _ordersLoad{[this] { return _service.orders(_connection.id, _marketSymbol()); },
                                     [this](const ExchangeOrders &orders) {
                                         _orders = orders;
                                         _ordersError.reset();
                                         emit ordersChanged();
                                     }};
    Load<QList<TradeHistoryEntry>> _historyLoad{
        [this] { return _service.orderHistory(_connection.id, _historySymbol()); },
        [this](const QList<TradeHistoryEntry> &history) {
            _history = history;
            _historyError.reset();
            emit historyChanged();
        }};

    Submit *_placing; // one order at a time, of either side; the connection's
    bool _placingBuy = true;
    Submit *_canceling; // the connection's
    std::optional<ExchangeOrder> _cancelTarget;
    std::optional<QString> _cancelNote;
};

} // namespace talvix
