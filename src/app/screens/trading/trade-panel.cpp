#include "trade-panel.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/trading/market-picker-dialog.h"
#include "screens/trading/order-book-card.h"
#include "screens/trading/order-card.h"
#include "screens/trading/risk-calculator-dialog.h"
#include "screens/trading/trade-orders.h"
#include "services/shared-texts.h"
#include "state/poller.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/bordered-box.h"
#include "widgets/card.h"
#include "widgets/choice-chip.h"
#include "widgets/icon.h"
#include "widgets/progress-ring.h"
#include "widgets/split-row.h"
#include "widgets/submit-gate.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

using namespace std::chrono_literals;

namespace {
constexpr int kGap = 16;
constexpr int kHeaderRowFrom = 520;
constexpr int kCardsSideBySideFrom = 720;
const QString kUsdt = QStringLiteral("USDT");

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', qBound(0, decimals, 20));
}

// A number field's text as a number; none for an empty text, "." or "1.2.3".
std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The market picker's button: the selected symbol (or "Select market") and a down arrow; a spinner while the
// markets load.
class MarketButton : public QAbstractButton
{
public:
    MarketButton()
    {
        setObjectName(QStringLiteral("marketPicker"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(40);
        setAttribute(Qt::WA_Hover);
        _spinner = new ProgressRing(16, 2, this);
        _spinner->move(14, 12);
    }

    void showMarket(const std::optional<QList<Market>> &markets, const std::optional<Market> &market)
    {
        const bool loading = !markets;
        const QString symbol = market ? market->symbol : QString();
        if (_shown && loading == _loading && symbol == _symbol)
            return; // every book poll refreshes the header: the button stays as it is
        _shown = true;
        _loading = loading;
        _spinner->setVisible(_loading);
        setEnabled(!_loading);
        _symbol = symbol;
        setAccessibleName(_loading            ? QStringLiteral("Markets loading")
                          : _symbol.isEmpty() ? QStringLiteral("Select market")
                                              : QStringLiteral("Market ") + _symbol);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QString text = _symbol.isEmpty() ? QStringLiteral("Select market") : _symbol;
        return {qMax(150, int(QFontMetricsF(TextView::font(15, QFont::Bold)).horizontalAdvance(text)) + 56),
                40};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        const bool lit = (underMouse() || hasFocus()) && isEnabled();
        paintBorderedBox(p, rect(), colors.text(lit ? 0.07 : 0.04),
                         hasFocus() ? AppColors::accent() : colors.text(0.1), 10);
        if (_loading)
            return;
        const QRectF box = QRectF(rect()).adjusted(14, 0, -36, 0);
        p.setFont(_symbol.isEmpty() ? TextView::font(14) : TextView::font(15, QFont::Bold));
        p.setPen(_symbol.isEmpty() ? colors.text(0.45) : colors.text());
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(_symbol.isEmpty() ? QStringLiteral("Select market") : _symbol,
                                              Qt::ElideRight, int(box.width())));
        Icon::paint(p, QRectF(width() - 32, height() / 2.0 - 10, 20, 20),
                    QStringLiteral("keyboard_arrow_down"), colors.text(0.6));
    }

private:
    ProgressRing *_spinner;
    bool _shown = false;
    bool _loading = true;
    QString _symbol;
};

// "BUY" or "SELL" over the book's price for that side.
class PriceTag : public QWidget
{
public:
    PriceTag(const QString &caption, const QColor &colour, const QString &objectName)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(new TextView(caption, TextView::font(10, QFont::DemiBold),
                                       [](const AppColors &c) { return c.text(0.45); }));
        _price = new TextView(QStringLiteral("—"), TextView::font(15, QFont::Bold),
                              [colour](const AppColors &) { return colour; });
        _price->setObjectName(objectName);
        _price->setAccessibleDescription(caption);
        column->addWidget(_price);
    }

    void setPrice(const QString &text) { _price->setText(text); }

private:
    TextView *_price;
};
} // namespace

