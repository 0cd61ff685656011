/*
 * Loads the closed trades of one connection and shows them as a card of figures and charts, with
 * the account's margin and exposure at the end. A finished load goes through _apply to _refresh,
 * which throws the body away and builds a new one from _trades. A change of currency also ends in
 * _refresh, as amounts are formatted into the labels while building. New account figures refill
 * just the account part. The small widgets ahead of the card's own methods take their values in
 * the constructor and then only paint or arrange them. The export reads the same _trades as the
 * body.
 */
#include "trading-stats-card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "core/short-date-time.h"
#include "screens/community/achievements-screen.h"
#include "screens/community/trader-card-screen.h"
#include "screens/community/wrapped-screen.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/clear-layout.h"
#include "widgets/export-button.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/pill.h"
#include "widgets/record-model.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <cmath>

namespace talvix {

namespace {
// The history with the journal, a refused one read as no trades.
constexpr int kTileGap = 10;
constexpr int kPadding = 20;
// Stands in a tile for a figure that has no value.
const QString kNone = QStringLiteral("—");

QColor up()
{
    return AppColors::gain();
}

QColor down()
{
    return AppColors::loss();
}

// The colour is fixed when the label is made: the palette passed to the function is ignored,
// unlike in labels that pick a shade from it.
TextView *coloured(const QString &value, const QFont &font, const QColor &colour)
{
    return new TextView(value, font, [colour](const AppColors &) { return colour; });
}

// "+$1.2K" in green for 0 and above, "-$40.00" in red below, bold.
TextView *signedMoney(double value, qreal size)
{
    // The sign is put in front by hand and the amount formatted from its magnitude, so the sign
    // comes before the currency sign and a loss never gets two.
    const bool gain = value >= 0;
    return coloured((gain ? QStringLiteral("+") : QStringLiteral("-")) +
                        Currency::format(std::abs(value), true),
                    TextView::font(size, QFont::Bold), gain ? up() : down());
}

// Marked as a heading, so that a screen reader can announce it as the start of a section.
TextView *sectionLabel(const QString &title)
{
    QFont font = TextView::font(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    auto *label = text(title, font, 0.5);
    setAccessibleRole(label, QAccessible::Heading);
    return label;
}

// The layout has no parent yet; the caller gives it to a widget with setLayout, which then owns
// it.
QHBoxLayout *row(int spacing = 10)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A bar of `fraction` of its width on a faint track.
class FillBar : public QWidget
{
public:
    // The fraction is clamped once, here, so the painted bar and the percentage read aloud agree:
    // 1.3 is drawn and read as 1.
    FillBar(double fraction, QColor colour, int height)
        : _fraction(std::clamp(fraction, 0.0, 1.0)), _colour(colour)
    {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleRole(this, QAccessible::ProgressBar);
        setAccessibleName(wholePercentText(_fraction));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const qreal radius = height() / 2.0;
        p.setBrush(AppColors::of(this).text(0.06));
        drawRoundedRectInBands(p, rect(), radius);
        // At 0 just the track is painted, without a degenerate rounded shape of no width.
        if (_fraction > 0) {
            p.setBrush(_colour);
            drawRoundedRectInBands(p, QRectF(0, 0, width() * _fraction, height()), radius);
        }
    }

private:
    double _fraction;
    QColor _colour;
};

// Wins against losses: two parts in proportion with a 2 px gap, or a neutral bar without either.
class RatioBar : public QWidget
{
public:
    RatioBar(int wins, int losses) : _wins(wins), _losses(losses)
    {
        setFixedHeight(12);
        setAccessibleRole(this, QAccessible::Graphic);
        setAccessibleName(QStringLiteral("%1 wins, %2 losses").arg(wins).arg(losses));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The two parts are plain rectangles. The clip rounds the outer ends of the bar, while the
        // edges at the gap stay straight.
        QPainterPath clip;
        clip.addRoundedRect(rect(), 6, 6);
        p.setClipPath(clip);
        const int total = _wins + _losses;
        // No wins and no losses, as when each trade broke even. Returning here also keeps the zero
        // total out of the division below.
        if (total == 0) {
            p.fillRect(rect(), AppColors::of(this).text(0.08));
            return;
        }
        // The gap is there only when both parts are, so a bar of wins alone fills the width. With
        // 3 wins and 1 loss on 300 px, the wins take (300 - 2) * 3 / 4 = 223.5 px and the losses
        // the 74.5 px from 225.5 on.
        const qreal gap = _wins > 0 && _losses > 0 ? 2 : 0;
        const qreal winWidth = (width() - gap) * _wins / total;
        p.fillRect(QRectF(0, 0, winWidth, height()), up());
        p.fillRect(QRectF(winWidth + gap, 0, width() - winWidth - gap, height()), down());
    }

private:
    int _wins;
    int _losses;
};

// A coloured dot before a text.
QWidget *dotLabel(const QString &label, const QColor &colour)
{
    class Dot : public QWidget
    {
    public:
        explicit Dot(QColor colour) : _colour(colour) { setFixedSize(8, 8); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(_colour);
            p.drawEllipse(rect());
        }

    private:
        QColor _colour;
    };
    auto *widget = new QWidget;
    auto *layout = row(6);
    widget->setLayout(layout);
    layout->addWidget(new Dot(colour));
    layout->addWidget(text(label, TextView::font(12), 0.7));
    return widget;
}

// Strokes `line`, whose points go from left to right, with the painter's pen, in runs of 64 points: each
// run only inside its own columns, with every point whose ink reaches into them, so that each pixel gets the
// ink of one stroke of the whole line. The raster engine fills short outlines far faster than one of
// thousands of points (a curve of 2,000 points took 25 ms in one stroke).
void strokeInRuns(QPainter &painter, const QPolygonF &line, const QSizeF &size)
{
    constexpr qsizetype kRun = 64;
    // How far the ink of a point can matter: more than half the pen's width, with a margin for
    // antialiasing. For the 2 px pen of the curve it is 3 px.
    const qreal reach = painter.pen().widthF() + 1;
    qreal left = -reach;
    // Each run starts at the point where the last one ended, so no segment is missed. A line of
    // 200 points takes four runs: 0 to 64, 64 to 128, 128 to 192 and 192 to 199. A line of fewer
    // than two points draws nothing.
    for (qsizetype from = 0; from + 1 < line.size();) {
        const qsizetype end = std::min(from + kRun, line.size() - 1);
        const bool last = end == line.size() - 1;
        // The border between two runs lies on a whole coordinate and becomes the next run's left
        // edge, so the clips meet without overlapping. The last run reaches past the right edge,
        // which leaves room for the round cap.
        const qreal right = last ? size.width() + reach : std::round(line.at(end).x());
        // Steps back over the earlier points whose ink reaches into this clip and stops at the
        // first one beyond reach. Without them, the line would show a cap instead of a join at the
        // border.
        qsizetype begin = from;
        while (begin > 0 && line.at(begin).x() > left - reach)
            --begin;
        // The same to the right: the stroke goes on past the clip's edge, so its own end cap falls
        // outside and is cut away.
        qsizetype stop = end;
        while (stop < line.size() - 1 && line.at(stop).x() < right + reach)
            ++stop;
        // Saved and restored for each run, since the clip is intersected with the one in force and
        // would otherwise shrink from run to run.
        painter.save();
        painter.setClipRect(QRectF(left, -reach, right - left, size.height() + 2 * reach), Qt::IntersectClip);
        painter.drawPolyline(line.constData() + begin, int(stop - begin + 1));
        painter.restore();
        left = right;
        from = end;
    }
}

// The curve as a widget: it describes the curve for a screen reader and keeps the picture that
// EquityCurvePainter makes, so that a repaint costs one pixmap copy. `points` must not be empty,
// as the constructor reads the last one.
class EquityCurve : public QWidget
{
public:
    // The points drawn of a curve of `count` points.
    EquityCurve(QList<CurvePoint> points, int count, bool positive)
        : _points(std::move(points)), _count(count), _positive(positive)
    {
        setFixedHeight(90);
        setAccessibleRole(this, QAccessible::Chart);
        setAccessibleName(QStringLiteral("Realized P&L over time"));
        const auto [lo, range] = EquityCurvePainter::scale(_points);
        // The curve has one point more than it has trades, so 41 points are described as 40
        // trades. The count is that of the full curve, not of the points kept for drawing.
        setAccessibleDescription(QStringLiteral("%1 trades, ending at %2, lowest %3, highest %4")
                                     .arg(_count - 1)
                                     .arg(Currency::format(_points.last().value, true),
                                          Currency::format(lo, true), Currency::format(lo + range, true)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Drawn anew only for a new size or look: stroking a long curve takes longer than a frame, and the
        // card around it repaints at each step of its entrance and each figure that changes.
        const qreal ratio = devicePixelRatioF();
        const QColor grid = AppColors::of(this).text(0.12);
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // The first paint always draws, as the pixmap starts out null. The grid colour stands for
        // the look: it comes from the current palette and changes with it.
        if (_drawn.size() != pixels || _drawn.devicePixelRatio() != ratio || grid != _drawnGrid) {
            _drawn = QPixmap(pixels);
            // Set before the painter is opened, so that the curve is painted in the widget's own
            // units and still fills the pixels of a dense screen.
            _drawn.setDevicePixelRatio(ratio);
            // A new pixmap has undefined content, and the card's background has to show through
            // around the curve.
            _drawn.fill(Qt::transparent);
            QPainter curve(&_drawn);
            EquityCurvePainter(_points, _count, _positive, grid).paint(curve, size());
            _drawnGrid = grid;
        }
        QPainter(this).drawPixmap(0, 0, _drawn);
    }

private:
    QList<CurvePoint> _points;
    int _count;
    bool _positive;
    QPixmap _drawn;
    QColor _drawnGrid;
};

// Seven columns, Monday to Sunday, each split by a middle line: a green bar up for a positive sum, a red
// bar down for a negative one, scaled to the largest magnitude.
class WeekdayChart : public QWidget
{
public:
    // `sums` runs from Monday at 0 to Sunday at 6, in the order of both the day names and the
    // letters.
    explicit WeekdayChart(const std::array<double, 7> &sums) : _sums(sums)
    {
        setFixedHeight(76);
        setAccessibleRole(this, QAccessible::Chart);
        setAccessibleName(QStringLiteral("P&L by weekday"));
        static const QStringList days{QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                                      QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                      QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                                      QStringLiteral("Sunday")};
        // The bars have no figures beside them, so the description gives each day's amount in
        // words, a day without any as a plus with zero.
        QStringList lines;
        for (int i = 0; i < 7; ++i)
            lines << days.at(i) + QLatin1Char(' ') +
                         (_sums.at(i) >= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
                         Currency::format(std::abs(_sums.at(i)), true);
        setAccessibleDescription(lines.join(QStringLiteral(", ")));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = TextView::font(11);
        const qreal labelHeight = 16;
        // Of the 76 px, 16 go to the letters; the other 60 are halved, which puts the middle line
        // at 30.
        const qreal chart = height() - labelHeight;
        const qreal middle = chart / 2;
        const qreal column = width() / 7.0;
        // Both directions share one scale, so a loss and a gain of the same amount get bars of the
        // same length.
        double scale = 0;
        for (const double sum : _sums)
            scale = std::max(scale, std::abs(sum));
        static const QStringList letters{QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
                                         QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S"),
                                         QStringLiteral("S")};
        p.setFont(font);
        for (int i = 0; i < 7; ++i) {
            const qreal left = i * column;
            p.fillRect(QRectF(left + 4, middle - 0.5, column - 8, 1), colors.text(0.12));
            const double sum = _sums.at(i);
            // A day with a zero sum gets no bar, and without any nonzero sum there is no scale to
            // divide by.
            if (scale > 0 && sum != 0) {
                // One pixel short of the half, so the longest bar stays off the edge: with a half
                // of 30 px, a sum of half the largest gives 0.5 * 29 = 14.5 px.
                const qreal share = std::clamp(std::abs(sum) / scale, 0.0, 1.0) * (middle - 1);
                // The bar is 18 px wide until a column is narrower than 28 px, then it shrinks
                // with the column.
                const qreal barWidth = std::min(18.0, column - 10);
                const QRectF bar(left + (column - barWidth) / 2, sum > 0 ? middle - share : middle, barWidth,
                                 share);
                p.setPen(Qt::NoPen);
                p.setBrush(sum > 0 ? up() : down());
                drawRoundedRectInBands(p, bar, 3);
            }
            // Set again for each column, as the bar before it may have switched the pen off.
            p.setPen(colors.text(0.45));
            p.drawText(QRectF(left, chart, column, labelHeight), Qt::AlignCenter, letters.at(i));
        }
    }

private:
    std::array<double, 7> _sums;
};

// One figure of the grid: a small label, the bold value and an optional second line.
QWidget *tileView(const TradingStatsCard::Tile &tile)
{
    class TileFrame : public QWidget
    {
    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            paintBorderedBox(p, rect(), AppColors::of(this).text(0.035), Qt::transparent, 10);
        }
    };
    auto *frame = new TileFrame;
    frame->setObjectName(QStringLiteral("statTile"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(3);
    column->addWidget(text(tile.label, TextView::font(11), 0.5));
    // A tile without a colour of its own takes the text colour when it is painted and so follows
    // the theme.
    auto *value = new TextView(tile.value, TextView::font(15, QFont::Bold),
                               [color = tile.color](const AppColors &c) { return color.value_or(c.text()); });
    value->setObjectName(QStringLiteral("statTileValue"));
    column->addWidget(value);
    if (!tile.sub.isEmpty())
        column->addWidget(text(tile.sub, TextView::font(11), 0.5));
    // Tiles of one row are equally high, though some have a second line; the stretch takes the
    // spare height below, so the labels stay level.
    column->addStretch(1);
    frame->setAccessibleName(tile.label);
    return frame;
}

// The figure tiles in as many columns as the width takes, 10 px apart.
class TileGrid : public QWidget
{
public:
    // The tiles are made once and then only moved between cells when the width asks for another
    // number of columns.
    explicit TileGrid(const QList<TradingStatsCard::Tile> &tiles) : _grid(new QGridLayout(this))
    {
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setSpacing(kTileGap);
        for (const TradingStatsCard::Tile &tile : tiles)
            _tiles << tileView(tile);
        // The width is not known yet, so the tiles start in four columns; the first resize
        // corrects that where needed.
        arrange(_columns);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int columns = TradingStatsCard::tileColumns(width());
        // Most steps of a resize keep the number of columns, and rearranging the grid for them
        // would be wasted layout work.
        if (columns != _columns)
            arrange(columns);
    }

private:
    void arrange(int columns)
    {
        _columns = columns;
        // Taking a tile out of the layout neither deletes it nor takes its parent, so it can be
        // added again below.
        for (QWidget *tile : std::as_const(_tiles))
            _grid->removeWidget(tile);
        // A grid keeps the stretch of columns it no longer uses. Without the 0, going from four
        // columns to two would leave half the width empty.
        for (int c = 0; c < 4; ++c)
            _grid->setColumnStretch(c, c < columns ? 1 : 0);
        // Filled row by row: with three columns, tile 7 goes to row 2, column 1, both counted from
        // 0.
        for (qsizetype i = 0; i < _tiles.size(); ++i)
            _grid->addWidget(_tiles.at(i), int(i) / columns, int(i) % columns);
    }

    QGridLayout *_grid;
    QList<QWidget *> _tiles;
    int _columns = 4;
};

// One side's trades in a line, with the result at the right. A side without trades still gets its
// row, reading "0 trades".
QWidget *sideRow(const QString &label, int count, double winRate, double pnl, const QColor &colour)
{
    auto *widget = new QWidget;
    auto *layout = row(10);
    widget->setLayout(layout);
    auto *chip = new Pill(label, colour, 12, QStringLiteral("sideChip"));
    layout->addWidget(chip);
    layout->addWidget(
        text(QString::number(count) + (count == 1 ? QStringLiteral(" trade") : QStringLiteral(" trades")),
             TextView::font(13), 0.8));
    // Without trades there is no rate to speak of, and a 0 would read as if each of them had lost.
    if (count >= 1)
        layout->addWidget(text(wholePercentText(winRate) + QStringLiteral(" win"), TextView::font(13), 0.5));
    layout->addStretch(1);
    layout->addWidget(signedMoney(pnl, 14));
    return widget;
}

// Like sideRow, but the win rate is worked out here: 3 wins of 4 give 0.75. The cast keeps the
// fraction, and a count of 0 gives a rate of 0 instead of a division by zero.
QWidget *tagRow(const TagStat &tag)
{
    auto *widget = new QWidget;
    auto *layout = row(10);
    widget->setLayout(layout);
    layout->addWidget(new Pill(tag.tag, AppColors::accent(), 12, QStringLiteral("tagChip")));
    layout->addWidget(text(QString::number(tag.count) + QStringLiteral(" · ") +
                               wholePercentText(tag.count > 0 ? double(tag.wins) / tag.count : 0) +
                               QStringLiteral(" win"),
                           TextView::font(13), 0.6));
    layout->addStretch(1);
    layout->addWidget(signedMoney(tag.pnl, 14));
    return widget;
}

// The bar shows the size of the result and the colour its sign: -50 with a `max` of 200 fills a
// quarter in red. A `max` of 0 leaves the bar empty.
QWidget *pairRow(const PairPnl &pair, double max)
{
    auto *widget = new QWidget;
    auto *layout = row(12);
    widget->setLayout(layout);
    auto *symbol = text(pair.symbol, TextView::font(13, QFont::DemiBold));
    // The symbol here and the amount below have fixed widths, so the bars of the rows start and
    // end at the same place and can be compared by eye.
    symbol->setFixedWidth(84);
    layout->addWidget(symbol);
    layout->addWidget(new FillBar(max > 0 ? std::abs(pair.pnl) / max : 0, pair.pnl >= 0 ? up() : down(), 8),
                      1);
    auto *value = signedMoney(pair.pnl, 13);
    value->setFixedWidth(74);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    return widget;
}

// The box is a faint tint of the colour that the amount has in full.
QWidget *exposureTile(const QString &label, double value, const QColor &colour)
{
    class Tinted : public QWidget
    {
    public:
        explicit Tinted(QColor colour) : _colour(colour) {}

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            paintBorderedBox(p, rect(), AppColors::withOpacity(_colour, 0.08), Qt::transparent, 10);
        }

    private:
        QColor _colour;
    };
    auto *tile = new Tinted(colour);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(3);
    column->addWidget(text(label, TextView::font(11), 0.55));
    column->addWidget(coloured(Currency::format(value, true), TextView::font(15, QFont::Bold), colour));
    return tile;
}

// Names the trades the figures leave out, each by its symbol and time: at most three, then how many more.
QString uncountedText(const QList<PositionHistoryEntry> &uncounted)
{
    // Taken once, so that the times in the sentence are worded against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList named;
    // Five trades give three names and "2 more". A trade without a time is named by its symbol
    // alone.
    for (const PositionHistoryEntry &entry : uncounted.mid(0, 3)) {
        const std::optional<QDateTime> &time = timeKey(entry);
        named << (time ? entry.symbol + QLatin1Char(' ') + shortDateTime(time->toLocalTime(), now)
                       : entry.symbol.toString());
    }
    if (uncounted.size() > 3)
        named << QStringLiteral("%1 more").arg(uncounted.size() - 3);
    return QStringLiteral("Not counted, as their P&L, fee or funding cannot be real: ") +
           named.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// An empty widget with a vertical layout, to be filled through `add`.
QWidget *column(int spacing)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// `parent` must already have a layout, as those from `column` do. The layout makes the child
// belong to it.
void add(QWidget *parent, QWidget *child)
{
    parent->layout()->addWidget(child);
}

// The trade history export: one row per closed position.
QList<TableColumn<PositionHistoryEntry>> tradeHistoryColumns()
{
    using Row = PositionHistoryEntry;
    // The inner functions hold the member pointer by value, as the columns are used after this
    // function has returned.
    const auto number = [](double Row::*member) {
        return [member](const Row &r) { return QJsonValue(r.*member); };
    };
    const auto time = [](SentTime Row::*member) {
        // A missing time becomes an empty string, so the row keeps its place in the sheet and just
        // that cell is blank.
        return [member](const Row &r) {
            return QJsonValue((r.*member) ? (r.*member)->toString(Qt::ISODateWithMs) : QString());
        };
    };
    const auto column = [](const char *key, const char *header, const char *type,
                           std::function<QJsonValue(const Row &)> value) {
        // The id and the export fields are enough here, as the card hands these columns to the
        // export and not to a table.
        return TableColumn<Row>{
            .id = QLatin1String(key),
            .exportAs = ExportColumn{QLatin1String(key), QLatin1String(header), QLatin1String(type)},
            .exportValue = std::move(value)};
    };
    return {
        column("symbol", "Pair", "text", [](const Row &r) { return QJsonValue(r.symbol); }),
        column("side", "Side", "text", [](const Row &r) { return QJsonValue(r.side.toUpper()); }),
        column("size", "Size", "number", number(&Row::size)),
        column("entry", "Entry", "number", number(&Row::entryPrice)),
        column("close", "Close", "number", number(&Row::markPrice)),
        column("leverage", "Leverage", "number", number(&Row::leverage)),
        column("pnl", "Realized PnL (USD)", "currency", number(&Row::pnl)),
        column("fee", "Fee (USD)", "currency", number(&Row::fee)),
        column("funding", "Funding (USD)", "currency", number(&Row::funding)),
        column("openedAt", "Opened", "date", time(&Row::openedAt)),
        column("closedAt", "Closed", "date", time(&Row::closedAt)),
    };
}
} // namespace

EquityCurvePainter::EquityCurvePainter(const QList<CurvePoint> &points, int count, bool positive, QColor grid)
    : _points(points), _count(count), _positive(positive), _grid(grid)
{}

// The lowest value and the span above it, as `position` needs them. The span is never 0: an empty
// list gives 0 and 1, and a flat curve gets a span of 1.
std::pair<double, double> EquityCurvePainter::scale(const QList<CurvePoint> &points)
{
    if (points.isEmpty())
        return {0, 1};
    const auto [low, high] =
        std::minmax_element(points.cbegin(), points.cend(),
                            [](const CurvePoint &a, const CurvePoint &b) { return a.value < b.value; });
    const double range = high->value - low->value;
    // Below 1e-9 the difference is taken for rounding residue. Dividing by it would blow such
    // noise up to the full height; with 1, the curve lies along the bottom.
    return {low->value, range == 0 || std::abs(range) < 1e-9 ? 1 : range};
}

// The first point is at the left edge, the last at the right, and higher values have a smaller y.
// With 41 points on 400 by 90, index 10 is at x = 10 * 400 / 40 = 100; a value of 100 with `lo`
// -50 and `range` 200 is at y = 90 - 150 / 200 * 90 = 22.5. `count` must be at least 2 and `range`
// not 0.
QPointF EquityCurvePainter::position(int index, int count, double value, double lo, double range,
                                     const QSizeF &size)
{
    return {index * size.width() / (count - 1), size.height() - (value - lo) / range * size.height()};
}

void EquityCurvePainter::paint(QPainter &painter, const QSizeF &size) const
{
    // One point makes no line, and a count of 1 would make `position` divide by zero.
    if (_points.size() < 2)
        return;
    const auto [lo, range] = scale(_points);
    const double hi = lo + range;
    const auto byValue = [](const CurvePoint &a, const CurvePoint &b) { return a.value < b.value; };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The zero line is drawn when zero lies within the values. The true highest value is tested
    // beside `hi`, as a flat curve has a span of 1: at -0.5, `hi` is 0.5 though no point reaches
    // zero.
    if (lo <= 0 && std::max_element(_points.cbegin(), _points.cend(), byValue)->value >= 0 && hi >= 0) {
        const qreal y = size.height() - (0 - lo) / range * size.height();
        // With 0 as the lowest value, y is the full height, just below the picture; the limit
        // moves the line into the last row.
        painter.fillRect(QRectF(0, std::min(y, size.height() - 1), size.width(), 1), _grid);
    }
    QPolygonF line;
    line.reserve(_points.size());
    // A kept point carries its index in the full curve, so leaving points out does not shift the
    // others sideways.
    for (const CurvePoint &kept : _points)
        line << position(kept.index, _count, kept.value, lo, range, size);
    const QColor colour = _positive ? AppColors::gain() : AppColors::loss();
    QPainterPath area;
    area.addPolygon(line);
    // Closes the shape through the two bottom corners. This meets the line's ends when the kept
    // points include the first and the last of the curve.
    area.lineTo(size.width(), size.height());
    area.lineTo(0, size.height());
    area.closeSubpath();
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, AppColors::withOpacity(colour, 0.18));
    fill.setColorAt(1, AppColors::withOpacity(colour, 0));
    // Painted before the line, so that the line lies on top of the shade, which fades out towards
    // the bottom.
    painter.fillPath(area, fill);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    strokeInRuns(painter, line, size);
    painter.restore();
}

// `_history` is built from the member, as the parameter has been moved from by then;
// `_connectionId` therefore has to stay declared before it.
TradingStatsCard::TradingStatsCard(QString connectionId, Account account, QWidget *parent)
    : QWidget(parent), _connectionId(std::move(connectionId)), _account(std::move(account)),
      _history(_connectionId, &ClosedTrades::of, [this](const ClosedTrades &loaded) { _apply(loaded); })
{
    setObjectName(QStringLiteral("tradingStatsCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, 18, kPadding, kPadding);
    layout->setSpacing(16);
    layout->addWidget(_buildHeader());
    auto *content = new QWidget;
    _bodySlot = new QVBoxLayout(content);
    _bodySlot->setContentsMargins(0, 0, 0, 0);
    _state = new LoadStateView(content);
    _state->setObjectName(QStringLiteral("tradingStatsBody"));
    _state->setSpinnerSize(20);
    // Connected before the load starts, so that the view follows it from the beginning.
    _state->follow(_history);
    layout->addWidget(_state);
    connect(&Currency::notifier(), &Currency::changed, this, &TradingStatsCard::_refresh);
    // Sets the header buttons to match the state before the load, so they do not show over a card
    // that has no trades yet.
    _refresh();
    // Comes last: the callback leads to _refresh, which needs the header buttons and the body's
    // slot in place.
    _history.start();
}

// Takes new balances and positions without touching the trade figures. Equal ones are dropped at
// once, which spares the rebuilding when nothing has changed.
void TradingStatsCard::setAccount(Account account)
{
    if (account == _account)
        return;
    _account = std::move(account);
    // There is no box until the first body is built; _buildBody then reads the stored account
    // itself.
    if (_accountBox)
        _fillAccountPart();
}

QWidget *TradingStatsCard::_buildHeader()
{
    auto *header = new QWidget;
    auto *layout = row(4);
    header->setLayout(layout);
    auto *title = text(QStringLiteral("Trading Stats"), TextView::font(17, QFont::Bold));
    setAccessibleRole(title, QAccessible::Heading);
    layout->addWidget(title, 1);
    // The page is made only once a navigator is found, so none is left without an owner where
    // there is no navigator.
    const auto open = [this](std::function<QWidget *()> page) {
        if (Navigator *navigator = Navigator::of(this))
            detach(navigator->push(new PageRoute(page())));
    };
    struct Link
    {
        const char *name;
        const char *icon;
        const char *tooltip;
        std::function<QWidget *()> page;
    };
    // The page makers keep their own copy of the id and so do not reach back into the card.
    const QString id = _connectionId;
    const QList<Link> links{
        {"achievementsButton", "emoji_events", "Achievements",
         [id] { return new AchievementsScreen(id, QStringLiteral("Achievements")); }},
        {"wrappedButton", "card_giftcard", "Wrapped",
         [id] { return new WrappedScreen(id, QStringLiteral("your account")); }},
        {"shareCardButton", "share", "Share card",
         [id] { return new TraderCardScreen(id, QStringLiteral("Talvix Trader")); }},
    };
    for (const Link &link : links) {
        auto *button = new IconButton(QLatin1String(link.icon), 18, QLatin1String(link.tooltip));
        button->setObjectName(QLatin1String(link.name));
        // Copies of `open` and of the page maker go into the connection, as `links` ends with this
        // method.
        connect(button, &QAbstractButton::clicked, this, [open, page = link.page] { open(page); });
        layout->addWidget(button);
        // Collected together with the export button, so that _refresh can show or hide them all at
        // once.
        _headerButtons << button;
    }
    auto *exportButton = new ExportButton([this] { return exportStats(); }, 17);
    exportButton->setObjectName(QStringLiteral("tradeHistoryExport"));
    exportButton->setSubject(QStringLiteral("trading statistics"));
    layout->addWidget(exportButton);
    _headerButtons << exportButton;
    return header;
}

// Stored before the refresh, as the body, the buttons and a later export read _trades and not the
// reply.
void TradingStatsCard::_apply(const ClosedTrades &loaded)
{
    _trades = loaded;
    _refresh();
}

void TradingStatsCard::_refresh()
{
    // The buttons lead to pages and a sheet about closed trades, so they stay hidden until at
    // least one is loaded.
    for (QWidget *button : std::as_const(_headerButtons))
        button->setVisible(_history.hasValue() && _trades.closedCount > 0);
    if (!_history.hasValue())
        return; // the load shows its spinner or, without a reply, its error with "Retry"
    // Deleting the body also takes it out of its layout and destroys the account box inside it.
    // _buildBody sets a new box on both of its paths, so `_accountBox` must not be used between
    // these two lines.
    delete _body;
    _body = _buildBody();
    _bodySlot->addWidget(_body);
    _body->show(); // the load already showed the content it goes into
}

// Builds the whole body from _trades, leaving out the sections that have nothing to show. Both
// paths end in _addAccountPart, so the account shows even without trades.
QWidget *TradingStatsCard::_buildBody()
{
    const Stats &s = _trades.stats;
    auto *body = column(12);
    if (_trades.closedCount == 0) {
        auto *empty = new QWidget;
        auto *layout = row(10);
        empty->setLayout(layout);
        auto *icon = new IconView(QStringLiteral("query_stats"), 22);
        icon->setColourRole([](const AppColors &c) { return c.text(0.35); });
        layout->addWidget(icon);
        auto *label = text(QStringLiteral("No closed trades yet."), TextView::font(14), 0.55);
        label->setObjectName(QStringLiteral("statsEmpty"));
        layout->addWidget(label, 1);
        add(body, empty);
        _addAccountPart(body, false);
        return body;
    }

    auto *headline = new QWidget;
    auto *top = row(8);
    headline->setLayout(top);
    auto *rate = text(wholePercentText(s.winRate()), TextView::font(30, QFont::Bold));
    rate->setObjectName(QStringLiteral("winRate"));
    top->addWidget(rate, 0, Qt::AlignBottom);
    top->addWidget(text(QStringLiteral("win rate"), TextView::font(13), 0.5), 0, Qt::AlignBottom);
    top->addStretch(1);
    auto *net = signedMoney(s.netPnl, 22);
    net->setObjectName(QStringLiteral("netPnl"));
    top->addWidget(net, 0, Qt::AlignBottom);
    add(body, headline);
    add(body, new RatioBar(s.wins, s.losses));

    auto *legend = new QWidget;
    auto *legendRow = row(16);
    legend->setLayout(legendRow);
    legendRow->addWidget(dotLabel(QStringLiteral("Wins ") + QString::number(s.wins), up()));
    legendRow->addWidget(dotLabel(QStringLiteral("Losses ") + QString::number(s.losses), down()));
    // Trades that broke even are in neither part of the bar above, so the legend mentions them
    // when there are some.
    if (s.breakeven > 0)
        legendRow->addWidget(
            dotLabel(QStringLiteral("Even ") + QString::number(s.breakeven), AppColors::of(this).text(0.3)));
    legendRow->addStretch(1);
    add(body, legend);
    if (!_trades.uncounted.isEmpty()) {
        auto *uncounted = text(uncountedText(_trades.uncounted), TextView::font(12), 0.6, 3);
        uncounted->setObjectName(QStringLiteral("statsUncounted"));
        // Reached by Tab, as what the figures above it leave out is part of reading them.
        setReadingStop(uncounted, uncounted->text());
        add(body, uncounted);
    }

    // Adds a little extra room above each heading, which groups it with what follows.
    const auto section = [body](const QString &title) {
        body->layout()->addItem(new QSpacerItem(0, 6));
        add(body, sectionLabel(title));
    };
    section(QStringLiteral("REALIZED P&L"));
    // `curve` holds the points to draw and `curveLength` the number in the full curve, which sets
    // the spacing. The colour follows the net result, with 0 counted as a gain.
    add(body, new EquityCurve(_trades.curve, int(_trades.curveLength), s.netPnl >= 0));
    body->layout()->addItem(new QSpacerItem(0, 4));
    add(body, new TileGrid(tilesOf(s)));

    section(QStringLiteral("LONG vs SHORT"));
    add(body, sideRow(QStringLiteral("Long"), s.longCount, s.longWinRate, s.longPnl, up()));
    add(body, sideRow(QStringLiteral("Short"), s.shortCount, s.shortWinRate, s.shortPnl, down()));

    // When each day sums to 0, the chart would be seven empty columns, so the section is left out.
    if (std::any_of(s.byWeekday.cbegin(), s.byWeekday.cend(), [](double sum) { return sum != 0; })) {
        section(QStringLiteral("BY WEEKDAY"));
        add(body, new WeekdayChart(s.byWeekday));
    }
    const QList<TagStat> &tags = _trades.tags;
    if (!tags.isEmpty()) {
        section(QStringLiteral("BY TAG"));
        for (const TagStat &tag : tags)
            add(body, tagRow(tag));
    }
    // The pairs share `topPairMax` as their scale, so their bars can be compared with one another.
    if (!s.topPairs.isEmpty()) {
        section(QStringLiteral("P&L BY PAIR"));
        for (const PairPnl &pair : s.topPairs)
            add(body, pairRow(pair, s.topPairMax));
    }
    _addAccountPart(body, true);
    return body;
}

// Adds the box for the account and fills it. The heading is wanted only below other sections, and
// the choice is kept so that a later refill through setAccount looks the same.
void TradingStatsCard::_addAccountPart(QWidget *body, bool withHeading)
{
    _accountBox = column(0);
    _accountBox->layout()->setContentsMargins(0, withHeading ? 6 : 0, 0, 0);
    add(body, _accountBox); // before it is shown or hidden: alone it would be a window
    _accountHeading = withHeading;
    _fillAccountPart();
}

void TradingStatsCard::_fillAccountPart()
{
    // Also runs on a box that is already filled, so the old section has to go before the new one
    // is added.
    clearLayout(_accountBox->layout());
    QWidget *section = _accountSection(_accountHeading);
    if (section) {
        add(_accountBox, section);
        section->show(); // at once, also where the box is on screen already
    }
    // Hidden, it takes no room and no spacing in the body.
    _accountBox->setVisible(section != nullptr);
}

// Returns null when there is neither money nor exposure to show. Otherwise the section has no
// parent yet, and the caller has to place it.
QWidget *TradingStatsCard::_accountSection(bool withHeading) const
{
    const AccountFigures figures =
        AccountFigures::from(_account.positions, _account.usdtFree, _account.usdtLocked);
    if (figures.total <= 0 && figures.longExposure == 0 && figures.shortExposure == 0)
        return nullptr;
    auto *section = column(10);
    section->setObjectName(QStringLiteral("accountSection"));
    if (withHeading)
        add(section, sectionLabel(QStringLiteral("ACCOUNT")));
    // The usage is a share of the total, so without a total the line and its bar are left out,
    // while the exposure below may still show.
    if (figures.total > 0) {
        auto *line = new QWidget;
        auto *layout = row(8);
        line->setLayout(layout);
        layout->addWidget(text(QStringLiteral("Margin usage"), TextView::font(13), 0.75));
        layout->addStretch(1);
        auto *usage = text(wholePercentText(figures.marginUsage) + QStringLiteral("  ·  ") +
                               Currency::format(_account.usdtFree, true) + QStringLiteral(" free"),
                           TextView::font(13), 0.6);
        usage->setObjectName(QStringLiteral("marginUsage"));
        layout->addWidget(usage);
        add(section, line);
        add(section, new FillBar(figures.marginUsage, marginColour(figures.marginUsage), 10));
    }
    // One side is enough to show both tiles, the other then reading zero; equal stretch gives each
    // half of the width.
    if (figures.longExposure > 0 || figures.shortExposure > 0) {
        auto *tiles = new QWidget;
        auto *layout = row(10);
        tiles->setLayout(layout);
        layout->addWidget(exposureTile(QStringLiteral("Long exposure"), figures.longExposure, up()), 1);
        layout->addWidget(exposureTile(QStringLiteral("Short exposure"), figures.shortExposure, down()), 1);
        add(section, tiles);
    }
    return section;
}

// Gives the same tiles in the same order for any figures, with a dash where one is missing, so the
// grid does not shift between loads.
QList<TradingStatsCard::Tile> TradingStatsCard::tilesOf(const Stats &s)
{
    // The arguments are worked out even when `condition` is false, so each must be valid by
    // itself. That is why the best and worst trade are tested again below and the ratio uses
    // value_or. A dash loses its colour and second line.
    const auto shown = [](bool condition, QString label, QString value, std::optional<QColor> colour,
                          QString sub = {}) {
        return condition ? Tile{std::move(label), std::move(value), colour, std::move(sub)}
                         : Tile{std::move(label), kNone, std::nullopt, {}};
    };
    const std::optional<double> riskReward = s.riskReward();
    const std::optional<double> profitFactor = s.profitFactor();
    // Three cases: no factor gives the dash, an infinite one "∞", and any other two decimals, so
    // 1.5 reads "1.50".
    const QString factor = !profitFactor               ? kNone
                           : std::isinf(*profitFactor) ? QStringLiteral("∞")
                                                       : QString::number(*profitFactor, 'f', 2);
    // The average loss, the drawdowns and the fees are amounts without a sign and are negated for
    // display. Funding goes either way, so its own sign picks the colour.
    return {
        shown(s.wins >= 1 && s.best, QStringLiteral("Best trade"),
              s.best ? Currency::format(s.best->pnl, true) : QString(), up(),
              s.best ? s.best->symbol.toString() : QString()),
        shown(s.losses >= 1 && s.worst, QStringLiteral("Worst trade"),
              s.worst ? Currency::format(s.worst->pnl, true) : QString(), down(),
              s.worst ? s.worst->symbol.toString() : QString()),
        shown(s.wins >= 1, QStringLiteral("Avg win"), Currency::format(s.avgWin, true), up()),
        shown(s.losses >= 1, QStringLiteral("Avg loss"), Currency::format(-s.avgLoss, true), down()),
        shown(riskReward.has_value(), QStringLiteral("Risk / reward"),
              QString::number(riskReward.value_or(0), 'f', 2), std::nullopt),
        shown(profitFactor.has_value(), QStringLiteral("Profit factor"), factor, std::nullopt),
        {QStringLiteral("Expectancy"), Currency::format(s.expectancy, true),
         s.expectancy >= 0 ? up() : down(), QStringLiteral("per trade")},
        shown(s.maxDrawdown > 0, QStringLiteral("Max drawdown"), Currency::format(-s.maxDrawdown, true),
              down()),
        shown(s.currentDrawdown > 0, QStringLiteral("Current DD"), Currency::format(-s.currentDrawdown, true),
              down()),
        {QStringLiteral("Streak"),
         s.streakLabel(),
         s.streak > 0   ? std::optional<QColor>(up())
         : s.streak < 0 ? std::optional<QColor>(down())
                        : std::nullopt,
         {}},
        shown(s.avgLeverage > 0, QStringLiteral("Avg leverage"),
              QString::number(s.avgLeverage, 'f', 1) + QLatin1Char('x'), std::nullopt),
        {QStringLiteral("Avg hold"), s.avgHoldLabel(), std::nullopt, {}},
        shown(s.totalFees > 0, QStringLiteral("Total fees"), Currency::format(-s.totalFees, true), down()),
        shown(s.totalFunding != 0, QStringLiteral("Funding"), Currency::format(s.totalFunding, true),
              s.totalFunding > 0 ? up() : down()),
    };
}

// The bounds belong to the wider layout: 560 gives four columns, 559 three, 360 three and 359 two.
int TradingStatsCard::tileColumns(int width)
{
    return width >= 560 ? 4 : width >= 360 ? 3 : 2;
}

// Exactly 0.8 still has the normal colour; the red starts above it.
QColor TradingStatsCard::marginColour(double usage)
{
    return usage > 0.8 ? down() : AppColors::accent();
}

// Exports the loaded trades that count as closed, with the columns from tradeHistoryColumns. The
// header's export button calls this, and is hidden while there is nothing to export.
QCoro::Task<ExportResult> TradingStatsCard::exportStats() const
{
    const QList<TableColumn<PositionHistoryEntry>> columns = tradeHistoryColumns();
    const RecordModel<PositionHistoryEntry> sheet(columns);
    // Not a coroutine of the card: everything it needs is taken now.
    return ExportService().exportXlsx(
        sheet.exportColumns(),
        RecordModel<PositionHistoryEntry>::exportJob(columns, _trades.history, &ClosedTrades::isClosed),
        QStringLiteral("Trade History"), QStringLiteral("talvix-trade-history"));
}

// Paints just the card's surface and border; the content is painted by the child widgets on top.
void TradingStatsCard::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 16);
}

} // namespace talvix
