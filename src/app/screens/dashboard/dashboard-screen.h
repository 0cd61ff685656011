#pragma once

#include <QDate>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/account/user-models.h"
#include "services/exchange/exchange-models.h"
#include "services/wallets/wallet-models.h"
#include "state/settings.h"
#include "widgets/choice-menu.h"

#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace talvix {

class CurrencyPill;
class OnChainView;
class PageHeader;
class SourcePill;

// The dashboard, tab 0 of the home shell: a greeting, the source switch between the on-chain wallets and one
// exchange connection (remembered across starts and published to the dock and the menu bar), the currency
// switch, the net worth, and the on-chain view or the chosen connection's overview. Loads the profile, the
// sources and the wallet balances once when made; nothing reloads on a timer.
class DashboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);

    QString selectedSource() const { return _selectedSource; }
    int selectedTab() const { return _selectedTab; }
    const QList<ExchangeConnection> &connections() const { return _connections; }
    bool isLoadingBalances() const { return _loadingBalances; }
    OnChainView *onChainView() const { return _onChain; }
    ChoiceMenu *sourceMenu() const { return _menu; }

    QCoro::Task<> _loadProfile();
    QCoro::Task<> _loadSources();
    QCoro::Task<> _loadWalletBalances();
    void _setSource(const QString &id);
    QCoro::Task<> _onSourceSelected(QString id);
    void _openDropdown();
    void _closeDropdown();
    void _selectTab(int tab);

    // Where the source menu's top left goes in a window this wide, for the pill's bottom right corner.
    static QPoint _menuPlacement(int windowWidth, const QPoint &pillCorner);
    static QString _greeting(int hour, const std::optional<UserProfile> &profile);
    static QString _todayLabel(const QDate &date);
    static QStringList _tabs(bool exchange);
    // The connection's label, else its exchange's name.
    static QString _displayName(const ExchangeConnection &connection);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildTopBar();
    QWidget *_buildTabBar();
    void _refresh();
    void _refreshTopBar();
    void _refreshTabs();
    void _refreshContent();
    std::optional<ExchangeConnection> _selectedConnection() const;

    QString _selectedSource = Settings::kOnChainSource;
    int _selectedTab = 0;
    QList<ExchangeConnection> _connections;
    std::optional<UserProfile> _profile;
    std::optional<AllWalletBalances> _balances;
    std::optional<WalletSummary> _summary;
    QList<Wallet> _wallets;
    bool _loadingBalances = true;

    PageHeader *_header = nullptr;
    CurrencyPill *_currencyPill = nullptr;
    SourcePill *_sourcePill = nullptr;
    QPointer<ChoiceMenu> _menu;
    QHBoxLayout *_tabRow = nullptr;
    QList<QAbstractButton *> _tabChips;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_content = nullptr;
    OnChainView *_onChain = nullptr;
    QWidget *_overview = nullptr;
};

} // namespace talvix
