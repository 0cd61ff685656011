#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange.service.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvix {

class LoadStateView;
class Poller;
class StatCard;

// How one table of the overview is sorted and searched; kept by the overview across tab switches and
// reloads.
struct TableState
{
    QString sortKey;
    Qt::SortOrder order;
    QString search{};
};

// One exchange connection: its summary (value, open positions, open orders) over the content of a tab:
// 0 holdings with the allocation, 1 deposit, withdraw and transfers, 2 trading, 3 positions, 4 open
// orders. Loads balances, positions and orders together, then transfers, at once and every 30 s; a
// failed reload keeps what was shown. Made for one connection: another connection gets a new overview.
class ExchangeOverview : public QWidget
{
    Q_OBJECT
public:
    // Views of the trading desk that the overview embeds. Each is made when its tab is shown and dropped
    // with it; it reads the held records through the accessors below and follows `changed`, and reloads
    // the overview through `_load` after a change it made (an order placed, a target saved). Until a view
    // is set here its place stays empty.
    struct Embedded
    {
        // Tab 0, under the summary while positions are open: the unrealized P&L card.
        std::function<QWidget *(ExchangeOverview &)> pnlCard;
        // Tab 0, beside the allocation card: the daily PnL calendar.
        std::function<QWidget *(ExchangeOverview &)> pnlCalendar;
        // Tab 0, under the allocation card: the trading statistics.
        std::function<QWidget *(ExchangeOverview &)> statistics;
        // Tab 2: the trade panel.
        std::function<QWidget *(ExchangeOverview &)> tradePanel;
        // The page that "History" on the positions tab opens.
        std::function<QWidget *(const ExchangeConnection &)> positionHistory;
    };
    static Embedded &embedded();

    // The reload's rhythm: 30 s (tests shorten it).
    static std::chrono::milliseconds reloadInterval;

    ExchangeOverview(ExchangeConnection connection, int tab, QWidget *parent = nullptr);

    // The same connection as given anew (its label may have changed).
    void setConnection(const ExchangeConnection &connection);
    // Shows another tab; loads nothing.
    void setTab(int tab);

    const ExchangeConnection &connection() const { return _connection; }
    int tab() const { return _tab; }
    const std::optional<ExchangeBalances> &balances() const { return _balances; }
    const std::optional<ExchangePositions> &positions() const { return _positions; }
    const std::optional<ExchangeOrders> &orders() const { return _orders; }
    const std::optional<QList<TransferEntry>> &transfers() const { return _transfers; }
    const std::optional<QDateTime> &transfersTime() const { return _transfersTime; }
    // The held holdings; empty while no balances are held.
    QList<ExchangeHolding> holdings() const;
    bool isLoading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }

    // The state of each table, and the symbol whose chart is open under the positions.
    TableState &holdingsTable() { return _holdingsTable; }
    TableState &transfersTable() { return _transfersTable; }
    TableState &ordersTable() { return _ordersTable; }
    const std::optional<QString> &selectedSymbol() const { return _selectedSymbol; }
    void toggleSymbol(const QString &symbol);

    // Fetches balances, positions, orders and transfers; with `showSpinner` the spinner replaces the view
    // until they are in.
    QCoro::Task<> _load(bool showSpinner = false);

    // Columns of the summary at this width: 4, 2 or 1.
    static int _summaryColumns(int width);
    // "14:05:09", in the time's own zone.
    static QString _clock(const QDateTime &time);

signals:
    // New records were applied (or the display currency changed): embedded views read them again.
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum Kind
    {
        balancesKind,
        positionsKind,
        ordersKind,
        transfersKind,
    };

    bool _holdsAny() const { return _balances || _positions || _orders; }
    // Whether a reply of the load with this ticket is newer than what was applied of its kind.
    bool _isNewer(Kind kind, quint64 ticket) const { return ticket > _applied[kind]; }
    void _refresh();
    void _buildSummaryCards();
    void _layOutSummary();
    void _updateSummary();
    void _buildTab();
    QWidget *_buildOverviewCharts();
    // What decides the shape of the open tab's content: the tab and which of its optional blocks show.
    int _tabShape() const;

    ExchangeConnection _connection;
    int _tab;
    ExchangeService _service;
    std::optional<ExchangeBalances> _balances;
    std::optional<ExchangePositions> _positions;
    std::optional<ExchangeOrders> _orders;
    std::optional<QList<TransferEntry>> _transfers;
    std::optional<QDateTime> _transfersTime;
    bool _loading = true;
    std::optional<QString> _error;
    quint64 _started = 0;
    std::array<quint64, 4> _applied{};

    TableState _holdingsTable{QStringLiteral("value"), Qt::DescendingOrder};
    TableState _transfersTable{QStringLiteral("time"), Qt::DescendingOrder};
    TableState _ordersTable{QStringLiteral("pair"), Qt::AscendingOrder};
    std::optional<QString> _selectedSymbol;

    Poller *_poller;
    LoadStateView *_body;
    QWidget *_summary;
    QList<StatCard *> _cards; // total value, unrealized P&L, open positions, open orders
    int _summaryShape = -1;
    QVBoxLayout *_tabLayout;
    QPointer<QWidget> _tabContent;
    int _builtShape = -1;
};

} // namespace talvix
