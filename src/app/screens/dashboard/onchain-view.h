#pragma once

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/dashboard/dashboard-state.h"

#include <functional>

class QGridLayout;
class QStackedWidget;

namespace talvix {

class AllocationChart;
class AssetsTable;
class KeyedRows;
class PriceAlertsCard;
class RetryNote;
class StatCard;
class TopAssetsCard;
class WalletChart;

// The dashboard's on-chain view: four stat cards of the wallet totals (with why one reads "—" and "Retry"),
// the wallets' balances, and the cards about the wallets, the market and the price alerts, laid out for the
// width the dashboard gives. Shows the dashboard's state; the embedded cards load their own data and keep it
// while the state changes.
class OnChainView : public QWidget
{
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<>()>;

    // `reload` is what the balances card's refresh button runs.
    explicit OnChainView(Reload reload, QWidget *parent = nullptr);

    void setState(const OnChainState &state);
    // The width of the dashboard's scrolling area, which decides the layouts.
    void setLayoutWidth(int width);

    static int cardsPerRow(int width);
    static bool twoColumnCharts(int width);

private:
    void _refresh();
    void _refreshBalances();
    QWidget *_makeCards();
    void _buildStatCards();
    void _buildWalletBalancesCard();
    void _arrangeStatCards();
    void _arrangeChartsRow();

    Reload _reload;
    OnChainState _state;
    int _width = 0;

    QGridLayout *_statGrid = nullptr;
    QStackedWidget *_balanceSlot = nullptr;
    QList<StatCard *> _statCards; // TOTAL BALANCE, 24H P&L, ASSETS HELD, STABLECOINS
    RetryNote *_note = nullptr;   // why a card reads "—"
    // The cards under the figures, none until they start to enter.
    QWidget *_balancesCard = nullptr;
    QWidget *_balancesSpinner = nullptr;
    KeyedRows *_walletGroups = nullptr;
    QWidget *_chartsRow = nullptr;
    WalletChart *_walletChart = nullptr;
    AssetsTable *_assetsTable = nullptr;
    AllocationChart *_allocation = nullptr;
    TopAssetsCard *_topAssets = nullptr;
    PriceAlertsCard *_alerts = nullptr;
};

} // namespace talvix
