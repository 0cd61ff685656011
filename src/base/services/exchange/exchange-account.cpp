/*
 * Keeps one connection's records up to date and tells views what differs. A load fetches balances,
 * positions and orders side by side, then transfers; replies that are applied go through `_hold`,
 * which stores them and marks a change, and `_tellViews` turns the marks into signals once the
 * load ends. start() sets off the first load and the poller that repeats it. The spinner flag, the
 * change flag and the list of unknown figures last told are what decide which signals go out.
 */
#include "exchange-account.h"

#include <QPointer>

#include "core/detach.h"
#include "services/shell/currency.h"
#include "state/poller.h"

#include <utility>

namespace talvix {

using namespace std::chrono_literals;

namespace {
const QString kNoDataText = QStringLiteral("Could not load exchange data.");

// Whether a record fetched anew holds what the one held does, the time it was fetched aside.
template <typename T> bool sameAsHeld(const T &held, T fetched)
{
    // Giving both records the same time lets the whole-record comparison ignore it. `fetched` is a
    // copy, so the caller's record keeps its own time. A type without the member, such as the list
    // of transfers, is compared as it is.
    if constexpr (requires { fetched.fetchedAt; })
        fetched.fetchedAt = held.fetchedAt;
    return fetched == held;
}
} // namespace

std::chrono::milliseconds ExchangeAccount::reloadInterval = 30s;

ExchangeAccount::ExchangeAccount(ExchangeConnection connection, QObject *parent)
    : QObject(parent), _connection(std::move(connection))
{
    _setUp(_balancesLoad);
    _setUp(_positionsLoad);
    _setUp(_ordersLoad);
    _setUp(_transfersLoad);
    connect(&Currency::notifier(), &Currency::changed, this, &ExchangeAccount::changed);
    // Shown with the view it belongs to, it stays the account's own: it calls back into the account.
    _poller = new Poller(
        reloadInterval, [this] { return load(); }, parent);
    _poller->setParent(this);
}

template <typename T> void ExchangeAccount::_setUp(Load<T> &load)
{
    load.setAppliesOlderValues(true);
    load.setRestartsAfterRenewal(false);
}

template <typename T> void ExchangeAccount::_hold(std::optional<T> &held, const T &fetched)
{
    // Compared before the store below, which would make both sides equal. The flag is only raised
    // here, so an unchanged reply of one kind does not hide a change in another. An equal record
    // is stored as well, for its newer time.
    if (!held || !sameAsHeld(*held, fetched))
        _recordsChanged = true;
    held = fetched;
}

void ExchangeAccount::start()
{
    detach(load(true));
    _poller->start();
}

void ExchangeAccount::setConnection(const ExchangeConnection &connection)
{
    const auto same = [](const ExchangeConnection &a, const ExchangeConnection &b) {
        return a.id == b.id && a.exchange == b.exchange && a.exchangeName == b.exchangeName &&
               a.label == b.label && a.apiKeyHint == b.apiKeyHint;
    };
    // Only the five fields above decide; when they match, the held connection stays and views hear
    // nothing.
    if (same(connection, _connection))
        return;
    _connection = connection;
    emit changed(); // a name the views show
}

QList<ExchangeHolding> ExchangeAccount::holdings() const
{
    return _balances ? _balances->balances : QList<ExchangeHolding>();
}

std::optional<QString> ExchangeAccount::error() const
{
    // Held transfers alone do not silence the error, as `_holdsAny` looks at the other three
    // kinds.
    if (_holdsAny() || _spinning)
        return std::nullopt;
    // The balances' failure speaks for all: the general text stands in when that load has no
    // failure or one without text, even if positions or orders failed with their own.
    const std::optional<ApiFailure> &failure = _balancesLoad.failure();
    return failure && !failure->text.isEmpty() ? failure->text : kNoDataText;
}

const LoadSlot &ExchangeAccount::_loadOf(Records records) const
{
    switch (records) {
    case Records::balances:
        return _balancesLoad;
    case Records::positions:
        return _positionsLoad;
    case Records::orders:
        return _ordersLoad;
    case Records::transfers:
        break;
    }
    return _transfersLoad;
}

bool ExchangeAccount::holds(Records records) const
{
    switch (records) {
    case Records::balances:
        return _balances.has_value();
    case Records::positions:
        return _positions.has_value();
    case Records::orders:
        return _orders.has_value();
    case Records::transfers:
        break;
    }
    return _transfers.has_value();
}

std::optional<QString> ExchangeAccount::whyUnknown(Records records) const
{
    if (records == Records::transfers)
        return std::nullopt; // transfers that did not come are asked for again, without a word
    const LoadSlot &load = _loadOf(records);
    if (load.hasValue() || !load.failure())
        return std::nullopt;
    return load.failure()->text;
}

QList<Figure> ExchangeAccount::unknownFigures() const
{
    QList<Figure> unknown;
    for (const Records records : {Records::balances, Records::positions, Records::orders}) {
        if (const std::optional<QString> why = whyUnknown(records))
            unknown << Figure::unknown(*why);
    }
    return unknown;
}

QCoro::Task<> ExchangeAccount::load(bool showSpinner)
{
    // The account may be destroyed while this coroutine is suspended. The three awaits below touch
    // only local tasks, so one check after them is enough, and another follows the transfers
    // before members are used again.
    QPointer self(this);
    // All three start before the first is awaited.
    QCoro::Task<> balances = _balancesLoad.run();
    QCoro::Task<> positions = _positionsLoad.run();
    QCoro::Task<> orders = _ordersLoad.run();
    if (showSpinner) {
        _spinning = true;
        emit stateChanged();
    }
    co_await std::move(balances);
    co_await std::move(positions);
    co_await std::move(orders);
    if (!self)
        co_return;
    co_await _transfersLoad.run();
    if (!self)
        co_return;
    _tellViews();
}

void ExchangeAccount::_tellViews()
{
    // Both flags are taken and cleared before any signal goes out, so a change marked while a slot
    // runs is kept for the next telling.
    const bool spun = std::exchange(_spinning, false);
    const bool recordsChanged = std::exchange(_recordsChanged, false);
    QList<Figure> unknown = unknownFigures();
    // Measured against what was told last, so a poll that fails again for the same reason stays
    // quiet.
    const bool unknownChanged = unknown != _unknownTold;
    _unknownTold = std::move(unknown);
    // New balances send `stateChanged`, `changed` and `fetched` in that order; a quiet poll that
    // brings the same records, with nothing else different, sends `fetched` alone.
    if (spun || recordsChanged || unknownChanged)
        emit stateChanged();
    if (recordsChanged)
        emit changed();
    emit fetched();
}

} // namespace talvix
