#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange.service.h"
#include "services/shell/export.service.h"

#include <chrono>
#include <functional>
#include <optional>

class QLineEdit;

namespace talvix {

class MarketHeader;
class OpenOrdersCard;
class OrderBookCard;
class OrderCard;
class Poller;
class SubmitGate;
class TradeHistoryCard;

// What an order card works out from the panel's state at each redraw (the fallbacks without a market:
// quote "USDT", base "").
struct OrderFigures
{
    QString quote;
    QString base;
    double ref = 0;    // the book's price for the card's side; 0 without a book
    double price = 0;  // the limit price as typed, else ref
    double amount = 0; // the amount as typed; 0 when it is no number
    double avail = 0;  // the free balance the order spends: quote for Buy, base for Sell
    double used = 0;   // the part of avail the amount spends
    double pct = 0;    // used as a share of avail, 0..100
};

// Spot trading on one exchange connection: the market header with the picker and the book's prices, the Buy
// and Sell cards, the live order book, the open orders and the trade history, one column. Loads the
// connection's markets once and picks BTCUSDT (else the first); polls the selected market's book every 4 s
// and its open orders every 3 s while it is shown, and shows why they did not come for a market that never
// had them. A reply never lands on a market it was not asked for.
// Balances come from the exchange overview, which `onChanged` reloads after an order is placed or
// cancelled.
class TradePanel : public QWidget
{
    Q_OBJECT
public:
    // The rhythms of the two polls: 4 s and 3 s (tests shorten them).
    static std::chrono::milliseconds bookInterval;
    static std::chrono::milliseconds ordersInterval;

    TradePanel(ExchangeConnection connection, QList<ExchangeHolding> holdings,
               std::function<void()> onChanged, QWidget *parent = nullptr);
    ~TradePanel() override;

    // The balances as the overview last loaded them.
    void setHoldings(QList<ExchangeHolding> holdings);

    const ExchangeConnection &connection() const { return _connection; }
    const QList<ExchangeHolding> &holdings() const { return _holdings; }
    // None while the markets load.
    const std::optional<QList<Market>> &markets() const { return _markets; }
    const std::optional<Market> &market() const { return _market; }
    const std::optional<OrderBook> &book() const { return _book; }
    // Why the selected market's book did not come; none once one came.
    const std::optional<QString> &bookError() const { return _bookError; }
    bool isLimit() const { return _isLimit; }
    // "BUY" or "SELL" while that side's order is on its way.
    const std::optional<QString> &placing() const { return _placing; }
    // An order is on its way, or the open orders load again after one that got no reply.
    bool isPlacing() const;
    const std::optional<QString> &error(bool isBuy) const { return isBuy ? _buyError : _sellError; }
    QLineEdit *priceField(bool isBuy) const { return isBuy ? _buyPrice : _sellPrice; }
    QLineEdit *amountField(bool isBuy) const { return isBuy ? _buyAmount : _sellAmount; }
    // None until the first reply.
    const std::optional<ExchangeOrders> &orders() const { return _orders; }
    // Why the selected market's open orders did not come; none once they came.
    const std::optional<QString> &ordersError() const { return _ordersError; }
    // None while it loads.
    const std::optional<QList<TradeHistoryEntry>> &history() const { return _history; }
    bool historyAll() const { return _historyAll; }
    // The text that fails a history that never loaded; none otherwise.
    const std::optional<QString> &historyError() const { return _historyError; }

    // Limit (true) or market orders; the cards follow at once.
    void setLimit(bool limit);
    // A tap on a level of the book: a limit order at that price, on the Buy card for a bid.
    void pickLevel(bool bid, double price);

    QCoro::Task<> _loadMarkets();
    void _selectMarket(const Market &market);
    QCoro::Task<> _loadBook();
    QCoro::Task<> _openMarketPicker();
    QCoro::Task<> _openRiskCalculator();
    double _free(const QString &asset) const;

    OrderFigures _figures(bool isBuy) const;
    // The amount text that spends `spend` of the card's balance (the slider, the chips).
    QString _amountFor(bool isBuy, double spend) const;
    // The amber notice of a limit price 2 % or more off the market; none otherwise.
    std::optional<QString> _offMarketNotice(bool isBuy) const;
    QCoro::Task<> _place(bool isBuy);

    // True once the service answered with the market's open orders.
    QCoro::Task<bool> _loadOrders();
    QCoro::Task<> _cancel(ExchangeOrder order);
    QCoro::Task<> _loadHistory();
    void _setHistoryScope(bool all);
    bool _historyPerMarket() const;
    QCoro::Task<ExportResult> _exportHistory() const;

    // The market's amount precision (6 without a market), without trailing zeros.
    QString _trim(double value) const;
    int _pricePrecision() const;
    QString _quote() const;
    QString _base() const;

signals:
    void marketChanged();
    void bookChanged();
    // The order type, a side's order on its way, an error or the balances.
    void cardsChanged();
    void ordersChanged();
    void historyChanged();

private:
    void _writePrices(double price);
    void _start();

    ExchangeConnection _connection;
    QList<ExchangeHolding> _holdings;
    std::function<void()> _onChanged;
    ExchangeService _service;

    std::optional<QList<Market>> _markets;
    std::optional<Market> _market;
    std::optional<OrderBook> _book;
    std::optional<QString> _bookError;
    bool _isLimit = true;
    std::optional<QString> _placing;
    std::optional<QString> _buyError;
    std::optional<QString> _sellError;
    std::optional<ExchangeOrders> _orders;
    std::optional<QString> _ordersError;
    std::optional<QList<TradeHistoryEntry>> _history;
    std::optional<QString> _historyError;
    bool _historyAll = true;

    QLineEdit *_buyPrice;
    QLineEdit *_buyAmount;
    QLineEdit *_sellPrice;
    QLineEdit *_sellAmount;
    MarketHeader *_header;
    OrderCard *_buyCard;
    OrderCard *_sellCard;
    OrderBookCard *_bookCard;
    OpenOrdersCard *_ordersCard;
    TradeHistoryCard *_historyCard;
    Poller *_bookPoller;
    Poller *_ordersPoller;
    SubmitGate *_gate; // one order at a time; after one without a reply, the open orders load first
};

} // namespace talvix
