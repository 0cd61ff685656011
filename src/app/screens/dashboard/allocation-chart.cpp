/*
 * Draws a card with a ring and a legend of how the user's on-chain holdings are divided. _load
 * starts a request and calls _build at once, and a failure calls _build again. _build throws away
 * the old ring and side column, makes new ones for the state it finds and lets _arrange place them
 * beside or below each other. The error method decides whether a failure is shown or older data
 * stays. A change of currency needs no rebuild, because the ring and the legend rows listen for it
 * themselves.
 */
#include "allocation-chart.h"

#include <QBoxLayout>
#include <QPainter>

#include "core/detach.h"
#include "core/number-text.h"
#include "services/shell/currency.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/card.h"
#include "widgets/clear-layout.h"
#include "widgets/donut-painter.h"
#include "widgets/refresh-button.h"
#include "widgets/remote-icon.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"
#include "widgets/unknown-retry.h"

#include <array>
#include <utility>

namespace talvix {

namespace {
constexpr int kDonut = 130;
// Narrower than the ring's 130 px, which leaves 19 px on either side of the figure for the ring
// itself.
constexpr int kFigureSlot = 92;
constexpr int kMargin = 20;

const std::array<QColor, 6> kPalette{QColor(0xFF6C63FF), QColor(0xFF00E5A0), QColor(0xFFF7931A),
                                     QColor(0xFF7B9CF4), QColor(0xFFFF5C5C), QColor(0xFF9945FF)};

QString plural(int count, const QString &word)
{
    // One gives "1 wallet", while zero and larger numbers take the plural, as in "0 wallets".
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

// The ring with "TOTAL" and the figure in its middle; without sweeps only the track, the figure dimmed.
class DonutView : public QWidget
{
public:
    DonutView(QList<double> sweeps, QList<QColor> colours, std::optional<double> total)
        : _sweeps(std::move(sweeps)), _colours(std::move(colours)), _total(total)
    {
        setObjectName(QStringLiteral("allocationDonut"));
        setFixedSize(kDonut, kDonut);
        setAccessibleRole(this, QAccessible::Chart);
        // The amount is kept in dollars and formatted when needed, so a new currency takes just a
        // new accessible name and a repaint. The connection ends with this widget, which matters
        // because _build replaces it often.
        connect(&Currency::notifier(), &Currency::changed, this, [this] { refresh(); });
        refresh();
    }

    // A missing total gives a dash, while a total of 0.0 is formatted as an amount.
    QString figure() const { return _total ? Currency::format(*_total, true) : QStringLiteral("—"); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        DonutPainter(_sweeps, _colours, colors.text(0.06)).paint(p, QRectF(rect()));
        QFont caption = TextView::font(9, QFont::DemiBold);
        caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        p.setFont(caption);
        p.setPen(colors.text(0.45));
        // The caption's box runs from y = 43 to 57 and the figure's from 59 to 85, so the two
        // lines sit together around the middle of the ring.
        p.drawText(QRectF(0, height() / 2.0 - 22, width(), 14), Qt::AlignCenter, QStringLiteral("TOTAL"));
        // The figure shrinks until it fits its slot on one line.
        const QString text = figure();
        qreal size = 18;
        QFont font = TextView::font(size, QFont::Bold);
        // Goes down from 18 in halves. At 8 the loop ends even if the text is still too wide, so
        // it takes at most 20 steps.
        while (size > 8 && QFontMetricsF(font).horizontalAdvance(text) > kFigureSlot) {
            size -= 0.5;
            font = TextView::font(size, QFont::Bold);
        }
        p.setFont(font);
        p.setPen(_sweeps.isEmpty() ? colors.text(0.4) : colors.text());
        p.drawText(QRectF((width() - kFigureSlot) / 2.0, height() / 2.0 - 6, kFigureSlot, 26),
                   Qt::AlignCenter, text);
    }

private:
    void refresh()
    {
        setAccessibleName(QStringLiteral("Allocation, total ") + figure());
        update();
    }

    QList<double> _sweeps;
    QList<QColor> _colours;
    std::optional<double> _total;
};

// One asset of the legend: its badge, symbol, compact value and share.
class LegendRow : public QWidget
{
public:
    LegendRow(const AllocationSegment &segment, QColor colour) : _segment(segment), _colour(colour)
    {
        setObjectName(QStringLiteral("allocationRow"));
        setFixedHeight(26);
        setAccessibleRole(this, QAccessible::StaticText);
        connect(&Currency::notifier(), &Currency::changed, this, [this] { refresh(); });
        refresh();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF badge(0, (height() - 18) / 2.0, 18, 18);
        // The fallback has no letter and both its colours are the segment's, so an asset without a
        // picture can still be matched to its arc.
        paintRemoteIcon(p, badge, _segment.icon, IconShape::circle, IconFallback{{}, _colour, _colour}, this);
        const QString pct = roundedShareText(_segment.percent);
        const QString value = Currency::format(_segment.valueUsd, true);
        const QFont pctFont = TextView::font(13, QFont::DemiBold);
        const QFont valueFont = TextView::font(12);
        const qreal pctWidth = 48;
        // The row is laid out from the right: the share has a fixed width, the value takes what it
        // measures plus 4 px of slack, and the symbol gets the rest. In a row of 300 px with a
        // value of 60 px, the value's box starts at 178 and the symbol has 142 px.
        const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(value) + 4;
        p.setFont(pctFont);
        p.setPen(colors.text());
        p.drawText(QRectF(width() - pctWidth, 0, pctWidth, height()), Qt::AlignRight | Qt::AlignVCenter, pct);
        p.setFont(valueFont);
        p.setPen(colors.text(0.5));
        const QRectF valueBox(width() - pctWidth - 10 - valueWidth, 0, valueWidth, height());
        p.drawText(valueBox, Qt::AlignRight | Qt::AlignVCenter, value);
        const QFont symbolFont = TextView::font(13, QFont::Medium);
        // In a very narrow row the rest would be negative, so it is held at zero; the symbol is
        // shortened with dots to fit.
        const qreal symbolRoom = qMax<qreal>(0, valueBox.left() - 8 - 28);
        p.setFont(symbolFont);
        p.setPen(colors.text());
        p.drawText(QRectF(28, 0, symbolRoom, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(symbolFont).elidedText(_segment.symbol, Qt::ElideRight, symbolRoom));
    }

private:
    void refresh()
    {
        // Speaks the whole symbol, even where the drawn one is cut short.
        setAccessibleName(QStringList{_segment.symbol, Currency::format(_segment.valueUsd, true),
                                      roundedShareText(_segment.percent)}
                              .join(QStringLiteral(", ")));
        update();
    }

    AllocationSegment _segment;
    QColor _colour;
};

// A legend row still loading: a dot and a bar of the given share of the row.
class SkeletonRow : public QWidget
{
public:
    explicit SkeletonRow(qreal fill) : _fill(fill) { setFixedHeight(26); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::of(this).text(0.08));
        p.drawEllipse(QRectF(0, (height() - 18) / 2.0, 18, 18));
        // The dot, the start at 28 and the row height are those of LegendRow, so nothing shifts
        // sideways when the real rows take over.
        drawRoundedRectInBands(p, QRectF(28, (height() - 9) / 2.0, (width() - 28) * _fill, 9), 4.5);
    }

private:
    qreal _fill;
};

TextView *dimmed(const QString &text, int maxLines, const QString &name)
{
    auto *view = new TextView(
        text, TextView::font(13), [](const AppColors &c) { return c.text(0.5); }, maxLines);
    view->setObjectName(name);
    return view;
}
} // namespace

AllocationChart::AllocationChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allocationChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, 18, kMargin, kMargin);
    column->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new TextView(QStringLiteral("Allocation"), TextView::font(17, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    setAccessibleRole(title, QAccessible::Heading);
    titles->addWidget(title);
    _subtitle = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.45); });
    _subtitle->setObjectName(QStringLiteral("allocationSubtitle"));
    titles->addWidget(_subtitle);
    header->addLayout(titles, 1);
    auto *refresh = new RefreshButton([this] { return _load(); }, 18);
    refresh->setObjectName(QStringLiteral("allocationRefresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh allocation"));
    header->addWidget(refresh, 0, Qt::AlignTop);
    column->addLayout(header);

    _frame = new QBoxLayout(QBoxLayout::LeftToRight);
    _frame->setSpacing(20);
    column->addLayout(_frame);

    // Set before the first load, so that no failure goes by without a rebuild.
    _allocation.onFailure([this](const ApiFailure &) { _build(); });
    // The flag goes up before _load, because _load calls _build straight away, and error() needs
    // the flag there to keep the message on screen while the request runs.
    _asking = new UnknownRetry(this, [this] {
        _askedByItself = true;
        detach(_load());
    });
    _asking->setOn(true); // the card polls nothing else
    // Comes last, since _build uses the subtitle, the frame and _asking.
    detach(_load());
}