// The card over the panel: the market picker, the book's two prices and the order type. One row from
// 520 px on, three lines below.
class MarketHeader : public Card
{
public:
    explicit MarketHeader(TradePanel *panel) : _panel(panel)
    {
        setObjectName(QStringLiteral("marketHeader"));
        _picker = new MarketButton;
        connect(_picker, &QAbstractButton::clicked, this, [this] { detach(_panel->_openMarketPicker()); });
        _tags = new QWidget;
        auto *tags = new QHBoxLayout(_tags);
        tags->setContentsMargins(0, 0, 0, 0);
        tags->setSpacing(24);
        _buy = new PriceTag(QStringLiteral("BUY"), AppColors::gain(), QStringLiteral("buyPriceTag"));
        _sell = new PriceTag(QStringLiteral("SELL"), AppColors::loss(), QStringLiteral("sellPriceTag"));
        tags->addWidget(_buy);
        tags->addWidget(_sell);
        tags->addStretch(1);
        _chips = new QWidget;
        auto *chips = new QHBoxLayout(_chips);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(8);
        _limit = new ChoiceChip(QStringLiteral("Limit"));
        _limit->setObjectName(QStringLiteral("limitChip"));
        _market = new ChoiceChip(QStringLiteral("Market"));
        _market->setObjectName(QStringLiteral("marketChip"));
        for (ChoiceChip *chip : {_limit, _market}) {
            chip->setCheckable(true);
            chip->setFixedHeight(34);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        connect(_limit, &QAbstractButton::clicked, this, [this] { _panel->setLimit(true); });
        connect(_market, &QAbstractButton::clicked, this, [this] { _panel->setLimit(false); });
        _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _layout->setContentsMargins(16, 14, 16, 14);
        arrange(true);
        refresh();
    }

    void refresh()
    {
        _picker->showMarket(_panel->markets(), _panel->market());
        const std::optional<OrderBook> &book = _panel->book();
        const auto price = [this](double value) {
            return value > 0 ? fixed(value, _panel->_pricePrecision()) : QStringLiteral("—");
        };
        _buy->setPrice(price(book ? book->buyPrice : 0));
        _sell->setPrice(price(book ? book->sellPrice : 0));
        _limit->setChecked(_panel->isLimit());
        _market->setChecked(!_panel->isLimit());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        Card::resizeEvent(event);
        arrange(width() >= kHeaderRowFrom);
    }

private:
    void arrange(bool row)
    {
        if (_arranged && row == _row)
            return;
        _arranged = true;
        _row = row;
        while (_layout->count() > 0)
            delete _layout->takeAt(0);
        _layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        _layout->setSpacing(row ? 24 : 12);
        if (row) {
            _picker->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            _tags->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            _chips->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            _layout->addWidget(_picker, 0, Qt::AlignVCenter);
            _layout->addWidget(_tags, 0, Qt::AlignVCenter);
            _layout->addStretch(1);
            _layout->addWidget(_chips, 0, Qt::AlignVCenter);
        } else {
            _picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            _layout->addWidget(_picker);
            _layout->addWidget(_tags);
            _layout->addWidget(_chips);
        }
    }

    TradePanel *_panel;
    QBoxLayout *_layout;
    MarketButton *_picker;
    QWidget *_tags;
    PriceTag *_buy;
    PriceTag *_sell;
    QWidget *_chips;
    ChoiceChip *_limit;
    ChoiceChip *_market;
    bool _row = true;
    bool _arranged = false;
};

std::chrono::milliseconds TradePanel::bookInterval = 4s;
std::chrono::milliseconds TradePanel::ordersInterval = 3s;

TradePanel::TradePanel(ExchangeConnection connection, QList<ExchangeHolding> holdings,
                       std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), _connection(std::move(connection)), _holdings(std::move(holdings)),
      _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("tradePanel"));
    _gate = new SubmitGate([this] { return _loadOrders(); }, this);
    connect(_gate, &SubmitGate::busyChanged, this, [this](bool busy) {
        if (!busy)
            _placing.reset();
        emit cardsChanged();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);

    _header = new MarketHeader(this);
    column->addWidget(_header);
    _buyCard = new OrderCard(this, true);
    _sellCard = new OrderCard(this, false);
    _buyPrice = _buyCard->priceEdit();
    _buyAmount = _buyCard->amountEdit();
    _sellPrice = _sellCard->priceEdit();
    _sellAmount = _sellCard->amountEdit();
    auto *cards = new SplitRow(_buyCard, _sellCard, kCardsSideBySideFrom, kGap);
    cards->setAlignments(Qt::AlignTop, Qt::AlignTop);
    column->addWidget(cards);
    _bookCard = new OrderBookCard(this);
    column->addWidget(_bookCard);
    _ordersCard = new OpenOrdersCard(this);
    column->addWidget(_ordersCard);
    _historyCard = new TradeHistoryCard(this);
    column->addWidget(_historyCard);

    connect(this, &TradePanel::marketChanged, _header, &MarketHeader::refresh);
    connect(this, &TradePanel::bookChanged, _header, &MarketHeader::refresh);
    connect(this, &TradePanel::cardsChanged, _header, &MarketHeader::refresh);
    connect(this, &TradePanel::marketChanged, _bookCard, &OrderBookCard::refresh);
    connect(this, &TradePanel::bookChanged, _bookCard, &OrderBookCard::refresh);
    for (OrderCard *card : {_buyCard, _sellCard}) {
        for (const auto signal :
             {&TradePanel::marketChanged, &TradePanel::bookChanged, &TradePanel::cardsChanged})
            connect(this, signal, card, &OrderCard::refresh);
        card->refresh(); // once both cards' fields are known to the panel
    }

    // The polls follow the panel: they stop while it is not shown (another tab, a hidden window).
    _bookPoller = new Poller(
        bookInterval, [this] { return _loadBook(); }, this);
    _ordersPoller = new Poller(
        ordersInterval, [this]() -> QCoro::Task<> { co_await _loadOrders(); }, this);
    _start();
}

