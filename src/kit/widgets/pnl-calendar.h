#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/pnl-day.h"
#include "state/load.h"

#include <chrono>
#include <functional>
#include <optional>

namespace talvix {

class AppColors;
class PnlGrid;
class ProgressRing;
class TextView;

// Realized profit and loss per UTC day as a heat map: weeks as columns from Monday to Sunday ending with
// the current week, each day coloured by its P&L, with a hover text per day, month labels, a legend and
// the net, profit-day and loss-day totals. Amounts are always US dollars.
//
// Given a loader (a connection's last 182 days) it loads at once and again every 60 s while it is shown,
// keeping the last days it got through failed reloads; the totals of days loaded are summed in a worker.
// Given a list of days (a trader's public profile) it only shows them. Made for one connection: another
// connection gets a new calendar; one made again for the same connection may be given the days the last
// one loaded, which it shows while it loads.
class PnlCalendar : public QWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<ApiResult<QList<PnlDay>>>()>;

    struct Options
    {
        Loader load{};
        // When given, the loader is not used.
        std::optional<QList<PnlDay>> days{};
        // With a loader: the days loaded last for the same connection, shown until it answers, so that a
        // calendar made again (its tab shown again) does not grow and draw again as it enters.
        std::optional<QList<PnlDay>> lastLoaded{};
        // The card's outer width when the caller knows it; otherwise it takes the width it is given.
        std::optional<int> width{};
    };

    explicit PnlCalendar(Options options, QWidget *parent = nullptr);

    // Shows another list of days (a calendar made with days).
    void setDays(QList<PnlDay> days);

    const std::optional<QList<PnlDay>> &days() const { return _days; }
    const std::optional<QString> &error() const { return _error; }

    // The reload's rhythm: 60 s (tests shorten it).
    static std::chrono::milliseconds reloadInterval;

    // Geometry, in pixels: a cell, the pitch from one cell to the next, the row-label column.
    static constexpr qreal kCell = 11;
    static constexpr qreal kPitch = 13.5;
    static constexpr qreal kLabels = 24;
    // Weeks shown in a grid this wide: as many as fit, 4 to 26.
    static int weekColumns(qreal gridWidth);
    // From 500 px of content on, the totals stand in a 170 px column beside a grid 186 px narrower;
    // below, under a grid as wide as the content.
    struct ContentLayout
    {
        bool sideBySide = false;
        qreal gridWidth = 0;
    };
    static ContentLayout contentLayout(qreal contentWidth);
    // The calendar date in UTC at `now`, whatever the user's zone.
    static QDate today(const QDateTime &now);
    // The Monday of the first column when the last column is the week of `today`.
    static QDate firstMonday(const QDate &today, int columns);
    // "2024-03-05": a day as stored (the UTC date of a PnlDay).
    static QString key(const QDate &date);
    // The month name over a column: the first column's always, another only where the month changes.
    static QString monthLabel(const QDate &firstMonday, int column);
    // A cell's fill; transparent for a day after today.
    static QColor cellFill(const std::optional<PnlDay> &day, bool future, double scale,
                           const AppColors &colors);
    // "2024-03-05\nNo trades", or the key, the signed dollars and the trades closed.
    static QString hoverText(const QString &key, const std::optional<PnlDay> &day);
    // Net, profit and loss over all days, as the three figures show them.
    struct Totals
    {
        int profitDays = 0;
        double profit = 0;
        int lossDays = 0;
        double loss = 0; // 0 or below
        double net = 0;
    };
    static Totals stats(const QList<PnlDay> &days);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // The loader brought days other than those shown.
    void daysLoaded(const QList<PnlDay> &days);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Days loaded, with their totals.
    struct Loaded
    {
        QList<PnlDay> days;
        Totals totals;
    };
    static QCoro::Task<ApiResult<Loaded>> loadSummed(Loader load);

    void _apply(const Loaded &loaded);
    void _refresh();
    // Places every part for this outer width; the height used.
    int _arrange(int width, bool apply) const;

    std::optional<QList<PnlDay>> _days;
    Totals _totals; // of _days
    std::optional<QString> _error;
    QDate _drawnFor; // the day that was today when the days were last drawn
    Load<Loaded> _pnl;

    QWidget *_caption;
    QWidget *_legend;
    TextView *_errorText;
    ProgressRing *_spinner;
    PnlGrid *_grid;
    QList<QWidget *> _figures; // net, profit, loss
};

} // namespace talvix