// No coroutine itself: it hands back the task of the request, so the caller can wait for it or
// detach it. The request starts first because _build reads its loading state.
QCoro::Task<> AllocationChart::_load()
{
    QCoro::Task<> loading = _allocation.run();
    _build();
    return loading;
}

std::optional<QString> AllocationChart::error() const
{
    // A load asked for by a person hides the old failure while it runs. A missing reply is passed
    // over when there is data to show, but another kind of failure is shown even then.
    const std::optional<ApiFailure> &failure = _allocation.failure();
    // A reload without a reply keeps the donut; one asked for by itself keeps the error until its answer.
    if (!failure || (_allocation.isLoading() && !_askedByItself) ||
        (failure->kind == ApiFailureKind::noReply && _data))
        return std::nullopt;
    return failure->text;
}

void AllocationChart::_build()
{
    const bool segments = _data && !_data->segments.isEmpty();
    _subtitle->setText(segments ? QStringLiteral("On-chain breakdown · ") +
                                      (_data->walletCount == 1
                                           ? QStringLiteral("1 wallet")
                                           : plural(_data->walletCount, QStringLiteral("wallet")))
                                : QStringLiteral("On-chain breakdown"));

    // Retry, among what goes, may be the control whose press rebuilds the card.
    discardView(_donut);
    discardView(_side);
    _side = new QWidget;
    _sideColumn = new QVBoxLayout(_side);
    _sideColumn->setContentsMargins(0, 0, 0, 0);
    _sideColumn->setSpacing(6);
    _sideColumn->setAlignment(Qt::AlignVCenter);
    const std::optional<QString> error = this->error();
    // The flag lasts for one request. Left set, it would keep the old error on screen when the
    // user next presses Retry.
    if (!_allocation.isLoading())
        _askedByItself = false;
    // Automatic retries are active just while an error is shown, so a reload without a reply over
    // existing data does not set them off.
    _asking->setActive(error.has_value());
    if (!error)
        _errorTold.clear(); // the next failure is news
    // The order of the branches matters: loading comes first, and an error outranks segments still
    // held from an earlier answer.
    if (isLoading()) {
        _donut = new DonutView({}, {}, std::nullopt);
        for (const qreal fill : {0.9, 0.75, 0.6, 0.45})
            _sideColumn->addWidget(new SkeletonRow(fill));
    } else if (error) {
        _donut = new DonutView({}, {}, std::nullopt);
        TextView *line = dimmed(*error, 4, QStringLiteral("allocationError"));
        setAccessibleRole(line, QAccessible::AlertMessage);
        _sideColumn->addWidget(line);
        // The exchange stores the new text and gives back the old, so retries that fail with the
        // same words are announced once. While the card is hidden the exchange does not run, and
        // the error can still be announced by a later build.
        if (isVisible() && *error != std::exchange(_errorTold, *error))
            AccessibleAlerts::announce(line, *error);
        auto *retry = new TextButton(QStringLiteral("Retry"), {}, TextButton::Style::plain);
        retry->setObjectName(QStringLiteral("allocationRetry"));
        retry->setPixelSize(13);
        retry->setAccessibleDescription(*error); // what is tried again, for one who tabs to it
        connect(retry, &QAbstractButton::clicked, this, [this] { detach(_load()); });
        _sideColumn->addWidget(retry, 0, Qt::AlignLeft);
    } else if (segments) {
        QList<QColor> colours;
        // The colours are worked out once and used for both the ring and the rows, so an arc and
        // its row agree.
        for (qsizetype i = 0; i < _data->segments.size(); ++i)
            colours << colorFor(_data->segments.at(i), int(i));
        _donut = new DonutView(sweeps(_data->segments), colours, _data->totalUsd);
        for (qsizetype i = 0; i < _data->segments.size(); ++i)
            _sideColumn->addWidget(new LegendRow(_data->segments.at(i), colours.at(i)));
        if (_data->dustCount > 0)
            _sideColumn->addWidget(dimmed(
                QStringLiteral("+ %1 hidden").arg(plural(_data->dustCount, QStringLiteral("dust asset"))), 1,
                QStringLiteral("allocationDust")));
    } else {
        // Nothing is shown as held, not even the dust that the service counts in its total.
        _donut = new DonutView({}, {}, 0.0);
        // Reached also when there is neither data nor an error, hence the test of _data before its
        // dust is asked for.
        const QString message =
            _data && _data->isOnlyDust()
                ? QStringLiteral("Only dust balances\n%1 under $0.01 in total")
                      .arg(plural(_data->dustCount, QStringLiteral("asset")))
                : QStringLiteral("No on-chain balances yet.\nAdd a wallet to see your allocation.");
        _sideColumn->addWidget(dimmed(message, 3, QStringLiteral("allocationMessage")));
    }
    // The new ring and side column have no parent until this call puts them into the card's
    // layout.
    _arrange();
}

