#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/figure.h"
#include "services/exchange/exchange.service.h"

#include <array>
#include <chrono>
#include <optional>

namespace talvix {

class Poller;

// One exchange connection's records as last loaded: balances, positions and orders together, then the
// transfers, at once and every `reloadInterval`. A failed reload keeps what is held; loads may overlap, so a
// reply older than what was applied of its kind is dropped.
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
    bool isLoading() const { return _loading; }
    // Why nothing is held; none while anything is.
    const std::optional<QString> &error() const { return _error; }
    // The summary's figures that are not known while others are (the balances', positions' or orders'), each
    // with why its last load failed.
    QList<Figure> unknownFigures() const;

    // Fetches balances, positions, orders and transfers; with `showSpinner`, loading (and no error) from
    // the start until they are in.
    QCoro::Task<> load(bool showSpinner = false);

signals:
    // A load with the spinner started, or a load ended: loading, the error and the records may differ.
    void stateChanged();
    // A load ended or the display currency changed: views read the records again.
    void changed();

private:
    enum Kind
    {
        balancesKind,
        positionsKind,
        ordersKind,
        transfersKind,
    };

    // Whether a reply of the load with this ticket is newer than what was applied of its kind.
    bool _isNewer(Kind kind, quint64 ticket) const { return ticket > _applied[kind]; }
    bool _holdsAny() const { return _balances || _positions || _orders; }

    ExchangeConnection _connection;
    ExchangeService _service;
    std::optional<ExchangeBalances> _balances;
    std::optional<ExchangePositions> _positions;
    std::optional<ExchangeOrders> _orders;
    std::optional<QList<TransferEntry>> _transfers;
    std::optional<QDateTime> _transfersTime;
    bool _loading = true;
    std::optional<QString> _error;
    std::array<std::optional<QString>, 3> _failures; // of balances, positions and orders not held
    quint64 _started = 0;
    std::array<quint64, 4> _applied{};
    Poller *_poller;
};

} // namespace talvix