TradePanel::~TradePanel() = default;

bool TradePanel::isPlacing() const
{
    return _gate->isBusy();
}

void TradePanel::_start()
{
    detach(_loadMarkets());
    detach(_loadOrders());
    detach(_loadHistory());
    _bookPoller->start();
    _ordersPoller->start();
}

void TradePanel::setHoldings(QList<ExchangeHolding> holdings)
{
    _holdings = std::move(holdings);
    emit cardsChanged();
}

void TradePanel::setLimit(bool limit)
{
    _isLimit = limit;
    emit cardsChanged();
}

void TradePanel::pickLevel(bool bid, double price)
{
    _isLimit = true;
    priceField(bid)->setText(fixed(price, _pricePrecision()));
    emit cardsChanged();
}

QString TradePanel::_quote() const
{
    return _market ? _market->quoteAsset : kUsdt;
}

QString TradePanel::_base() const
{
    return _market ? _market->baseAsset : QString();
}

int TradePanel::_pricePrecision() const
{
    return _market ? int(_market->pricePrecision) : 2;
}

QCoro::Task<> TradePanel::_loadMarkets()
{
    QPointer self(this);
    const QString id = _connection.id;
    const ApiResult<QList<Market>> result = co_await _service.markets(id);
    if (!self)
        co_return;
    const QList<Market> markets = result.toOptional().value_or(QList<Market>()); // a failure shows no text
    _markets = markets;
    emit marketChanged();
    if (_market || markets.isEmpty())
        co_return;
    const auto btc = std::find_if(markets.cbegin(), markets.cend(),
                                  [](const Market &m) { return m.symbol == QLatin1String("BTCUSDT"); });
    _selectMarket(btc != markets.cend() ? *btc : markets.first());
}

void TradePanel::_writePrices(double price)
{
    const QString text = fixed(price, _pricePrecision());
    _buyPrice->setText(text);
    _sellPrice->setText(text);
}

void TradePanel::_selectMarket(const Market &market)
{
    _market = market;
    _book.reset();
    _bookError.reset();
    _ordersError.reset();
    _buyError.reset();
    _sellError.reset();
    _buyAmount->clear();
    _sellAmount->clear();
    _writePrices(market.price);
    if (_historyPerMarket()) {
        _history.reset();
        _historyError.reset();
        emit historyChanged();
    }
    emit marketChanged();
    detach(_loadBook());
    detach(_loadOrders());
    detach(_loadHistory());
}

