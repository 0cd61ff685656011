/*
 * Drives the trading view of one exchange connection: its market list, the book of the chosen
 * market, open orders, past orders, and a buy and a sell card. A market list leads to
 * selectMarket, which resets what belonged to the previous market and loads book, orders and
 * history for the new one; pollers then repeat the book and the orders. Orders and cancels go
 * through two Submit objects found by connection key, and their outcomes return to _placed and
 * _canceled, which reload what the exchange may have changed. Coroutines here outlast user
 * actions, so they check the desk and the market again after waiting.
 */
#include "trade-desk.h"

#include <QPointer>

#include "core/detach.h"
#include "core/number-text.h"
#include "services/trading/order-send.h"
#include "state/poller.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvix {

using namespace std::chrono_literals;

namespace {
const QString kUsdt = QStringLiteral("USDT");

// A number field's text as a number; none for an empty text, "." or "1.2.3".
std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The service refused a book as one of a market it does not know.
bool refusedAsUnknown(const ApiFailure &failure)
{
    return failure.kind == ApiFailureKind::refused && failure.status == 404;
}

} // namespace

QString OrderFigures::amountFor(double spend) const
{
    // A sale is already measured in the asset sold, so the figure passes through. A buy is divided
    // by the price: 100 at a price of 50000 gives 0.002, and without a price the amount is 0
    // instead of a division by zero.
    if (!isBuy)
        return trimmedFixed(spend, amountPrecision);
    return trimmedFixed(price > 0 ? spend / price : 0, amountPrecision);
}

std::optional<QString> OrderFigures::offMarketNotice() const
{
    // A positive ref also means a positive mid, as figures derives it, so the division below does
    // not meet zero.
    if (!limit || !bookRecent || ref <= 0 || price <= 0)
        return std::nullopt;
    const double diff = price - mid;
    // With mid at 50000 and a price of 51500 the difference is 1500, or 3%, and the notice says
    // above. A distance under 2% gives no notice; exactly 2% does.
    const double share = std::abs(diff / mid * 100);
    if (share < 2)
        return std::nullopt;
    return QStringLiteral("Price is ") + fixedText(share, 1) + QStringLiteral("% ") +
           (diff > 0 ? QStringLiteral("above") : QStringLiteral("below")) + QStringLiteral(" market (") +
           shortFigureText(mid) + QLatin1Char(' ') + quote + QLatin1Char(')');
}

std::chrono::milliseconds TradeDesk::bookInterval = 4s;
std::chrono::milliseconds TradeDesk::ordersInterval = 3s;

TradeDesk::TradeDesk(ExchangeAccount &account, QObject *parent)
    : QObject(parent), _account(&account), _connection(account.connection())
{
    // The connection's orders and cancels outlive the desk: a desk made again (the tab or the source left
    // and chosen again) finds one whose outcome is not known, shows it and looks for it first.
    const QString connectionKey = QStringLiteral("connection/") + _connection.id;
    _placing = &Submit::of(connectionKey + QStringLiteral("/order"));
    _canceling = &Submit::of(connectionKey + QStringLiteral("/cancel"));
    connect(_placing, &Submit::stateChanged, this, &TradeDesk::cardsChanged);
    connect(&account, &ExchangeAccount::changed, this, [this] {
        _connection = _account->connection(); // renamed on the service
        emit cardsChanged();
    });
    for (LoadSlot *load :
         std::initializer_list<LoadSlot *>{&_marketsLoad, &_bookLoad, &_ordersLoad, &_historyLoad})
        load->setRestartsAfterRenewal(false);
    _marketsLoad.onFailure([this](const ApiFailure &failure) {
        // A list shown stays; without one, why it did not come.
        if (!_markets && failure.text != _marketsError) {
            _marketsError = failure.text;
            emit marketChanged();
        }
    });
    _bookLoad.onFailure([this](const ApiFailure &failure) { _bookFailed(failure); });
    _ordersLoad.onFailure([this](const ApiFailure &failure) {
        // The orders shown stay.
        if (failure.text != _ordersError) {
            _ordersError = failure.text;
            emit ordersChanged();
        }
    });
    _historyLoad.onFailure([this](const ApiFailure &failure) {
        // A list shown stays.
        if (!_history) {
            _historyError = failure.text;
            emit historyChanged();
        }
    });
    // The polls follow the view the desk belongs to: they stop while it is not shown (another tab, a hidden
    // window). They stay the desk's own.
    // The book's poll asks for markets that did not come, before there is a book to ask for.
    auto *bookPoller = new Poller(
        bookInterval, [this] { return _marketsError ? loadMarkets() : loadBook(); }, parent);
    // loadOrders gives a bool that the poll has no use for, so the wrapper awaits it and returns
    // nothing.
    auto *ordersPoller = new Poller(
        ordersInterval, [this]() -> QCoro::Task<> { co_await loadOrders(); }, parent);
    detach(loadMarkets());
    detach(loadOrders());
    // Does nothing yet when the history is per market and no market is chosen; selectMarket asks
    // again once there is one.
    detach(loadHistory());
    for (Poller *poller : {bookPoller, ordersPoller}) {
        poller->setParent(this);
        poller->start();
    }
    // Last, because a resumed order ends in _placed, which starts loads that rely on the handlers
    // set above.
    _resumeSends();
}

