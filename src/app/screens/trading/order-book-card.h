#pragma once

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/trading-models.h"
#include "widgets/painted-button.h"

#include <optional>

namespace talvix {

class TextView;
class TradeDesk;

// One level of a side of the book: its price in the side's colour, the amount and the total, over a depth
// bar from the left edge. A tap writes the price into that side's order card. Read as its side ("Buyers")
// and figures, told again only when they change.
class DepthRow : public PaintedButton
{
    Q_OBJECT
public:
    DepthRow(const QColor &colour, const QString &side, QWidget *parent = nullptr);

    void setLevel(const QString &price, const QString &amount, const QString &total, double fraction);
    double fraction() const { return _fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _colour;
    QString _side;
    QString _price;
    QString _amount;
    QString _total;
    double _fraction = 0;
};

// The live order book of the selected market: Buyers (bids) and Sellers (asks), at most 9 levels each,
// side by side from 620 px on, or why the market's book did not come. Its title row opens the risk
// calculator and marks the book "Live", or, when a poll after it failed, the time it came. The levels are one
// Tab stop, the one last used: Up and Down move along them, buyers then sellers, Home and End go to the ends,
// Left and Right across to the other side. The price of the level with the keyboard is said again when it
// changes, and the price a level writes into a card is said.
class OrderBookCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLevels = 9;

    explicit OrderBookCard(TradeDesk &desk, QWidget *parent = nullptr);

    void refresh();

    // Each shown level's share of the deepest: the running sum of `total` over the first 9 levels as sent,
    // over its largest value; all 0 when that is not above 0.
    static QList<double> depthFractions(const QList<DepthLevel> &levels);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_column(bool bid);
    // The shown levels in keyboard order.
    QList<DepthRow *> _shownLevels() const;
    // Makes `row` the book's one Tab stop.
    void _makeEntry(DepthRow *row);
    bool _moveFocus(int key);
    void _fill(bool bid, const QList<DepthLevel> &levels);
    // Without levels: why the book did not come, else that it has none.
    void _showEmpty(const std::optional<QString> &error);
    QCoro::Task<> _openRiskCalculator();

    TradeDesk &_desk;
    TextView *_symbol;
    QWidget *_liveDot;
    TextView *_mark; // "Live", or since when the book shown stands
    TextView *_empty;
    QWidget *_depth;
    QList<DepthRow *> _bids;
    QList<DepthRow *> _asks;
    DepthRow *_entry = nullptr;
};

} // namespace talvix
