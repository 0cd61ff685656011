#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/figure.h"
#include "core/pnl-day.h"
#include "services/exchange/exchange.service.h"
#include "state/load.h"

#include <chrono>
#include <optional>

namespace talvix {

class Poller;

// One exchange connection's records as last loaded: balances, positions and orders together, then the
// transfers, at once and every `reloadInterval`. A failed reload keeps what is held; loads may overlap, so a
// reply older than what was applied of its kind is dropped, and one whose newer load failed still counts.
// Views are told only of what changed: a reload that brings the records held, fetched anew, moves only
// their times.
class ExchangeAccount : public QObject
{
    Q_OBJECT
public:
    // The reload's rhythm: 30 s (tests shorten it).
    static std::chrono::milliseconds reloadInterval;

    // Reloads on its rhythm only while `parent` is shown, when it is a widget. Loads nothing before start().
    explicit ExchangeAccount(ExchangeConnection connection, QObject *parent = nullptr);

    // The first load, with the spinner, then the reloads.
    void start();
    // The same connection as given anew (its label may have changed).
    void setConnection(const ExchangeConnection &connection);

    const ExchangeConnection &connection() const { return _connection; }
    const std::optional<ExchangeBalances> &balances() const { return _balances; }
    const std::optional<ExchangePositions> &positions() const { return _positions; }
    const std::optional<ExchangeOrders> &orders() const { return _orders; }
    const std::optional<QList<TransferEntry>> &transfers() const { return _transfers; }
    const std::optional<QDateTime> &transfersTime() const { return _transfersTime; }
    // The held holdings; empty while no balances are held.
    QList<ExchangeHolding> holdings() const;
    // The kinds of record the account loads.
    enum class Records
    {
        balances,
        positions,
        orders,
        transfers,
    };
    // Whether records of the kind are held.
    bool holds(Records records) const;
    // Why the balances, positions or orders are not held: the failure of their last load; none while they
    // are held, and before their first answer.
    std::optional<QString> whyUnknown(Records records) const;

    // A load with the spinner is on: from its start until a load ends.
    bool isLoading() const { return _spinning; }
    // Why nothing is held; none while anything is, or while it loads.
    std::optional<QString> error() const;
    // The summary's figures that are not known while others are (the balances', positions' or orders'), each
    // with why its last load failed.
    QList<Figure> unknownFigures() const;

    // The P&L calendar's days as a calendar of the account last loaded them (it loads them itself, on its
    // own rhythm): one made again, as its tab is shown again, shows them at once while it loads.
    const std::optional<QList<PnlDay>> &pnlDays() const { return _pnlDays; }
    void setPnlDays(const QList<PnlDay> &days) { _pnlDays = days; }

    // Fetches balances, positions, orders and transfers; with `showSpinner`, views are told at the start,
    // so that they show the spinner while nothing is held.
    QCoro::Task<> load(bool showSpinner = false);

signals:
    // Loading, the error, the records or why some are not known differ from what views were told last.
    void stateChanged();
    // The records differ from what views were told last (their times aside), the display currency changed,
    // or the connection was renamed: views read them again.
    void changed();
    // A load ended: the times the records were fetched may have moved (after `changed` when anything else
    // of them did).
    void fetched();

private:
    // A load of one kind of record: each stands alone, so an older reply counts while no newer one did; the
    // account's poller loads again after a stalled renewal.
    template <typename T> void _setUp(Load<T> &load);
    // Holds a record as fetched; whether views must be told goes by what it holds besides its time.
    template <typename T> void _hold(std::optional<T> &held, const T &fetched);
    bool _holdsAny() const { return _balances || _positions || _orders; }
    const LoadSlot &_loadOf(Records records) const;
    // After a load: tells views what differs from what they were told last.
    void _tellViews();

    ExchangeConnection _connection;
    ExchangeService _service;
    std::optional<ExchangeBalances> _balances;
    std::optional<ExchangePositions> _positions;
    std::optional<ExchangeOrders> _orders;
    std::optional<QList<TransferEntry>> _transfers;
    std::optional<QDateTime> _transfersTime;
    std::optional<QList<PnlDay>> _pnlDays;
    bool _spinning = true;        // what views show, not whether a load is under way: polls load quietly
    bool _recordsChanged = false; // since views were told last
    QList<Figure> _unknownTold;
    Load<ExchangeBalances> _balancesLoad{
        [this] { return _service.balances(_connection.id); },
        [this](const ExchangeBalances &balances) { _hold(_balances, balances); }};
    Load<ExchangePositions> _positionsLoad{
        [this] { return _service.positions(_connection.id); },
        [this](const ExchangePositions &positions) { _hold(_positions, positions); }};
    Load<ExchangeOrders> _ordersLoad{[this] { return _service.orders(_connection.id); },
                                     [this](const ExchangeOrders &orders) { _hold(_orders, orders); }};
    Load<QList<TransferEntry>> _transfersLoad{[this] { return _service.transfers(_connection.id); },
                                              [this](const QList<TransferEntry> &transfers) {
                                                  _hold(_transfers, transfers);
                                                  _transfersTime = QDateTime::currentDateTime();
                                              }};
    Poller *_poller;
};

} // namespace talvix