void TradeDesk::_resumeSends()
{
    const QJsonObject pending = _placing->pendingSent();
    // An order still pending from before this desk existed shows its unsettled text on the card of
    // its own side. The symbol comes from what was sent, since the market chosen now may be
    // another or none.
    if (!pending.isEmpty()) {
        const OrderSend sent = OrderSend::fromJson(pending);
        _placingBuy = sent.side == OrderSide::buy;
        _entry(_placingBuy).error = Submit::unsettledText(QStringLiteral("order"));
        _placing->resume<Accepted>(
            this, [this, isBuy = _placingBuy, symbol = sent.symbol](const Settled<Accepted> &settled) {
                _placed(isBuy, symbol, settled);
            });
    }
    // Needs no look at what is pending, as no card has to be marked for a cancel.
    _canceling->resume<Accepted>(this, [this](const Settled<Accepted> &settled) { _canceled(settled); });
}

void TradeDesk::setAsker(QObject *owner, Submit::Asker asker)
{
    // Copied for the first and moved for the second: the other way round, the second would receive
    // an emptied function.
    _placing->setAsker(owner, asker);
    _canceling->setAsker(owner, std::move(asker));
}

void TradeDesk::_reloadBalances()
{
    if (_account)
        detach(_account->load()); // quietly: the balances follow the order
}

int TradeDesk::pricePrecision() const
{
    return _market ? int(_market->pricePrecision) : 2;
}

QCoro::Task<> TradeDesk::loadMarkets()
{
    return _marketsLoad.run();
}

void TradeDesk::_takeMarkets(const QList<Market> &markets)
{
    _markets = markets;
    _marketsError.reset();
    emit marketChanged();
    // A chosen market that is still listed stays selected, together with what was typed for it.
    // One that is gone is replaced by _dropMarket, which makes the choice below unnecessary.
    if (_market && !_listed(_market->symbol)) {
        _dropMarket(_market->symbol);
        return;
    }
    if (_market)
        return;
    // BTCUSDT, else the first listed; never one the service refused as unknown.
    const auto known = [this](const Market &m) { return !_unknown.contains(m.symbol); };
    const std::optional<Market> btc =
        _firstListed([&known](const Market &m) { return m.symbol == QLatin1String("BTCUSDT") && known(m); });
    const std::optional<Market> first = _firstListed(known);
    if (btc || first)
        selectMarket(btc ? *btc : *first);
}

bool TradeDesk::_listed(const QString &symbol) const
{
    return _firstListed([&symbol](const Market &m) { return m.symbol == symbol; }).has_value();
}

std::optional<Market> TradeDesk::_firstListed(const std::function<bool(const Market &)> &wanted) const
{
    for (const Market &market : _markets.value_or(QList<Market>())) {
        if (wanted(market))
            return market;
    }
    return std::nullopt;
}

void TradeDesk::_dropMarket(const QString &symbol)
{
    const std::optional<Market> next = _firstListed(
        [this, &symbol](const Market &m) { return m.symbol != symbol && !_unknown.contains(m.symbol); });
    // Built before the market changes: _takeMarkets passes _market->symbol itself, so after
    // selectMarket this reference would read the new symbol, and after the reset it would refer to
    // nothing.
    const QString gone = symbol + QStringLiteral(" is no longer available");
    if (!next) {
        _market.reset();
        _book.reset();
        _bookTime.reset();
        _bookError.reset();
        // Nothing asked for the market that went may land.
        _bookLoad.drop();
        _ordersLoad.drop();
        // A history across all markets does not depend on the one that went, so its load may
        // finish.
        if (historyPerMarket())
            _historyLoad.drop();
        emit marketChanged();
        emit marketDropped(gone + QLatin1Char('.'));
        return;
    }
    // The new market is in place before the notice goes out, so a listener that hears
    // marketDropped already finds the market the text names.
    selectMarket(*next);
    emit marketDropped(gone + QStringLiteral("; showing ") + next->symbol + QLatin1Char('.'));
}

