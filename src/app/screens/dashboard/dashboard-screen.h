#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-models.h"

class QHBoxLayout;
class QVBoxLayout;

namespace talvix {

class ChoiceChip;
class ExchangeOverview;
class TextButton;

// The dashboard, tab 0 of the home shell. For now it connects and manages exchange accounts and shows the
// overview of the first connection with its tabs.
class DashboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);

    ExchangeOverview *overview() const;
    const QList<ExchangeConnection> &connections() const { return _connections; }

    QCoro::Task<> _loadConnections();
    QCoro::Task<> _openConnect();
    QCoro::Task<> _openManage();

private:
    void _selectTab(int tab);
    void _refresh();

    QList<ExchangeConnection> _connections;
    int _tab = 0;
    TextButton *_manage;
    QWidget *_tabs;
    QList<ChoiceChip *> _tabChips;
    QVBoxLayout *_overviewSlot;
    QPointer<ExchangeOverview> _overview;
};

} // namespace talvix
