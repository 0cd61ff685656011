#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-models.h"

namespace talvix {

class AnimatedCount;
class ExchangeAccount;
class KeyedRows;
class Pill;
class TextView;

// The account's open positions at a glance: the total unrealized P&L, its share of the margin tied up,
// and one row per position with its side, leverage, P&L, entry and targets. A tap on a position's targets
// opens the TP/SL editor; a saved edit reloads the account.
class UnrealizedPnlCard : public QWidget
{
    Q_OBJECT
public:
    explicit UnrealizedPnlCard(ExchangeAccount &account, QWidget *parent = nullptr);

    // The total as a share of the positions' margin (size × entry over the leverage, the whole notional
    // without one), in percent; 0 without margin.
    static double marginPct(const QList<ExchangePosition> &positions, double totalPnl);
    // The gauge's current price: the mark, else the entry without a size, else the mark the P&L implies.
    static double effectiveMark(const ExchangePosition &position);
    // "—" for 0 or less; "$" with 2 decimals from 1000, 4 from 1, else 6.
    static QString fmtPrice(double price);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _refresh();
    QCoro::Task<> _openEditor(ExchangePosition position);

    QPointer<ExchangeAccount> _account;
    AnimatedCount *_total;
    TextView *_margin;
    Pill *_open = nullptr;
    QWidget *_openSlot;
    KeyedRows *_rows;
};

} // namespace talvix