void TradeDesk::selectMarket(const Market &market)
{
    _market = market;
    _book.reset();
    _bookTime.reset();
    _bookError.reset();
    _ordersError.reset();
    // Computed after _market is set, because pricePrecision reads the places from it. With the old
    // market still there, the price would be cut to the wrong number of places.
    const QString price = fixedText(market.price, pricePrecision());
    for (const bool isBuy : {true, false}) {
        OrderEntry &entry = _entry(isBuy);
        entry.error.reset();
        // An amount typed for the previous market counts in another asset, so it is not carried
        // over, and the price starts at the new market's own.
        entry.amount.clear();
        entry.price = price;
    }
    if (historyPerMarket()) {
        _history.reset();
        _historyError.reset();
        emit historyChanged();
    }
    emit marketChanged();
    detach(loadBook());
    detach(loadOrders());
    detach(loadHistory());
}

QCoro::Task<> TradeDesk::loadBook()
{
    if (!_market)
        co_return;
    QPointer self(this);
    // Kept as a copy, since another market may be selected during either wait below; the answer
    // then says nothing about the market now shown.
    const QString symbol = _market->symbol;
    co_await _bookLoad.run();
    // Goes on only when this market's book was refused as unknown and no newer load is running.
    // Other failures have been dealt with in _bookFailed.
    if (!self || _bookLoad.isLoading() || _marketSymbol() != symbol || !_bookLoad.failure() ||
        !refusedAsUnknown(*_bookLoad.failure()))
        co_return;
    // The service does not know the market's book: only a fresh list that no longer lists the market says
    // it went. A list that does not come either says the service cannot be reached: the market and what was
    // typed stay, with why, and the polls go on.
    const bool listed = co_await _marketsLoad.reload();
    if (!self || _marketSymbol() != symbol || listed)
        co_return;
    // The failure handler from the constructor stays quiet while a list is held, so the error is
    // set here. While it is set, the book's poll asks for markets instead, until _takeMarkets
    // clears it.
    if (const std::optional<ApiFailure> &failure = _marketsLoad.failure();
        failure && failure->text != _marketsError) {
        _marketsError = failure->text;
        emit marketChanged();
    }
}

void TradeDesk::_takeBook(const OrderBook &book)
{
    // Only the book of the market it was asked for.
    if (book.symbol != _marketSymbol())
        return;
    // A book that arrives proves the market known after all, so it can be chosen automatically
    // again.
    _unknown.remove(book.symbol);
    _book = book;
    _bookTime = QDateTime::currentDateTime();
    _bookCurrent = true;
    _bookMisses = 0;
    _bookError.reset();
    emit bookChanged();
}

void TradeDesk::_bookFailed(const ApiFailure &failure)
{
    // The book shown stays, but no longer is the market now; past one failed poll, not even nearly.
    const bool wasCurrent = std::exchange(_bookCurrent, false);
    // Recency is read before and after the miss is counted, so that bookChanged goes out when it
    // flips. Repeated failures with the same text and no such flip stay silent and do not redraw
    // the view at each poll.
    const bool wasRecent = bookIsRecent();
    ++_bookMisses;
    const bool changed = wasCurrent || wasRecent != bookIsRecent();
    if (refusedAsUnknown(failure)) {
        // Remembered so that neither _takeMarkets nor _dropMarket picks this market by itself. No
        // book error is set, because loadBook first asks for a fresh list to learn whether the
        // market is gone.
        _unknown.insert(_marketSymbol());
        if (changed)
            emit bookChanged();
        return;
    }
    if (failure.text != _bookError || changed) {
        _bookError = failure.text;
        emit bookChanged();
    }
}

void TradeDesk::setLimit(bool limit)
{
    _isLimit = limit;
    emit cardsChanged();
}

void TradeDesk::pickLevel(bool bid, double price)
{
    _isLimit = true;
    // A level from the bids fills the buy card and one from the asks the sell card. Either turns
    // the desk to limit orders, the only type that uses a typed price.
    _entry(bid).price = fixedText(price, pricePrecision());
    emit cardsChanged();
}

