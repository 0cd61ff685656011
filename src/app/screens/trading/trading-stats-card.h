#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-models.h"
#include "services/shell/export.service.h"
#include "services/trading/history-store.h"
#include "services/trading/trade-history.h"
#include "services/trading/trading-stats.h"

#include <optional>

class QPainter;
class QVBoxLayout;

namespace talvix {

class LoadStateView;

// Draws an equity curve: a line through the points over a soft fill, and the zero line where 0 is in range.
// Green when the result is 0 or above, red below. The points are those drawn of a curve of `count` points
// (thinnedCurve).
class EquityCurvePainter
{
public:
    EquityCurvePainter(const QList<CurvePoint> &points, int count, bool positive, QColor grid);
    // Fewer than two points draw nothing.
    void paint(QPainter &painter, const QSizeF &size) const;
    // Where point `index` of `count` with `value` lies in a box of `size`, between `lo` and `lo + range`.
    static QPointF position(int index, int count, double value, double lo, double range, const QSizeF &size);
    // The lowest point and the span up to the highest; a flat curve spans 1.
    static std::pair<double, double> scale(const QList<CurvePoint> &points);

private:
    const QList<CurvePoint> &_points;
    int _count;
    bool _positive;
    QColor _grid;
};

// "Trading Stats": what one connection's closed positions add up to (win rate, equity curve, fourteen
// figures, long against short, P&L by weekday, journal tag and pair) and, from the overview's open
// positions and USDT holding, the account's margin and exposure. Its header opens the achievements, the
// recap and the trader card, and exports the closed trades. Takes the history and the journal when made
// (HistoryStore), and each later history of the connection, their figures worked out in a worker; the
// account part follows the overview. Money follows the display currency.
class TradingStatsCard : public QWidget
{
    Q_OBJECT
public:
    // What the overview holds of the account.
    struct Account
    {
        QList<ExchangePosition> positions;
        double usdtFree = 0;
        double usdtLocked = 0;

        bool operator==(const Account &) const = default;
    };

    TradingStatsCard(QString connectionId, Account account, QWidget *parent = nullptr);

    // The overview loaded the account again: the account part redraws when it changed.
    void setAccount(Account account);

    bool isLoading() const { return _history.isLoading(); }
    // The closed positions, in the order the service sent them.
    QList<PositionHistoryEntry> closed() const { return _trades.closed(); }

    QCoro::Task<ExportResult> exportStats() const;
    const QList<TagStat> &tagStats() const { return _trades.tags; }

    // One figure tile: a label, the value ("—" when there is none) and an optional colour and second line.
    struct Tile
    {
        QString label;
        QString value;
        std::optional<QColor> color;
        QString sub;
    };
    static QList<Tile> tilesOf(const Stats &stats);
    // Tile columns for the card's inner width: 4 from 560 px, 3 from 360 px, else 2.
    static int tileColumns(int width);
    // The margin bar's colour: red above 80 %, the accent up to it.
    static QColor marginColour(double usage);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _apply(const ClosedTrades &loaded);
    void _refresh();
    QWidget *_buildBody();
    QWidget *_buildHeader();
    QWidget *_accountSection(bool withHeading) const;
    // The body's place for the account part, which a new account fills again alone.
    void _addAccountPart(QWidget *body, bool withHeading);
    void _fillAccountPart();

    QString _connectionId;
    Account _account;
    ClosedTrades _trades;
    HistoryLoad<ClosedTrades> _history;

    QList<QWidget *> _headerButtons;
    LoadStateView *_state;
    QVBoxLayout *_bodySlot;
    QWidget *_body = nullptr;
    QPointer<QWidget> _accountBox; // in the body
    bool _accountHeading = false;
};

} // namespace talvix
