/*
 * Draws how an account's value is split, as a ring of slices beside a list of the same slices.
 * AllocationDonut::setHoldings() is where data enters: it turns holdings into segments, segments
 * into sweeps, and then refreshes the rows and the ring. Segments, sweeps, colours and rows all
 * share one index, so they have to be renewed together. The hovered index lives in the donut
 * alone; the ring and the rows report the pointer to setHovered(), which repaints the ring and
 * tells each row to follow. Angles are radians, clockwise from twelve o'clock.
 */
#include "exchange-charts.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/number-text.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/donut-painter.h"
#include "widgets/keyed-rows.h"
#include "widgets/remote-icon.h"
#include "widgets/split-row.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talvix {

using namespace std::chrono_literals;

namespace {
constexpr double kTurn = DonutPainter::kFullTurn;
constexpr double kGap = DonutPainter::kGap;
constexpr qreal kStroke = DonutPainter::kStroke;
// A hovered slice gets thicker inwards: its radius is reduced by half the stroke, so the outer
// edge stays where it was.
constexpr qreal kHoveredStroke = 27;
constexpr qreal kGlowSigma = 10;
// Up to five slices keep their own name and the rest are summed into one, so the list has six rows
// at most.
constexpr int kNamedSlices = 5;
constexpr int kListFrom = 330; // from this width the list stands beside the ring
constexpr int kGlowRoom = 16;  // around the ring's square, so that the glow is not cut off
const QColor kOtherColour(0xFF8B95A5);

// A box blur run three times, which comes close to a Gaussian of that sigma; on premultiplied pixels.
QImage blurred(QImage image, qreal sigma)
{
    // Three boxes of width n have the variance of a Gaussian of sigma when n² = 4σ² + 1.
    const int radius = qMax(1, qRound((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    const int w = image.width();
    const int h = image.height();
    // A copy of the row or column being blurred. Results are written back in place, and the
    // running sums still need the old values of pixels already overwritten.
    QList<int> line;
    // One pass blurs along a single direction; a horizontal and a vertical pass together blur over
    // a square, at far less cost than summing the square for each pixel.
    const auto pass = [&](bool horizontal) {
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        line.resize(length * 4);
        for (int l = 0; l < lines; ++l) {
            const auto pixel = [&](int i) -> QRgb & {
                const int x = horizontal ? i : l;
                const int y = horizontal ? l : i;
                // Reads the scan line as 32-bit pixels, so the image must be in such a format. The
                // image was taken by value, and scanLine() detaches it, so the caller's pixels
                // stay as they are.
                return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
            };
            for (int i = 0; i < length; ++i) {
                const QRgb c = pixel(i);
                line[i * 4] = qAlpha(c);
                line[i * 4 + 1] = qRed(c);
                line[i * 4 + 2] = qGreen(c);
                line[i * 4 + 3] = qBlue(c);
            }
            int sums[4] = {0, 0, 0, 0};
            // For a sigma of 10 the radius is (20.02 - 1) / 2 = 9.51, rounded to 10, and the
            // window spans 21 pixels.
            const int span = 2 * radius + 1;
            // Starts before the first pixel so that the window is filled by the time i reaches 0.
            // With a radius of 10, pixels 0 to 10 are summed at i = 0, and pixel 0 drops out again
            // at i = 11.
            for (int i = -radius - 1; i < length; ++i) {
                const int in = i + radius;
                const int out = i - radius - 1;
                for (int k = 0; k < 4; ++k) {
                    if (in < length && in >= 0)
                        sums[k] += line[in * 4 + k];
                    if (out >= 0)
                        sums[k] -= line[out * 4 + k];
                }
                // Always divided by the full span, so places beyond the edge count as transparent.
                // All four channels are rounded down alike, which keeps each colour no greater
                // than its alpha, as premultiplied pixels require.
                if (i >= 0)
                    pixel(i) = qRgba(sums[1] / span, sums[2] / span, sums[3] / span, sums[0] / span);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
    return image;
}

// Qt turns counter-clockwise from three o'clock in sixteenths of a degree; the ring turns clockwise.
int qtAngle(double radians)
{
    // A quarter turn clockwise, π/2, becomes -1440. The ring's start at -π/2 becomes +1440, which
    // is twelve o'clock for Qt.
    return qRound(-radians * 180 / std::numbers::pi * 16);
}

QFont spacedFont(int pixelSize)
{
    QFont font = TextView::font(pixelSize, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}
} // namespace

// Paints the track, then the slices one after another from the top. Sweeps and colours are matched
// by index, and the painter's state is restored at the end.
void GlowingDonutPainter::paint(QPainter &p, const QRectF &square) const
{
    const qreal w = square.width();
    const QPointF centre = square.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the radius is shortened by half the stroke to keep the ring
    // inside the square.
    const qreal trackRadius = (w - kStroke) / 2;
    p.setPen(QPen(track, kStroke));
    p.drawEllipse(centre, trackRadius, trackRadius);

    double start = -std::numbers::pi / 2;
    for (qsizetype i = 0; i < sweeps.size(); ++i) {
        // Progress scales each sweep, so all slices unroll together from the top: at 0.5 a slice
        // of half a turn covers a quarter.
        const double share = sweeps.at(i) * progress;
        // The gap is taken from the slice itself, half at either end, as the arc starts at kGap /
        // 2. A slice no wider than the gap is not drawn.
        const double drawn = share - kGap;
        if (drawn > 0) {
            const bool hot = hovered == i;
            const qreal stroke = hot ? kHoveredStroke : kStroke;
            const qreal radius = (w - stroke) / 2;
            const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
            const QColor base = colours.value(i);
            if (hot) {
                // The glow: the same arc blurred underneath, drawn off screen with room for the blur.
                const int margin = int(std::ceil(kGlowSigma * 3));
                // The margin is 30 on each side. Three passes with a radius of 10 carry colour no
                // further than 30 pixels, so the blur ends within the image.
                QImage glow(QSize(int(w) + 2 * margin, int(w) + 2 * margin),
                            QImage::Format_ARGB32_Premultiplied);
                glow.fill(Qt::transparent);
                {
                    QPainter g(&glow);
                    g.setRenderHint(QPainter::Antialiasing);
                    g.setPen(QPen(AppColors::withOpacity(base, 0.45), stroke, Qt::SolidLine, Qt::FlatCap));
                    // Moves the arc from the widget's coordinates to the image's, where the square
                    // begins at the margin.
                    g.drawArc(box.translated(margin - square.left(), margin - square.top()),
                              qtAngle(start + kGap / 2), qtAngle(drawn));
                }
                // Drawn before the sharp arc, which then covers the middle of the glow.
                p.drawImage(QPointF(square.left() - margin, square.top() - margin),
                            blurred(glow, kGlowSigma));
            }
            // The other slices fade only while one is hovered; with no hover all are opaque.
            const qreal opacity = hovered && !hot ? 0.3 : 1.0;
            // Light to dark along the slice, clockwise: Qt's sweep runs the other way, so it starts at the
            // end.
            const double spanDegrees = share * 180 / std::numbers::pi;
            // For a first slice of a quarter turn, start + share is 0, so the gradient begins at
            // three o'clock with the dark colour. It runs back to the light one at 0.25, which is
            // twelve o'clock.
            QConicalGradient gradient(centre, -(start + share) * 180 / std::numbers::pi);
            // Rounding may push a full ring slightly past 360 degrees, and QGradient accepts stops
            // only from 0 to 1.
            const qreal end = qMin(1.0, spanDegrees / 360);
            gradient.setColorAt(0, AppColors::withOpacity(AppColors::blend(base, Qt::black, 0.12), opacity));
            gradient.setColorAt(end / 2, AppColors::withOpacity(base, opacity));
            gradient.setColorAt(end,
                                AppColors::withOpacity(AppColors::blend(base, Qt::white, 0.18), opacity));
            if (end < 1)
                gradient.setColorAt(1,
                                    AppColors::withOpacity(AppColors::blend(base, Qt::white, 0.18), opacity));
            p.setPen(QPen(QBrush(gradient), stroke, Qt::SolidLine, Qt::FlatCap));
            p.drawArc(box, qtAngle(start + kGap / 2), qtAngle(drawn));
        }
        // Moves on by the whole share, also past a slice too thin to draw, so that the later ones
        // keep their places.
        start += share;
    }
    p.restore();
}

// The ring with the total or the pointed slice in its centre; grows in when first shown.
class DonutRing : public QWidget
{
public:
    // Built while the donut's constructor is still running, before any segments are set, so it
    // only stores the pointer here and reads the donut's data when events arrive.
    explicit DonutRing(AllocationDonut *donut) : _donut(donut)
    {
        setObjectName(QStringLiteral("donutRing"));
        setFixedSize(AllocationDonut::kSide + 2 * kGlowRoom, AllocationDonut::kSide + 2 * kGlowRoom);
        // Without tracking, move events come only while a mouse button is held.
        setMouseTracking(true);
        setAccessibleRole(this, QAccessible::Graphic);
        _grow.setStartValue(0.0);
        _grow.setEndValue(1.0);
        _grow.setDuration(700);
        _grow.setEasingCurve(QEasingCurve::OutCubic);
        connect(&_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _progress = value.toDouble();
            update();
        });
    }

    double progress() const { return _progress; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // The growth runs once per widget; hiding the ring and showing it again does not replay
        // it.
        if (!_grown) {
            _grown = true;
            _grow.start();
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // sliceAt() measures from the corner of the ring's square, so the room left for the glow
        // is taken off first.
        const std::optional<int> slice =
            AllocationDonut::sliceAt(event->position() - QPointF(kGlowRoom, kGlowRoom), _donut->_sweeps);
        if (slice != _donut->_hovered)
            _donut->setHovered(slice);
    }

    void leaveEvent(QEvent *) override { _donut->setHovered(std::nullopt); }

    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QList<QColor> colours;
        for (const DonutSegment &segment : std::as_const(_donut->_segments))
            colours << segment.colour;
        const GlowingDonutPainter painter{_donut->_sweeps, colours, _progress, _donut->_hovered,
                                          colors.text(0.06)};
        QPainter p(this);
        painter.paint(p, QRectF(rect()).adjusted(kGlowRoom, kGlowRoom, -kGlowRoom, -kGlowRoom));

        const QStringList lines = _donut->centreLines();
        const std::optional<int> hovered = _donut->_hovered;
        // The hovered index may be left over from a longer list, so it is checked against the
        // segments before use. centreLines() makes the same check, which keeps the colour and the
        // text in agreement.
        const bool slice = hovered && *hovered < _donut->_segments.size();
        const QFont top = slice ? TextView::font(10, QFont::Bold) : spacedFont(10);
        QFont middle = TextView::font(20, QFont::Bold);
        const qreal wide = QFontMetricsF(middle).horizontalAdvance(lines.at(1));
        // Shrinks a wide amount to fit the 96 pixels in the centre, but not below 9 pixels. A text
        // measuring 192 at size 20 is drawn at 20 * 96 / 192 = 10.
        if (wide > 96)
            middle.setPixelSize(qMax(9, int(20 * 96 / wide)));
        const QFont bottom = TextView::font(11);
        const QPointF c = QRectF(rect()).center();
        const qreal middleHeight = QFontMetricsF(middle).height();
        // Centred on the ring; the caption and the bottom line hang on its upper and lower edges,
        // so they move in when the amount is shrunk.
        const QRectF middleBox(c.x() - 48, c.y() - middleHeight / 2, 96, middleHeight);
        p.setFont(top);
        p.setPen(slice ? _donut->_segments.at(*hovered).colour : colors.text(0.45));
        const QFontMetricsF topMetrics(top);
        p.drawText(QRectF(c.x() - 48, middleBox.top() - topMetrics.height(), 96, topMetrics.height()),
                   Qt::AlignCenter, topMetrics.elidedText(lines.at(0), Qt::ElideRight, 96));
        p.setFont(middle);
        p.setPen(colors.text());
        p.drawText(middleBox, Qt::AlignCenter, lines.at(1));
        p.setFont(bottom);
        p.setPen(colors.text(0.45));
        p.drawText(QRectF(c.x() - 48, middleBox.bottom(), 96, QFontMetricsF(bottom).height()),
                   Qt::AlignCenter, lines.at(2));
    }

private:
    AllocationDonut *_donut;
    QVariantAnimation _grow;
    double _progress = 0;
    bool _grown = false;
};

namespace {
// One slice in the list: its badge and label, its value over its share. Pointing at it highlights the
// slice.
class AssetRow : public QWidget
{
public:
    // Starts without a slice: texts, colour and index come with set(), which may be called again
    // later with other data.
    explicit AssetRow(AllocationDonut *donut) : _donut(donut)
    {
        setObjectName(QStringLiteral("donutRow"));
        setAttribute(Qt::WA_Hover);
        setAccessibleRole(this, QAccessible::StaticText);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 7, 8, 7);
        row->setSpacing(10);
        _badge = new RemoteIcon(30, IconShape::rounded);
        row->addWidget(_badge);
        _label = new TextView({}, TextView::font(14, QFont::DemiBold),
                              [](const AppColors &c) { return c.text(); });
        row->addWidget(_label, 1);
        auto *figures = new QVBoxLayout;
        figures->setSpacing(2);
        _value = new TextView({}, TextView::font(13, QFont::DemiBold),
                              [](const AppColors &c) { return c.text(); });
        _value->setAlignment(Qt::AlignRight);
        figures->addWidget(_value, 0, Qt::AlignRight);
        _share = new TextView({}, TextView::font(11), [](const AppColors &c) { return c.text(0.45); });
        figures->addWidget(_share, 0, Qt::AlignRight);
        row->addLayout(figures);
        _tint.setDuration(140);
        // The new value is not passed on, because paintEvent() reads the animation itself; the
        // signal only asks for a repaint.
        connect(&_tint, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

    // The slice at `index` of the ring, a divider under it unless it is the last.
    void set(int index, const DonutSegment &segment, double total, bool divider)
    {
        // A total of zero gives 0 percent instead of a division by zero.
        const double percent = total > 0 ? segment.value / total * 100 : 0;
        const QString value = Currency::format(segment.value, true);
        setAccessibleName(segment.label + QStringLiteral(", ") + value + QStringLiteral(", ") +
                          shareText(percent));
        _badge->setIcon(segment.iconUrl, {firstLetter(segment.label).toUpper(),
                                          AppColors::withOpacity(segment.colour, 0.15), segment.colour, 13});
        _label->setText(segment.label);
        _value->setText(value);
        _share->setText(shareText(percent));
        // The labels look after their own repainting; only the colour and the divider are painted
        // by the row, so only they call for an update.
        if (segment.colour != _colour || divider != _divider) {
            _colour = segment.colour;
            _divider = divider;
            update();
        }
        // The index must be stored before follow(), which compares it with the hovered one. A row
        // that has moved to another position thus gains or loses its highlight at once.
        _index = index;
        follow(_donut->hovered());
    }

    void follow(std::optional<int> hovered)
    {
        // An empty optional equals no index, so with nothing hovered each row goes to 0.
        const double target = hovered == _index ? 1 : 0;
        if (target == _target)
            return;
        _target = target;
        _tint.stop();
        // Starts from the strength last painted, so a change of direction does not jump: a pointer
        // leaving at 0.4 fades from 0.4 to 0.
        _tint.setStartValue(_shown);
        _tint.setEndValue(target);
        _tint.start();
    }

protected:
    void enterEvent(QEnterEvent *) override { _donut->setHovered(_index); }
    void leaveEvent(QEvent *) override { _donut->setHovered(std::nullopt); }

    void paintEvent(QPaintEvent *) override
    {
        // While the fade runs, its value is remembered in _shown for the next follow(). Once it
        // has stopped, the target is used, so the row settles at exactly 0 or 1.
        if (_tint.state() == QAbstractAnimation::Running)
            _shown = _tint.currentValue().toDouble();
        else
            _shown = _target;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_shown > 0) {
            p.setPen(Qt::NoPen);
            // At full strength the tint is 8 percent of the slice's colour.
            p.setBrush(AppColors::withOpacity(_colour, 0.08 * _shown));
            drawRoundedRectInBands(p, QRectF(rect()).adjusted(0, 1, 0, -1), 8);
        }
        if (_divider)
            p.fillRect(QRectF(0, height() - 1, width(), 1), AppColors::of(this).text(0.05));
    }

private:
    AllocationDonut *_donut;
    RemoteIcon *_badge;
    TextView *_label;
    TextView *_value;
    TextView *_share;
    int _index = -1;
    QColor _colour;
    bool _divider = false;
    QVariantAnimation _tint;
    double _shown = 0;
    double _target = 0;
};
} // namespace

AllocationDonut::AllocationDonut(QList<ExchangeHolding> holdings, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allocationDonut"));
    _ring = new DonutRing(this);
    _rows = new KeyedRows;
    auto *split = new SplitRow(_ring, _rows, kListFrom, 20);
    split->setFirstNatural(true);
    split->setAlignments(Qt::AlignCenter, Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    // Comes last, because it fills the rows and updates the ring, which must both exist by then.
    setHoldings(std::move(holdings));
}

// The order matters: the sweeps need the new segments, and so does _total(), which adds up the
// segments and not the holdings. A hidden donut is shown again only if it has a parent, since
// show() on a widget without one would open a window.
void AllocationDonut::setHoldings(QList<ExchangeHolding> holdings)
{
    _holdings = std::move(holdings);
    _segments = segmentsFrom(_holdings);
    _sweeps = normalizedSweeps(_segments, _total());
    // Nothing to split: the donut takes no room.
    if (_total() <= 0)
        hide();
    else if (isHidden() && parentWidget())
        show();
    // Also when only the display currency changed: the rows' money texts follow it.
    const double total = _total();
    // The functions give the key of a row, create it and fill it. The total is captured by value,
    // so it isn't summed again for each row. With three segments, rows 0 and 1 get a divider and
    // row 2 does not.
    _rows->setRecords(
        _segments, [](const DonutSegment &segment) { return segment.label; },
        [this](const DonutSegment &) { return new AssetRow(this); },
        [this, total](AssetRow *row, const DonutSegment &segment, qsizetype i) {
            row->set(int(i), segment, total, i < _segments.size() - 1);
        });
    _ring->setAccessibleName(centreLines().join(QStringLiteral(", ")));
    _ring->update();
}

double AllocationDonut::_total() const
{
    double total = 0;
    for (const DonutSegment &segment : _segments)
        total += segment.value;
    return total;
}

void AllocationDonut::setHovered(std::optional<int> index)
{
    // Mouse moves within one slice end here, without repainting or restarting a fade.
    if (index == _hovered)
        return;
    _hovered = index;
    _ring->setAccessibleName(centreLines().join(QStringLiteral(", ")));
    _ring->update();
    // The cast holds because the function given to setRecords() creates nothing but AssetRow
    // widgets.
    for (QWidget *row : _rows->rows())
        static_cast<AssetRow *>(row)->follow(_hovered);
}

// Returns three lines in both cases: the ring reads them by position, and the accessible name
// joins them. An index outside the segments falls back to the total.
QStringList AllocationDonut::centreLines() const
{
    const double total = _total();
    if (_hovered && *_hovered >= 0 && *_hovered < _segments.size()) {
        const DonutSegment &segment = _segments.at(*_hovered);
        return {segment.label.toUpper(), Currency::format(segment.value, true),
                shareText(total > 0 ? segment.value / total * 100 : 0)};
    }
    const qsizetype count = _segments.size();
    return {QStringLiteral("TOTAL"), Currency::format(total, true),
            QString::number(count) + QStringLiteral(" asset") +
                (count == 1 ? QString() : QStringLiteral("s"))};
}

const QList<QColor> &AllocationDonut::palette()
{
    // Built on the first call and kept for good, so the reference returned stays valid.
    static const QList<QColor> colours{QColor(0xFF6C63FF), QColor(0xFF00E5A0), QColor(0xFFFFB020),
                                       QColor(0xFF7B9CF4), QColor(0xFFFF5C5C), QColor(0xFF9945FF),
                                       QColor(0xFF00C2FF), QColor(0xFFF3BA2F)};
    return colours;
}

// Values of 50, 20, 10, 8, 6, 4 and 2 give five named slices and an "Other" of 6. Holdings worth
// nothing are left out, so each segment has a value above zero.
QList<DonutSegment> AllocationDonut::segmentsFrom(const QList<ExchangeHolding> &holdings)
{
    QList<ExchangeHolding> valued;
    for (const ExchangeHolding &holding : holdings) {
        if (holding.valueUsd > 0)
            valued << holding;
    }
    // Largest first; equal values keep the order they came in, so their slices and colours do not
    // swap between two calls with the same input.
    std::stable_sort(valued.begin(), valued.end(), [](const ExchangeHolding &a, const ExchangeHolding &b) {
        return a.valueUsd > b.valueUsd;
    });
    QList<DonutSegment> segments;
    double other = 0;
    for (qsizetype i = 0; i < valued.size(); ++i) {
        const ExchangeHolding &holding = valued.at(i);
        // The colour belongs to the rank, not the asset, so an asset changes colour when it
        // overtakes another. The five ranks stay within the eight colours of the palette.
        if (i < kNamedSlices)
            segments << DonutSegment{holding.asset, holding.valueUsd, palette().at(i % palette().size()),
                                     holding.iconUrl};
        else
            other += holding.valueUsd;
    }
    if (other > 0)
        segments << DonutSegment{QStringLiteral("Other"), other, kOtherColour, QString()};
    return segments;
}

QList<double> AllocationDonut::normalizedSweeps(const QList<DonutSegment> &segments, double total)
{
    // No sweeps without a positive total, which also avoids dividing by zero; the painter then
    // draws just the track.
    if (total <= 0)
        return {};
    QList<double> shares;
    for (const DonutSegment &segment : segments)
        shares << segment.value / total;
    return DonutPainter::sweeps(shares);
}

// Takes a position within the square of side kSide and the final sweeps, so hits do not depend on
// how far the ring has grown.
std::optional<int> AllocationDonut::sliceAt(const QPointF &position, const QList<double> &sweeps)
{
    const double dx = position.x() - kSide / 2.0;
    const double dy = position.y() - kSide / 2.0;
    const double distance = std::hypot(dx, dy);
    // Only a band around the stroke counts; the centre with its texts and the corners outside the
    // ring hit nothing.
    if (distance < 53 || distance > 77)
        return std::nullopt;
    // With y pointing down, atan2 grows clockwise from three o'clock; the quarter turn moves zero
    // to twelve. A point straight to the left gives π + π/2, three quarters of the way round,
    // while one to the upper left comes out negative and gets a full turn added.
    double angle = std::atan2(dy, dx) + std::numbers::pi / 2;
    if (angle < 0)
        angle += kTurn;
    double from = 0;
    for (qsizetype i = 0; i < sweeps.size(); ++i) {
        // The start belongs to the slice and the end to the next one, so a shared border gives one
        // answer. The gaps count as part of their slices.
        if (angle >= from && angle < from + sweeps.at(i))
            return int(i);
        from += sweeps.at(i);
    }
    // Reached with no sweeps, or when rounding leaves the angle just beyond the last one.
    return std::nullopt;
}

} // namespace talvix