void TradeDesk::setPrice(bool isBuy, const QString &text)
{
    // An unchanged text sends no signal, so a field that writes back what it was just given does
    // not set off another round.
    if (text == entry(isBuy).price)
        return;
    _entry(isBuy).price = text;
    emit entryChanged(isBuy);
}

void TradeDesk::setAmount(bool isBuy, const QString &text)
{
    if (text == entry(isBuy).amount)
        return;
    _entry(isBuy).amount = text;
    emit entryChanged(isBuy);
}

OrderFigures TradeDesk::figures(bool isBuy) const
{
    OrderFigures f;
    f.isBuy = isBuy;
    f.limit = _isLimit;
    f.quote = _market ? _market->quoteAsset : kUsdt;
    f.base = _market ? _market->baseAsset : QString();
    f.amountPrecision = _market ? int(_market->amountPrecision) : 6;
    f.ref = _book ? (isBuy ? _book->buyPrice : _book->sellPrice) : 0;
    // The middle needs both sides of the book; with one side missing it falls back to this card's
    // own reference price, and without a book both are 0.
    f.mid = _book && _book->buyPrice > 0 && _book->sellPrice > 0 ? (_book->buyPrice + _book->sellPrice) / 2
                                                                 : f.ref;
    f.bookRecent = bookIsRecent();
    // A market order is reckoned at the book's price whatever the price field holds, and a limit
    // price that cannot be read falls back to it too.
    f.price = _isLimit ? readNumber(entry(isBuy).price).value_or(f.ref) : f.ref;
    f.amount = readNumber(entry(isBuy).amount).value_or(0);
    const QString wanted = (isBuy ? f.quote : f.base).toUpper();
    if (_account && _account->balances()) {
        const QList<ExchangeHolding> holdings = _account->holdings();
        const auto held =
            std::find_if(holdings.cbegin(), holdings.cend(),
                         [&wanted](const ExchangeHolding &h) { return h.asset.toUpper() == wanted; });
        // An asset missing from loaded balances means 0 available. A figure that is no real amount
        // leaves the available balance unknown, which is not the same as none.
        f.avail = held != holdings.cend() ? held->free : 0;
        if (!isRealAmount(*f.avail))
            f.avail.reset();
    }
    const double avail = f.avail.value_or(0);
    // Buying 0.01 at 50000 with 2000 available uses 500, or 25%; buying 0.1 would need 5000 and is
    // capped at 2000, or 100%. With nothing available or the balance unknown, the cap is 1 so that
    // the range stays valid, and the percentage is 0.
    f.used = std::clamp(isBuy ? f.amount * f.price : f.amount, 0.0, avail > 0 ? avail : 1.0);
    f.pct = avail > 0 ? std::clamp(f.used / avail * 100, 0.0, 100.0) : 0;
    return f;
}

QCoro::Task<> TradeDesk::place(bool isBuy)
{
    QPointer self(this);
    // The market, amount and price are read after this wait, so the order carries what the card
    // holds then and not what it held when place was called.
    const SubmitAttempt go = co_await _placing->takes();
    if (!self || !go)
        co_return;
    std::optional<QString> &error = _entry(isBuy).error;
    if (!_market) {
        error = QStringLiteral("Select a market.");
        emit cardsChanged();
        co_return;
    }
    if (!(readNumber(entry(isBuy).amount).value_or(0) > 0)) {
        error = QStringLiteral("Enter an amount.");
        emit cardsChanged();
        co_return;
    }
    // Read once, so that the price check, the order type and the price sent agree with one
    // another.
    const bool limit = _isLimit;
    if (limit && !(readNumber(entry(isBuy).price).value_or(0) > 0)) {
        error = QStringLiteral("Enter a price.");
        emit cardsChanged();
        co_return;
    }
    _placingBuy = isBuy;
    error.reset();
    emit cardsChanged();

    OrderSend sent;
    sent.connectionId = _connection.id;
    sent.symbol = _market->symbol;
    sent.side = isBuy ? OrderSide::buy : OrderSide::sell;
    sent.type = limit ? OrderType::limit : OrderType::market;
    // The typed text is sent, only trimmed; turning it into a number and back could change its
    // digits.
    sent.quantity = entry(isBuy).amount.trimmed();
    if (limit)
        sent.price = entry(isBuy).price.trimmed();
    sent.amountPrecision = int(_market->amountPrecision);
    sent.pricePrecision = int(_market->pricePrecision);
    const Reconcile<Accepted> reconcile = sent.reconcile();
    // Side and symbol are captured because the user may have moved to another market by the time
    // the outcome comes.
    const auto placed = [this, isBuy, symbol = sent.symbol](const Settled<Accepted> &settled) {
        _placed(isBuy, symbol, settled);
    };
    Intent<> intent =
        _service.placeOrder(sent.connectionId, sent.symbol, sent.side, sent.type, sent.quantity, sent.price);
    QCoro::Task<> placing = _placing->send(std::move(intent), reconcile, this, placed);
    // Nothing of the desk is touched after this wait, as it may have been destroyed meanwhile.
    co_await std::move(placing);
}