QCoro::Task<> TradePanel::_loadBook()
{
    if (!_market)
        co_return;
    QPointer self(this);
    const QString symbol = _market->symbol;
    const QString id = _connection.id;
    const ApiResult<OrderBook> result = co_await _service.orderbook(id, symbol);
    // Only the book of the market it was asked for, and only while that market is shown.
    if (!self || !_market || _market->symbol != symbol)
        co_return;
    if (result && result->symbol == symbol) {
        _book = *result;
        _bookError.reset();
        emit bookChanged();
        co_return;
    }
    const std::optional<QString> failure = result.error();
    if (failure && failure != _bookError) {
        _bookError = failure;
        emit bookChanged();
    }
}

QCoro::Task<> TradePanel::_openMarketPicker()
{
    if (!_markets)
        co_return;
    QPointer self(this);
    const std::optional<Market> chosen = co_await pickMarket(this, *_markets);
    if (self && chosen)
        _selectMarket(*chosen);
}

QCoro::Task<> TradePanel::_openRiskCalculator()
{
    std::optional<double> account;
    std::optional<double> entry;
    if (_market) {
        account = _free(_market->quoteAsset);
        entry = _market->price;
    }
    return showRiskCalculator(this, account, entry, _quote());
}

double TradePanel::_free(const QString &asset) const
{
    const QString wanted = asset.toUpper();
    for (const ExchangeHolding &holding : _holdings) {
        if (holding.asset.toUpper() == wanted)
            return holding.free;
    }
    return 0;
}

OrderFigures TradePanel::_figures(bool isBuy) const
{
    OrderFigures f;
    f.quote = _quote();
    f.base = _base();
    f.ref = _book ? (isBuy ? _book->buyPrice : _book->sellPrice) : 0;
    f.price = _isLimit ? readNumber(priceField(isBuy)->text()).value_or(f.ref) : f.ref;
    f.amount = readNumber(amountField(isBuy)->text()).value_or(0);
    f.avail = _free(isBuy ? f.quote : f.base);
    f.used = std::clamp(isBuy ? f.amount * f.price : f.amount, 0.0, f.avail > 0 ? f.avail : 1.0);
    f.pct = f.avail > 0 ? std::clamp(f.used / f.avail * 100, 0.0, 100.0) : 0;
    return f;
}

QString TradePanel::_amountFor(bool isBuy, double spend) const
{
    if (!isBuy)
        return _trim(spend);
    const double price = _figures(true).price;
    return price > 0 ? _trim(spend / price) : _trim(0);
}

std::optional<QString> TradePanel::_offMarketNotice(bool isBuy) const
{
    const OrderFigures f = _figures(isBuy);
    if (!_isLimit || f.ref <= 0 || f.price <= 0)
        return std::nullopt;
    const double mid = _book && _book->buyPrice > 0 && _book->sellPrice > 0
                           ? (_book->buyPrice + _book->sellPrice) / 2
                           : f.ref;
    const double diff = f.price - mid;
    const double pct = std::abs(diff / mid * 100);
    if (pct < 2)
        return std::nullopt;
    return QStringLiteral("Price is ") + fixed(pct, 1) + QStringLiteral("% ") +
           (diff > 0 ? QStringLiteral("above") : QStringLiteral("below")) + QStringLiteral(" market (") +
           shortFigureText(mid) + QLatin1Char(' ') + f.quote + QLatin1Char(')');
}

