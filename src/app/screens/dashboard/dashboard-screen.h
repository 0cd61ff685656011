#pragma once

#include <QDate>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/dashboard/dashboard-state.h"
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
// switch, the net worth, and the on-chain view or the chosen connection's overview. The view of a
// DashboardState, which it starts when made; figures that are known stay until asked for, those that are
// not load again by themselves while on screen (their notes ask) and each time it is shown.
class DashboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);

    DashboardState &state() { return _state; }
    int selectedTab() const { return _selectedTab; }
    OnChainView *onChainView() const { return _onChain; }
    ChoiceMenu *sourceMenu() const { return _menu; }

    // What a choice in the source menu does: a source, or connecting or managing exchanges.
    QCoro::Task<> onSourceSelected(QString id);
    void openDropdown();
    void closeDropdown();

    // Where the source menu's top left goes in a window this wide, for the pill's bottom right corner.
    static QPoint menuPlacement(int windowWidth, const QPoint &pillCorner);
    static QString greeting(int hour, const std::optional<UserProfile> &profile);
    static QString todayLabel(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildTopBar();
    // The source menu's entries for the sources held.
    QList<Choice> _sourceChoices() const;
    void _refreshMenu();
    QWidget *_buildTabBar();
    void _selectTab(int tab);
    void _refresh();
    void _refreshTopBar();
    void _refreshTabs();
    void _refreshContent();

    DashboardState _state;
    int _selectedTab = 0;

    PageHeader *_header = nullptr;
    CurrencyPill *_currencyPill = nullptr;
    SourcePill *_sourcePill = nullptr;
    QPointer<ChoiceMenu> _menu;
    bool _menuToldStale = false; // the open menu has said its list may be out of date
    QHBoxLayout *_tabRow = nullptr;
    QList<QAbstractButton *> _tabChips;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_content = nullptr;
    OnChainView *_onChain = nullptr;
    QWidget *_overview = nullptr;
};

} // namespace talvix