void TradeDesk::_placed(bool isBuy, const QString &symbol, const Settled<Accepted> &settled)
{
    // The amount stays in the card when the order did not go through, ready for another try; only
    // a placed order clears it below.
    if (!settled.isDone()) {
        _entry(isBuy).error = settled.text;
        emit cardsChanged();
        return;
    }
    emit reported(Submit::noted((isBuy ? QStringLiteral("Buy") : QStringLiteral("Sell")) +
                                    QStringLiteral(" order placed · ") + symbol,
                                settled.text),
                  false);
    _entry(isBuy).amount.clear();
    _entry(isBuy).error.reset();
    emit cardsChanged();
    detach(loadOrders());
    detach(loadHistory());
    _reloadBalances();
}

QCoro::Task<bool> TradeDesk::loadOrders()
{
    return _ordersLoad.reload();
}

// The order is taken by value because the coroutine outlasts the caller's argument, and because
// retryCancel passes the very _cancelTarget that is assigned below.
QCoro::Task<> TradeDesk::cancel(ExchangeOrder order)
{
    QPointer self(this);
    const SubmitAttempt go = co_await _canceling->takes();
    if (!self || !go)
        co_return;
    if (_cancelNote) {
        _cancelNote.reset();
        emit ordersChanged();
    }
    // Remembered before sending, so that retryCancel can repeat the cancel when the outcome leaves
    // a note.
    _cancelTarget = order;
    const Reconcile<Accepted> reconcile = OrderSend::cancelReconcile(_connection.id, order);
    const auto canceled = [this](const Settled<Accepted> &settled) { _canceled(settled); };
    QCoro::Task<> canceling = _canceling->send(
        _service.cancelOrder(_connection.id, order.orderId, order.symbol), reconcile, this, canceled);
    co_await std::move(canceling);
}

QCoro::Task<> TradeDesk::retryCancel()
{
    if (_cancelTarget)
        co_await cancel(*_cancelTarget);
}

void TradeDesk::_canceled(const Settled<Accepted> &settled)
{
    using How = Settled<Accepted>::How;
    // Not known, or not done after a lost reply: the card says so until the user acts on it.
    if (settled.how == How::notSent || settled.how == How::unsettled) {
        _cancelNote = settled.text;
        emit ordersChanged();
    }
    // An overtaken cancel means the order was filled, so open orders and balances are loaded
    // again; a refusal only reports its text.
    if (settled.how == How::refused || settled.how == How::overtaken) {
        emit reported(settled.text, true);
        if (settled.how == How::overtaken)
            _afterOrdersMoved();
        return;
    }
    if (!settled.isDone())
        return;
    emit reported(Submit::noted(QStringLiteral("Order canceled"), settled.text), false);
    _afterOrdersMoved();
}

void TradeDesk::_afterOrdersMoved()
{
    detach(loadOrders());
    _reloadBalances();
}

bool TradeDesk::historyPerMarket() const
{
    return _connection.tradeHistoryPerMarket() || !_historyAll;
}

QCoro::Task<> TradeDesk::loadHistory()
{
    if (historyPerMarket() && !_market)
        co_return;
    // Cleared only when there is an error, so an ordinary reload leaves the view as it is.
    if (_historyError) {
        _historyError.reset(); // the spinner again while this load runs
        emit historyChanged();
    }
    co_await _historyLoad.run();
}

void TradeDesk::setHistoryScope(bool all)
{
    if (all == _historyAll)
        return;
    _historyAll = all;
    _history.reset();
    _historyError.reset();
    // Drops a load begun under the former scope, whose answer would otherwise land as the history
    // of the new one. The scope is switched first because loadHistory consults it through
    // historyPerMarket.
    _historyLoad.drop();
    emit historyChanged();
    detach(loadHistory());
}

} // namespace talvix
