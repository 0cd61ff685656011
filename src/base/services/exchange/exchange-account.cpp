#include "exchange-account.h"

#include <QPointer>

#include "core/detach.h"
#include "services/shell/currency.h"
#include "state/poller.h"

namespace talvix {

using namespace std::chrono_literals;

namespace {
const QString kNoDataText = QStringLiteral("Could not load exchange data.");

// A record that came replaces the one held unless a newer load applied one; one that failed leaves the
// held one, and says why only while none is held.
template <typename T>
bool applyRecord(const ApiResult<T> &result, bool newer, std::optional<T> &held,
                 std::optional<QString> &failure)
{
    if (result && newer) {
        held = *result;
        failure.reset();
        return true;
    }
    if (!result && !held)
        failure = result.failure().text;
    return false;
}
} // namespace

std::chrono::milliseconds ExchangeAccount::reloadInterval = 30s;

ExchangeAccount::ExchangeAccount(ExchangeConnection connection, QObject *parent)
    : QObject(parent), _connection(std::move(connection))
{
    connect(&Currency::notifier(), &Currency::changed, this, &ExchangeAccount::changed);
    // Shown with the view it belongs to, it stays the account's own: it calls back into the account.
    _poller = new Poller(
        reloadInterval, [this] { return load(); }, parent);
    _poller->setParent(this);
}

void ExchangeAccount::start()
{
    detach(load(true));
    _poller->start();
}

void ExchangeAccount::setConnection(const ExchangeConnection &connection)
{
    _connection = connection;
}

QList<ExchangeHolding> ExchangeAccount::holdings() const
{
    return _balances ? _balances->balances : QList<ExchangeHolding>();
}

QList<Figure> ExchangeAccount::unknownFigures() const
{
    QList<Figure> unknown;
    for (const std::optional<QString> &failure : _failures) {
        if (failure)
            unknown << Figure::unknown(*failure);
    }
    return unknown;
}

QCoro::Task<> ExchangeAccount::load(bool showSpinner)
{
    QPointer self(this);
    const quint64 ticket = ++_started;
    if (showSpinner) {
        _loading = true;
        _error.reset();
        emit stateChanged();
    }
    const QString id = _connection.id;
    // All three start before the first is awaited.
    auto balancesCall = _service.balances(id);
    auto positionsCall = _service.positions(id);
    auto ordersCall = _service.orders(id);
    const ApiResult<ExchangeBalances> balances = co_await std::move(balancesCall);
    const ApiResult<ExchangePositions> positions = co_await std::move(positionsCall);
    const ApiResult<ExchangeOrders> orders = co_await std::move(ordersCall);
    if (!self)
        co_return;
    const ApiResult<QList<TransferEntry>> transfers = co_await _service.transfers(id);
    if (!self)
        co_return;
    _loading = false;
    // A reply older than what was applied of its kind is dropped: loads may overlap.
    if (applyRecord(balances, _isNewer(balancesKind, ticket), _balances, _failures[balancesKind]))
        _applied[balancesKind] = ticket;
    if (applyRecord(positions, _isNewer(positionsKind, ticket), _positions, _failures[positionsKind]))
        _applied[positionsKind] = ticket;
    if (applyRecord(orders, _isNewer(ordersKind, ticket), _orders, _failures[ordersKind]))
        _applied[ordersKind] = ticket;
    if (transfers && _isNewer(transfersKind, ticket)) {
        _transfers = *transfers;
        _transfersTime = QDateTime::currentDateTime();
        _applied[transfersKind] = ticket;
    }
    if (_holdsAny())
        _error.reset();
    else
        _error = balances.error().value_or(kNoDataText);
    emit stateChanged();
    emit changed();
}

} // namespace talvix
