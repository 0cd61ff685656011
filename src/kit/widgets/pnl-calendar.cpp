/*
 * Draws daily profit and loss as a grid of weeks beside or above three totals, with a spinner or
 * an error text in their place until there are days. Days are either given by the owner or loaded
 * and summed by loadSummed() at an interval; a result passes through _apply(), which drops it when
 * nothing changed, to _refresh(), which fills the children and places them. _arrange() does both
 * the measuring and the placing. The static helpers at the end turn dates and figures into
 * columns, keys, labels, colours and text, and the grid builds on them.
 */
#include "pnl-calendar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/in-worker.h"
#include "core/number-text.h"
#include "state/poller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/focus-ring.h"
#include "widgets/progress-ring.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <cmath>

namespace talvix {

using namespace std::chrono_literals;

namespace {
constexpr int kMargin = 16;
constexpr int kHeaderGap = 12;
constexpr qreal kMonthRow = 14;
constexpr int kSpinnerArea = 60;
constexpr int kPanelWidth = 170;

QFont captionFont(qreal size)
{
    QFont font = TextView::font(size, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

// A total of one side: "+$12.50" for profits, "-$4.00" for losses, also when there are none ("-$0.00").
QString sideTotal(const QString &sign, double magnitude)
{
    const QString amount = withDollarSign(placesText(magnitude, 2));
    // A magnitude that is not a real figure goes without the sign, as the bare text.
    return isRealFigure(magnitude) ? sign + amount : amount;
}

QString plural(int count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// "Loss", five swatches from a strong loss to a strong profit, "Profit".
class Legend : public QWidget
{
public:
    Legend()
    {
        setAccessibleRole(this, QAccessible::StaticText);
        setAccessibleName(QStringLiteral("Colour scale from loss to profit"));
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(TextView::font(11));
        // Must match the steps of paintEvent(): the first word, five swatches that take 13 pixels
        // each, and the last word. The spaces inside the two strings are part of the measured
        // width.
        return {qCeil(metrics.horizontalAdvance(QStringLiteral("Loss ")) + 5 * 13 +
                      metrics.horizontalAdvance(QStringLiteral(" Profit"))),
                qCeil(std::max(12.0, metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = TextView::font(11);
        const QFontMetricsF metrics(font);
        p.setFont(font);
        p.setPen(colors.text(0.5));
        const QString loss = QStringLiteral("Loss ");
        p.drawText(QRectF(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, loss);
        qreal x = metrics.horizontalAdvance(loss);
        const QList<QColor> swatches{AppColors::withOpacity(AppColors::loss(), 0.85),
                                     AppColors::withOpacity(AppColors::loss(), 0.45), colors.text(0.08),
                                     AppColors::withOpacity(AppColors::gain(), 0.45),
                                     AppColors::withOpacity(AppColors::gain(), 0.85)};
        for (const QColor &swatch : swatches) {
            p.setPen(Qt::NoPen);
            p.setBrush(swatch);
            // The shift of 1.5 centres the 10 pixel swatch in its 13 pixel step.
            drawRoundedRectInBands(p, QRectF(x + 1.5, (height() - 10) / 2.0, 10, 10), 2);
            x += 13;
        }
        p.setPen(colors.text(0.5));
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral(" Profit"));
    }
};

// A small caption over a bold value.
class Figure : public QWidget
{
public:
    Figure(const QString &name)
    {
        setObjectName(name);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        caption = new TextView({}, captionFont(10), [](const AppColors &c) { return c.text(0.5); });
        caption->setObjectName(name + QStringLiteral("Caption"));
        value =
            new TextView({}, TextView::font(16, QFont::Bold), [](const AppColors &c) { return c.text(); });
        value->setObjectName(name + QStringLiteral("Value"));
        column->addWidget(caption);
        column->addWidget(value);
    }

    void set(const QString &captionText, const QString &valueText, const QColor &colour)
    {
        caption->setText(captionText);
        value->setText(valueText);
        // The colour is captured by value, since the role outlives this call and its reference
        // parameter.
        value->setColourRole([colour](const AppColors &) { return colour; });
    }

    // The layout makes the Figure the parent of both labels, so they are deleted with it.
    TextView *caption;
    TextView *value;
};
} // namespace

// The weeks of the calendar: month labels, row labels and one cell per day, with the day's text on hover.
// The day of each row that is labelled, Monday first.
const QStringList kRowLabels{QStringLiteral("Mon"), {}, QStringLiteral("Wed"), {},
                             QStringLiteral("Fri"), {}, QStringLiteral("Sun")};

// Keeps only the days, the colour scale and the keyboard's day. Which dates are on show is worked
// out anew in frame() from the width and the UTC date, so painting, hovering and keys agree after
// a resize or at midnight without stored positions.
class PnlGrid : public QWidget
{
public:
    static constexpr qreal kHeight = kMonthRow + 7 * PnlCalendar::kPitch;

    PnlGrid()
    {
        setObjectName(QStringLiteral("pnlGrid"));
        setAccessibleRole(this, QAccessible::Chart);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus); // the arrows go from day to day
    }

    void setDays(const QList<PnlDay> &days)
    {
        _byKey.clear();
        // The scale becomes the largest absolute figure in the whole list, including days older
        // than the grid shows: +50 and -200 give 200. It stays 0 when there are no days or all of
        // them are zero, which cellFill() checks before it divides.
        _scale = 0;
        for (const PnlDay &day : days) {
            _byKey.insert(PnlCalendar::key(day.date.date()), day); // a later day replaces an earlier one
            _scale = std::max(_scale, std::abs(day.pnl));
        }
        describe();
        update();
    }

    // The date shown at a point, when the point is on a cell.
    std::optional<QDate> dateAt(const QPointF &point) const
    {
        const Frame f = frame();
        // Rounding down rather than towards zero matters left of the cells: a point over the row
        // labels gives -1 and is refused, where a plain cast would make it column 0. The same
        // holds for the month labels above the rows.
        const int column = int(std::floor((point.x() - PnlCalendar::kLabels) / PnlCalendar::kPitch));
        const int row = int(std::floor((point.y() - kMonthRow) / PnlCalendar::kPitch));
        if (column < 0 || column >= f.columns || row < 0 || row > 6)
            return std::nullopt;
        // The date can lie after today, in the rest of the last week; the caller has to check for
        // that.
        return f.firstMonday.addDays(7 * column + row);
    }

    std::optional<PnlDay> dayOf(const QDate &date) const
    {
        const auto found = _byKey.constFind(PnlCalendar::key(date));
        return found == _byKey.cend() ? std::nullopt : std::optional<PnlDay>(*found);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const std::optional<QDate> date = dateAt(help->pos());
            // Cells after today are not filled, so they get no text either, and a tip still up
            // from another cell is taken down.
            if (date && *date <= frame().today)
                QToolTip::showText(help->globalPos(),
                                   PnlCalendar::hoverText(PnlCalendar::key(*date), dayOf(*date)), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

    // The width decides how many weeks are shown, and the accessible name and description state
    // them, so they are written again.
    void resizeEvent(QResizeEvent *) override { describe(); }

    // Up and Down go to the day before and after, Left and Right a week back and on, as the cells stand.
    void keyPressEvent(QKeyEvent *event) override
    {
        static const QHash<int, int> steps{
            {Qt::Key_Up, -1}, {Qt::Key_Down, 1}, {Qt::Key_Left, -7}, {Qt::Key_Right, 7}};
        const auto step = steps.constFind(event->key());
        // The keypad flag is let through because some platforms set it on the plain arrow keys.
        // With another modifier the key goes to the base class, so that combinations stay free for
        // others.
        if (step == steps.cend() || (event->modifiers() & ~Qt::KeypadModifier)) {
            QWidget::keyPressEvent(event);
            return;
        }
        const Frame f = frame();
        const QDate next = current(f).addDays(*step);
        // The whole step is refused, not shortened: with today on Wednesday 10 January, Right from
        // Thursday 4 January would land on the 11th, so the day stays the 4th. The key still
        // counts as handled and does not travel to the parent.
        if (next < f.firstMonday || next > f.today)
            return; // stays on the first or last day shown
        _current = next;
        tellCurrent();
        update();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        tellCurrent();
        update();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        // Takes down the tip that tellCurrent() put up for the keyboard, which would otherwise
        // stay beside a grid that has lost the focus.
        QToolTip::hideText();
        update();
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        const Frame f = frame();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont small = TextView::font(9.5);
        p.setFont(small);
        p.setPen(colors.text(0.45));
        for (int c = 0; c < f.columns; ++c) {
            const QString month = PnlCalendar::monthLabel(f.firstMonday, c);
            if (!month.isEmpty())
                p.drawText(QPointF(PnlCalendar::kLabels + c * PnlCalendar::kPitch, 10), month);
        }
        for (int r = 0; r < 7; ++r)
            p.drawText(
                QRectF(0, kMonthRow + r * PnlCalendar::kPitch, PnlCalendar::kLabels, PnlCalendar::kCell),
                Qt::AlignLeft | Qt::AlignVCenter, kRowLabels.at(r));
        for (int c = 0; c < f.columns; ++c) {
            for (int r = 0; r < 7; ++r) {
                const QDate date = f.firstMonday.addDays(7 * c + r);
                const QRectF cell(PnlCalendar::kLabels + c * PnlCalendar::kPitch,
                                  kMonthRow + r * PnlCalendar::kPitch, PnlCalendar::kCell,
                                  PnlCalendar::kCell);
                p.setPen(Qt::NoPen);
                p.setBrush(PnlCalendar::cellFill(dayOf(date), date > f.today, _scale, colors));
                drawRoundedRectInBands(p, cell, 2.5);
                if (date == f.today) {
                    p.setBrush(Qt::NoBrush);
                    // The one pixel pen is centred on its path, so the box below is drawn in by
                    // half a pixel to keep the outline inside the cell.
                    p.setPen(QPen(AppColors::accent(), 1));
                    drawRoundedRectInBands(p, cell.adjusted(0.5, 0.5, -0.5, -0.5), 2.5);
                }
            }
        }
        // Drawn after all cells, because the ring reaches two pixels beyond its own cell and a
        // neighbour painted later could cover it.
        if (hasFocus())
            paintFocusRing(p, cellBox(f, current(f)).adjusted(-2, -2, 2, 2), 4, colors);
    }

private:
    // The dates of one moment, read together. A handler takes one Frame and passes it on, so that
    // its column count, today and first Monday belong together even if the day changes while it
    // runs.
    struct Frame
    {
        int columns;
        QDate today;
        QDate firstMonday;
    };

    Frame frame() const
    {
        const int columns = PnlCalendar::weekColumns(width());
        const QDate today = PnlCalendar::today(QDateTime::currentDateTimeUtc());
        return {columns, today, PnlCalendar::firstMonday(today, columns)};
    }

    // The box of a date's cell, counted in days from the first Monday: 9 days on is column 1, row
    // 2, the Wednesday of the second week. The date must not lie before the first Monday, or the
    // remainder turns negative; current() ensures that.
    static QRectF cellBox(const Frame &f, const QDate &date)
    {
        const qint64 offset = f.firstMonday.daysTo(date);
        return {PnlCalendar::kLabels + qreal(offset / 7) * PnlCalendar::kPitch,
                kMonthRow + qreal(offset % 7) * PnlCalendar::kPitch, PnlCalendar::kCell, PnlCalendar::kCell};
    }

    // The day the keyboard is on: today until the arrows moved it, and while the day moved to is shown.
    QDate current(const Frame &f) const
    {
        // A chosen day that a narrower grid no longer shows is passed over but not forgotten, so
        // it is current again once the grid is wide enough.
        return _current && *_current >= f.firstMonday && *_current <= f.today ? *_current : f.today;
    }

    // The day's hover text, shown by its cell and read out.
    void tellCurrent()
    {
        const Frame f = frame();
        const QDate date = current(f);
        const QString text = PnlCalendar::hoverText(PnlCalendar::key(date), dayOf(date));
        // Only the spoken text is joined with commas; the tip keeps its lines.
        AccessibleAlerts::say(this, QString(text).replace(QLatin1Char('\n'), QStringLiteral(", ")));
        QToolTip::showText(mapToGlobal(cellBox(f, date).bottomRight().toPoint()), text, this);
    }

    // What the cells say, for screen readers: the weeks shown and every day with trades in them.
    void describe()
    {
        const Frame f = frame();
        QStringList months;
        for (int c = 0; c < f.columns; ++c)
            months << PnlCalendar::monthLabel(f.firstMonday, c);
        // Columns that start no new month give empty labels, and so do the unlabelled rows below;
        // left in, they would put stray commas into the name.
        months.removeAll(QString());
        QStringList rows = kRowLabels;
        rows.removeAll(QString());
        // The labels around the cells as well: a screen reader reads no description out of focus.
        setAccessibleName(QStringLiteral("Daily P&L, the last %1 weeks; %2; %3")
                              .arg(f.columns)
                              .arg(months.join(QStringLiteral(", ")), rows.join(QStringLiteral(", "))));
        // How many days had trades, not each of them: a screen reader reads the description whenever the
        // keyboard comes in, and half a year of days takes minutes. The arrows read each day.
        int traded = 0;
        // Counts only the days on show, up to and including today, so days in the list that are
        // older than the first Monday are left out.
        for (QDate date = f.firstMonday; date <= f.today; date = date.addDays(1))
            traded += dayOf(date).has_value();
        setAccessibleDescription(
            traded == 0 ? QStringLiteral("No trades")
                        : QStringLiteral("%1 %2 with trades; Up and Down move a day, Left and Right a week")
                              .arg(traded)
                              .arg(traded == 1 ? QStringLiteral("day") : QStringLiteral("days")));
    }

    QHash<QString, PnlDay> _byKey;
    double _scale = 0;
    std::optional<QDate> _current;
};

std::chrono::milliseconds PnlCalendar::reloadInterval = 60s;

PnlCalendar::PnlCalendar(Options options, QWidget *parent)
    : QWidget(parent), _days(options.days ? std::move(options.days) : std::move(options.lastLoaded)),
      _pnl([load = options.load] { return loadSummed(load); },
           [this](const Loaded &loaded) { _apply(loaded); })
{
    setObjectName(QStringLiteral("pnlCalendar"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (options.width)
        setFixedWidth(*options.width);

    auto *caption = new TextView(
        QStringLiteral("PROFIT & LOSS CALENDAR"), captionFont(11),
        [](const AppColors &c) { return c.text(0.55); }, 1, this);
    setAccessibleRole(caption, QAccessible::Heading);
    _caption = caption;
    _legend = new Legend;
    _legend->setParent(this);
    _errorText = new TextView(
        {}, TextView::font(13), [](const AppColors &c) { return c.text(0.5); }, 3, this);
    _errorText->setObjectName(QStringLiteral("pnlCalendarError"));
    _spinner = new ProgressRing(20, 2.5, this);
    _grid = new PnlGrid;
    _grid->setParent(this);
    _grid->setObjectName(QStringLiteral("pnlGrid"));
    for (const char *name : {"pnlNet", "pnlProfit", "pnlLoss"}) {
        auto *figure = new Figure(QLatin1String(name));
        figure->setParent(this);
        _figures << figure;
    }

    // Days given by the owner are never polled over. The test still holds after the move in the
    // initialiser list, since a moved-from std::optional goes on holding a value. Days from
    // lastLoaded are shown at once and do get reloaded.
    if (!options.days && options.load) {
        // A failed reload keeps the days shown.
        _pnl.onFailure([this](const ApiFailure &failure) {
            if (!_days)
                _error = failure.text;
            _refresh();
        });
        auto *poller = new Poller(
            reloadInterval, [this] { return _pnl.run(); }, this);
        _pnl.start();
        poller->start();
    }
    // Days handed in come without totals, and _refresh() reads _totals as soon as there are days,
    // so they are summed first.
    if (_days)
        _totals = stats(*_days);
    _refresh();
}

void PnlCalendar::setDays(QList<PnlDay> days)
{
    // The sums come before the move, which leaves the parameter without its days.
    _totals = stats(days);
    _days = std::move(days);
    _refresh();
}

QCoro::Task<ApiResult<PnlCalendar::Loaded>> PnlCalendar::loadSummed(Loader load)
{
    // The loader is a by-value parameter, so the coroutine keeps its own copy across the
    // suspensions below. A failure of the load is passed on as it is, and nothing is summed.
    auto loading = load();
    const ApiResult<QList<PnlDay>> days = co_await std::move(loading);
    if (!days)
        co_return days.failure();
    auto summing = inWorker([days = days.value()] { return Loaded{days, stats(days)}; });
    const Loaded loaded = co_await std::move(summing);
    co_return loaded;
}

void PnlCalendar::_apply(const Loaded &loaded)
{
    // A poll that brings the days shown draws nothing again, unless a new day began meanwhile.
    if (!_error && _days == loaded.days && _drawnFor == today(QDateTime::currentDateTimeUtc()))
        return;
    _days = loaded.days;
    _totals = loaded.totals;
    _error.reset();
    _refresh();
    // Emitted last, so that a listener finds the calendar already showing the new days.
    emit daysLoaded(loaded.days);
}

void PnlCalendar::_refresh()
{
    // One of three states is on show: an error hides everything else, days show the grid and
    // figures, and with neither the spinner runs. _arrange() branches in the same order and must
    // stay in step.
    const bool content = !_error && _days;
    _errorText->setVisible(_error.has_value());
    _errorText->setText(_error.value_or(QString()));
    _spinner->setVisible(!_error && !_days);
    _grid->setVisible(content);
    for (QWidget *figure : std::as_const(_figures))
        figure->setVisible(content);
    if (content) {
        // Remembers the day this drawing is for; _apply() compares it, so that equal days are
        // still drawn again once a new day has begun.
        _drawnFor = today(QDateTime::currentDateTimeUtc());
        _grid->setDays(*_days);
        const Totals &totals = _totals;
        // The list holds plain widgets, but the constructor fills it with Figures in the order
        // net, profit, loss. These casts and indexes rely on that order.
        auto *net = static_cast<Figure *>(_figures.at(0));
        net->set(QStringLiteral("NET P&L"), signedDollarText(totals.net),
                 totals.net >= 0 ? AppColors::gain() : AppColors::loss());
        static_cast<Figure *>(_figures.at(1))
            ->set(QStringLiteral("PROFIT · ") + plural(totals.profitDays, "DAY", "DAYS"),
                  sideTotal(QStringLiteral("+"), totals.profit), AppColors::gain());
        static_cast<Figure *>(_figures.at(2))
            ->set(QStringLiteral("LOSS · ") + plural(totals.lossDays, "DAY", "DAYS"),
                  sideTotal(QStringLiteral("-"), std::abs(totals.loss)), AppColors::loss());
    }
    updateGeometry();
    // Placed here as well as in resizeEvent(), because new content can move the children while the
    // calendar's own size stays the same, and then no resize event comes.
    _arrange(width(), true);
    update();
}

// Walks the layout from top to bottom and returns the height it needs, margins included. It moves
// the children only when `apply` is set, so heightForWidth() can ask for any width without
// disturbing them, and both uses follow the same sums.
int PnlCalendar::_arrange(int width, bool apply) const
{
    const int inner = std::max(0, width - 2 * kMargin);
    int y = kMargin;
    const QSize caption = _caption->sizeHint();
    const QSize legend = _legend->sizeHint();
    // Caption and legend share a line only with at least 12 pixels between them. At a width of 560
    // the inner width is 528, so 200 and 130 fit, needing 342; otherwise the legend goes below.
    if (caption.width() + 12 + legend.width() <= inner) {
        const int line = std::max(caption.height(), legend.height());
        if (apply) {
            _caption->setGeometry(kMargin, y + (line - caption.height()) / 2, caption.width(),
                                  caption.height());
            _legend->setGeometry(kMargin + inner - legend.width(), y + (line - legend.height()) / 2,
                                 legend.width(), legend.height());
        }
        y += line;
    } else {
        if (apply) {
            _caption->setGeometry(kMargin, y, std::min(caption.width(), inner), caption.height());
            _legend->setGeometry(kMargin, y + caption.height() + 6, legend.width(), legend.height());
        }
        y += caption.height() + 6 + legend.height();
    }
    y += kHeaderGap;

    if (_error) {
        const int height = _errorText->heightForWidth(inner);
        if (apply)
            _errorText->setGeometry(kMargin, y, inner, height);
        y += height;
    } else if (!_days) {
        if (apply)
            _spinner->move(kMargin + (inner - _spinner->width()) / 2,
                           y + (kSpinnerArea - _spinner->height()) / 2);
        y += kSpinnerArea;
    } else {
        const ContentLayout layout = contentLayout(inner);
        const int gridHeight = qCeil(PnlGrid::kHeight);
        if (apply)
            _grid->setGeometry(kMargin, y, int(layout.gridWidth), gridHeight);
        if (layout.sideBySide) {
            // The figures' column ends at the right margin: at a width of 560 the grid takes 342,
            // the figures start at 374, and their 170 pixels reach 544, which is 16 short of the
            // edge.
            const int x = kMargin + int(layout.gridWidth) + 16;
            int figureY = y;
            for (QWidget *figure : _figures) {
                const int height = figure->sizeHint().height();
                if (apply)
                    figure->setGeometry(x, figureY, kPanelWidth, height);
                figureY += height + 14;
            }
            // The loop adds a gap after the last figure too, so 14 comes off again; the taller of
            // grid and figures then sets the height.
            y = std::max(y + gridHeight, figureY - 14);
        } else {
            y += gridHeight + 12;
            int x = kMargin;
            int lineHeight = 0;
            for (QWidget *figure : _figures) {
                const QSize size = figure->sizeHint().boundedTo(QSize(inner, QWIDGETSIZE_MAX));
                // Wraps only when the line already holds a figure, so a wide one never leaves an
                // empty line above it. At an inner width of 328, figures 120 wide stand at 16 and
                // 160; the third would reach 424, past 344, and starts a new line.
                if (x > kMargin && x + size.width() > kMargin + inner) {
                    x = kMargin;
                    y += lineHeight + 12;
                    lineHeight = 0;
                }
                if (apply)
                    figure->setGeometry(x, y, size.width(), size.height());
                x += size.width() + 24;
                lineHeight = std::max(lineHeight, size.height());
            }
            y += lineHeight;
        }
    }
    return y + kMargin;
}

int PnlCalendar::heightForWidth(int width) const
{
    return _arrange(width, false);
}

QSize PnlCalendar::sizeHint() const
{
    // A fixed width shows up as the maximum width, so the hint follows it; without a limit it is
    // 560. The height is then worked out for that same width.
    const int width = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : 560;
    return {width, heightForWidth(width)};
}

void PnlCalendar::resizeEvent(QResizeEvent *)
{
    _arrange(width(), true);
}

void PnlCalendar::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 16);
}

int PnlCalendar::weekColumns(qreal gridWidth)
{
    // Only whole columns count, held between 4 and 26: room for 31.7 gives 26, and room for 2.3,
    // or less than the labels need, gives 4.
    return std::clamp(int(std::floor((gridWidth - kLabels) / kPitch)), 4, 26);
}

PnlCalendar::ContentLayout PnlCalendar::contentLayout(qreal contentWidth)
{
    if (contentWidth >= 500)
        return {true, contentWidth - 186};
    return {false, contentWidth};
}

QDate PnlCalendar::today(const QDateTime &now)
{
    // The calendar's days turn over at midnight UTC, not local time: 23:30 on 9 January, five
    // hours behind UTC, is already the 10th here.
    return now.toUTC().date();
}

QDate PnlCalendar::firstMonday(const QDate &today, int columns)
{
    // Qt counts Monday as 1 and Sunday as 7, so a Monday goes back no days and a Sunday six. For
    // Wednesday 10 January 2024 and 4 columns this gives 8 January, and the line below 18 December
    // 2023.
    const QDate lastMonday = today.addDays(-(today.dayOfWeek() - 1));
    return lastMonday.addDays(-7 * qint64(columns - 1));
}

QString PnlCalendar::key(const QDate &date)
{
    // Padded with zeros, as in "2024-01-05". The grid stores and looks up days by this text, and
    // hoverText() shows it as its first line.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString PnlCalendar::monthLabel(const QDate &firstMonday, int column)
{
    static const QStringList names{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                   QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                   QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                   QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const QDate monday = firstMonday.addDays(7 * qint64(column));
    // A month is named over the first column whose Monday falls in it, and column 0 always has a
    // label. From 18 December 2023 the columns read "Dec", nothing, "Jan", nothing.
    if (column > 0 && firstMonday.addDays(7 * qint64(column - 1)).month() == monday.month())
        return {};
    return names.at(monday.month() - 1);
}

QColor PnlCalendar::cellFill(const std::optional<PnlDay> &day, bool future, double scale,
                             const AppColors &colors)
{
    if (future)
        return Qt::transparent;
    if (!day)
        return colors.text(0.05);
    // A day that traded but came out even is a little stronger than one without trades. The check
    // on the scale also keeps the division below from dividing by zero.
    if (day->pnl == 0 || scale == 0)
        return colors.text(0.10);
    // Starts at 0.25 so that the smallest result still shows its colour, and ends at 0.95 for the
    // largest. A loss of 50 on a scale of 200 gives 0.25 + 0.7 * 0.25 = 0.425.
    const double strength = 0.25 + 0.7 * std::min(1.0, std::abs(day->pnl) / scale);
    return AppColors::withOpacity(day->pnl > 0 ? AppColors::gain() : AppColors::loss(), strength);
}

QString PnlCalendar::hoverText(const QString &key, const std::optional<PnlDay> &day)
{
    if (!day)
        return key + QStringLiteral("\nNo trades");
    return key + QLatin1Char('\n') + signedDollarText(day->pnl) + QLatin1Char('\n') +
           QString::number(day->trades) +
           (day->trades == 1 ? QStringLiteral(" trade") : QStringLiteral(" trades")) +
           QStringLiteral(" closed");
}

PnlCalendar::Totals PnlCalendar::stats(const QList<PnlDay> &days)
{
    Totals totals;
    for (const PnlDay &day : days) {
        // A day of exactly zero counts on neither side. Losses are summed with their sign, so
        // 12.5, -4 and 0 give a profit of 12.5, a loss of -4 and a net of 8.5; _refresh() drops
        // the sign before it writes the loss.
        if (day.pnl > 0) {
            ++totals.profitDays;
            totals.profit += day.pnl;
        } else if (day.pnl < 0) {
            ++totals.lossDays;
            totals.loss += day.pnl;
        }
    }
    totals.net = totals.profit + totals.loss;
    return totals;
}

} // namespace talvix
