#include "dashboard-screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/exchange/exchange-connect-dialog.h"
#include "screens/exchange/exchange-overview.h"
#include "services/exchange/exchange.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/centred-column.h"
#include "widgets/choice-chip.h"
#include "widgets/scroll-column.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kMaxWidth = 1200;
constexpr int kDockRoom = 110;
const QStringList kTabs{QStringLiteral("Overview"), QStringLiteral("Transfers"), QStringLiteral("Trade"),
                        QStringLiteral("Positions")};
} // namespace

DashboardScreen::DashboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->centred()->setBottomGap(kDockRoom);
    QVBoxLayout *column = scroll->column();
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(20);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto *title = new TextView(QStringLiteral("Dashboard"), TextView::font(26, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    setAccessibleRole(title, QAccessible::Heading);
    top->addWidget(title, 1);
    auto *connectButton = new TextButton(QStringLiteral("Connect exchange…"), QStringLiteral("add_link"),
                                         TextButton::Style::tinted);
    connectButton->setObjectName(QStringLiteral("connectExchangeButton"));
    connect(connectButton, &QAbstractButton::clicked, this, [this] { detach(_openConnect()); });
    top->addWidget(connectButton);
    _manage = new TextButton(QStringLiteral("Manage"), QStringLiteral("tune"), TextButton::Style::neutral);
    _manage->setObjectName(QStringLiteral("manageExchangesButton"));
    connect(_manage, &QAbstractButton::clicked, this, [this] { detach(_openManage()); });
    top->addWidget(_manage);
    column->addLayout(top);

    _tabs = new QWidget;
    auto *tabRow = new QHBoxLayout(_tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(8);
    for (qsizetype i = 0; i < kTabs.size(); ++i) {
        auto *chip = new ChoiceChip(kTabs.at(i));
        chip->setObjectName(QStringLiteral("exchangeTab-") + QString::number(i));
        connect(chip, &QAbstractButton::clicked, this, [this, i] { _selectTab(int(i)); });
        tabRow->addWidget(chip);
        _tabChips << chip;
    }
    tabRow->addStretch(1);
    column->addWidget(_tabs);

    _overviewSlot = new QVBoxLayout;
    _overviewSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_overviewSlot);
    column->addStretch(1);
    layout->addWidget(scroll);

    _refresh();
    detach(_loadConnections());
}

ExchangeOverview *DashboardScreen::overview() const
{
    return _overview;
}

QCoro::Task<> DashboardScreen::_loadConnections()
{
    QPointer self(this);
    try {
        const std::optional<QList<ExchangeConnection>> connections = co_await ExchangeService().list();
        if (!self || !connections)
            co_return;
        _connections = *connections;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Exchange connections error:" << e.what();
        co_return;
    }
    _refresh();
}

QCoro::Task<> DashboardScreen::_openConnect()
{
    QPointer self(this);
    const bool connected = co_await showExchangeConnectDialog(this);
    if (!self || !connected)
        co_return;
    // The first connection of the reloaded list is shown, whichever was added.
    co_await _loadConnections();
}

QCoro::Task<> DashboardScreen::_openManage()
{
    QPointer self(this);
    const bool changed = co_await showExchangeManageDialog(this, _connections);
    if (self && changed)
        co_await _loadConnections();
}

void DashboardScreen::_selectTab(int tab)
{
    _tab = tab;
    if (_overview)
        _overview->setTab(tab);
    _refresh();
}

void DashboardScreen::_refresh()
{
    const bool any = !_connections.isEmpty();
    _manage->setVisible(any);
    _tabs->setVisible(any);
    for (qsizetype i = 0; i < _tabChips.size(); ++i)
        _tabChips.at(i)->setChecked(i == _tab);
    const QString id = any ? _connections.first().id : QString();
    if (_overview && _overview->connection().id == id) {
        _overview->setConnection(_connections.first());
        return;
    }
    // Another connection gets an overview of its own, from its first tab.
    delete _overview;
    if (!any)
        return;
    if (_tab != 0) {
        _tab = 0;
        for (qsizetype i = 0; i < _tabChips.size(); ++i)
            _tabChips.at(i)->setChecked(i == 0);
    }
    _overview = new ExchangeOverview(_connections.first(), _tab);
    _overviewSlot->addWidget(_overview);
}

} // namespace talvix