bool AllocationChart::isSideBySide() const
{
    // Compares the width inside the margins: a card 340 px wide has 300 px for the ring and the
    // legend.
    return width() - 2 * kMargin >= kSideBySideWidth;
}

void AllocationChart::_arrange()
{
    if (!_donut)
        return;
    // Both are taken out and added again because the ring's alignment changes with the direction.
    // Removing a widget from a layout does not delete it, and for one just built it does nothing.
    _frame->removeWidget(_donut);
    _frame->removeWidget(_side);
    const bool side = isSideBySide();
    _frame->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _frame->addWidget(_donut, 0, side ? Qt::AlignVCenter : Qt::AlignHCenter);
    // The stretch gives the side column the room the ring leaves.
    _frame->addWidget(_side, 1);
}

// Keeps the order of the segments, so the sweeps line up with the list of colours made beside
// them.
QList<double> AllocationChart::sweeps(const QList<AllocationSegment> &segments)
{
    QList<double> percents;
    for (const AllocationSegment &segment : segments)
        percents << segment.percent;
    return DonutPainter::sweeps(percents);
}

// A colour that cannot be read falls back to the palette, which starts over after six: index 6
// gets the first colour again. The index must not be negative.
QColor AllocationChart::colorFor(const AllocationSegment &segment, int index)
{
    return AppColors::fromHex(segment.color).value_or(kPalette.at(size_t(index) % kPalette.size()));
}

void AllocationChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rearranges just when the width crosses the limit, not at every step of a resize.
    if (_frame->direction() != (isSideBySide() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        _arrange();
}

void AllocationChart::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