QCoro::Task<> TradePanel::_place(bool isBuy)
{
    if (!_gate->admits())
        co_return;
    std::optional<QString> &error = isBuy ? _buyError : _sellError;
    if (!_market) {
        error = QStringLiteral("Select a market.");
        emit cardsChanged();
        co_return;
    }
    if (!(readNumber(amountField(isBuy)->text()).value_or(0) > 0)) {
        error = QStringLiteral("Enter an amount.");
        emit cardsChanged();
        co_return;
    }
    const bool limit = _isLimit;
    if (limit && !(readNumber(priceField(isBuy)->text()).value_or(0) > 0)) {
        error = QStringLiteral("Enter a price.");
        emit cardsChanged();
        co_return;
    }
    const QString side = isBuy ? QStringLiteral("BUY") : QStringLiteral("SELL");
    _placing = side;
    error.reset();
    emit cardsChanged();
    _gate->begin();

    QPointer self(this);
    const QString id = _connection.id;
    const QString symbol = _market->symbol;
    const QString type = limit ? QStringLiteral("LIMIT") : QStringLiteral("MARKET");
    const QString quantity = amountField(isBuy)->text().trimmed();
    const std::optional<QString> price =
        limit ? std::optional<QString>(priceField(isBuy)->text().trimmed()) : std::nullopt;
    const ApiResult<> placed = co_await _service.placeOrder(id, symbol, side, type, quantity, price);
    if (!self)
        co_return;
    SubmitGate::Outcome outcome = SubmitGate::Outcome::refused;
    if (placed) {
        outcome = SubmitGate::Outcome::done;
        AppToast::success((isBuy ? QStringLiteral("Buy") : QStringLiteral("Sell")) +
                          QStringLiteral(" order placed · ") + symbol);
        amountField(isBuy)->clear();
        detach(_loadOrders());
        detach(_loadHistory());
        _onChanged();
    } else if (placed.failedWith(ApiFailureKind::noReply)) {
        outcome = SubmitGate::Outcome::unknown;
    }
    (isBuy ? _buyError : _sellError) = placed.error();
    emit cardsChanged();
    _gate->finish(outcome);
}

QCoro::Task<bool> TradePanel::_loadOrders()
{
    QPointer self(this);
    const QString symbol = _market ? _market->symbol : QString();
    const QString id = _connection.id;
    const ApiResult<ExchangeOrders> result = co_await _service.orders(id, symbol);
    // Only the orders of the market shown (all of them without one); a failure keeps what was shown.
    if (!self || (_market ? _market->symbol : QString()) != symbol)
        co_return false;
    if (result) {
        _orders = *result;
        _ordersError.reset();
        emit ordersChanged();
        co_return true;
    }
    if (result.error() != _ordersError) {
        _ordersError = result.error();
        emit ordersChanged();
    }
    co_return false;
}

QCoro::Task<> TradePanel::_cancel(ExchangeOrder order)
{
    QPointer self(this);
    const QString id = _connection.id;
    const ApiResult<> canceled = co_await _service.cancelOrder(id, order.orderId, order.symbol);
    if (!self)
        co_return;
    if (!canceled) {
        AppToast::error(canceled.failure().text);
        co_return;
    }
    AppToast::success(QStringLiteral("Order canceled"));
    detach(_loadOrders());
    _onChanged();
}

bool TradePanel::_historyPerMarket() const
{
    return _connection.exchange == QLatin1String("bitunix") || !_historyAll;
}

QCoro::Task<> TradePanel::_loadHistory()
{
    const bool perMarket = _historyPerMarket();
    const QString symbol = perMarket && _market ? _market->symbol : QString();
    if (perMarket && symbol.isEmpty())
        co_return;
    if (_historyError) {
        _historyError.reset(); // the spinner again while this load runs
        emit historyChanged();
    }
    QPointer self(this);
    const QString id = _connection.id;
    // A reply for another scope or market than the one shown is dropped.
    const auto stillAsked = [this, perMarket, symbol] {
        return _historyPerMarket() == perMarket && (!perMarket || (_market && _market->symbol == symbol));
    };
    const ApiResult<QList<TradeHistoryEntry>> result = co_await _service.orderHistory(id, symbol);
    if (!self || !stillAsked())
        co_return;
    if (result) {
        _history = *result;
        _historyError.reset();
    } else if (!_history) {
        _historyError = result.error();
    } else {
        co_return; // a failed reload keeps the list shown
    }
    emit historyChanged();
}

void TradePanel::_setHistoryScope(bool all)
{
    if (all == _historyAll)
        return;
    _historyAll = all;
    _history.reset();
    _historyError.reset();
    emit historyChanged();
    detach(_loadHistory());
}

QCoro::Task<ExportResult> TradePanel::_exportHistory() const
{
    const QString name = _connection.label.isEmpty() ? _connection.exchangeName : _connection.label;
    return _historyCard->table()->exportShown(name + QStringLiteral(" Trade History"),
                                              QStringLiteral("talvix-") + _connection.exchange +
                                                  QStringLiteral("-trade-history"));
}

QString TradePanel::_trim(double value) const
{
    return trimmedFixed(value, _market ? int(_market->amountPrecision) : 6);
}

} // namespace talvix
