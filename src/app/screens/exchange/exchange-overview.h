#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "screens/exchange/exchange-tables.h"
#include "services/exchange/exchange-models.h"

#include <functional>

class QVBoxLayout;

namespace talvix {

class ExchangeAccount;
class RetryNote;
class LoadStateView;
class StatCard;

// The trading desk's views on the overview, handed in by whoever makes it, as the exchange area does not
// include the trading area. Each is made as its block of the tab enters and dropped with the tab; it reads
// the account, follows its `changed`, and reloads it after a change it made (an order placed, a target
// saved). An unset view leaves its place empty.
struct ExchangeViews
{
    // Tab 0, under the summary while positions are open: the unrealized P&L card.
    std::function<QWidget *(ExchangeAccount &)> pnlCard;
    // Tab 0, beside the allocation card: the daily PnL calendar.
    std::function<QWidget *(ExchangeAccount &)> pnlCalendar;
    // Tab 0, under the allocation card: the trading statistics.
    std::function<QWidget *(ExchangeAccount &)> statistics;
    // Tab 2: the trade panel.
    std::function<QWidget *(ExchangeAccount &)> tradePanel;
    // The page that "History" on the positions tab opens.
    PositionHistory positionHistory;
};

// The view over one exchange account: its summary (value, open positions, open orders, and why one reads
// "—", with "Retry") over the content of a tab: 0 holdings with the allocation, 1 deposit, withdraw and
// transfers, 2 trading, 3 positions, 4 open orders. Made for one connection: another connection gets a new
// overview.
class ExchangeOverview : public QWidget
{
    Q_OBJECT
public:
    // Loads the account at once and while shown.
    ExchangeOverview(ExchangeConnection connection, int tab, ExchangeViews views = {},
                     QWidget *parent = nullptr);

    // The same connection as given anew (its label may have changed).
    void setConnection(const ExchangeConnection &connection);
    // Shows another tab; loads nothing.
    void setTab(int tab);

    ExchangeAccount &account() const { return *_account; }
    int tab() const { return _tab; }
    // How each table is sorted and searched, and the chart open under the positions.
    const TableStates &tables() const { return _tables; }

    // Columns of the summary at this width: 4, 2 or 1.
    static int summaryColumns(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _refresh();
    void _buildSummaryCards();
    void _layOutSummary();
    void _updateSummary();
    void _buildTab();
    QWidget *_buildOverviewCharts();
    // The deposit address beside the withdrawal form.
    static QWidget *_buildTransferCards(ExchangeAccount &account);
    // What decides the shape of the open tab's content: the tab and which of its optional blocks show.
    int _tabShape() const;

    ExchangeAccount *_account;
    int _tab;
    ExchangeViews _views;
    TableStates _tables;

    LoadStateView *_body;
    QWidget *_summary;
    QList<StatCard *> _cards; // total value, unrealized P&L, open positions, open orders
    RetryNote *_note;         // why a card reads "—"
    int _summaryShape = -1;
    QVBoxLayout *_tabLayout;
    QPointer<QWidget> _tabContent;
    int _builtShape = -1;
};

} // namespace talvix
