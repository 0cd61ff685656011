/*
 * Shows the dashboard's combined net worth twice: as one figure with a chip per part, and as a
 * history curve over a chosen range. Both widgets work the same way. A Load member runs the
 * request, its success handler stores the answer in _data and calls _build(), and _build() brings
 * the child widgets in line with _data and the load's state. Their failure handlers leave _data
 * alone and only call _build(), so figures already held outlast a failed reload. A currency change
 * goes through _build() too, without a new request.
 */
#include "net-worth-views.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/exchange/exchange.service.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/card.h"
#include "widgets/flow-layout.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/refresh-button.h"
#include "widgets/retry-note.h"
#include "widgets/text-view.h"
#include "widgets/value-chart.h"

namespace talvix {

namespace {
// Used for the chart and for the body's fixed state height, so that a spinner or message is given
// the same height as the curve.
constexpr int kChartHeight = 220;

// A grey bar where the figure will stand.
class Placeholder : public QWidget
{
public:
    Placeholder()
    {
        setFixedSize(150, 24);
        setAccessibleRole(this, QAccessible::StaticText);
        setAccessibleName(QStringLiteral("Loading"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::of(this).text(0.08));
        drawRoundedRectInBands(p, QRectF(rect()), 8);
    }
};

// One part of the net worth: its name, dimmed, and its compact amount.
class Chip : public QWidget
{
public:
    // The amount is formatted once, here, so a chip does not follow a currency change;
    // NetWorthStrip::_build() replaces the chips instead.
    Chip(const QString &name, double usd) : _name(name), _amount(Currency::format(usd, true))
    {
        setObjectName(QStringLiteral("netWorthChip"));
        setAccessibleRole(this, QAccessible::StaticText);
        setAccessibleName(_name + QStringLiteral(" ") + _amount);
        // Name, a gap of 6 and amount, rounded up, plus 12 of padding on each side. With 48.3 and
        // 40.2 for the texts the sum is 94.5, which becomes 95 and then 119.
        const qreal width = QFontMetricsF(nameFont()).horizontalAdvance(_name) + 6 +
                            QFontMetricsF(amountFont()).horizontalAdvance(_amount);
        setFixedSize(qCeil(width) + 24, 28);
    }

    QString text() const { return accessibleName(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.text(0.04), colors.text(0.08), 14);
        const qreal nameWidth = QFontMetricsF(nameFont()).horizontalAdvance(_name);
        p.setFont(nameFont());
        p.setPen(colors.text(0.5));
        // The spare pixel keeps rounding from cutting into the last letter.
        p.drawText(QRectF(12, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, _name);
        p.setFont(amountFont());
        p.setPen(colors.text());
        // Starts at the same 12 + name + 6 the constructor measured with, so a change of font, gap
        // or padding has to be made in both places.
        p.drawText(QRectF(12 + nameWidth + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   _amount);
    }

private:
    static QFont nameFont() { return TextView::font(12); }
    static QFont amountFont() { return TextView::font(12, QFont::DemiBold); }

    QString _name;
    QString _amount;
};
} // namespace

NetWorthStrip::NetWorthStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("netWorthStrip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 16, 16);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *mark = new IconView(QStringLiteral("account_balance"), 16);
    mark->setColor(AppColors::accent());
    header->addWidget(mark);
    QFont caption = TextView::font(11, QFont::DemiBold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    header->addWidget(new TextView(QStringLiteral("TOTAL NET WORTH"), caption,
                                   [](const AppColors &c) { return c.text(0.5); }),
                      1);
    auto *refresh = new RefreshButton([this] { return _worth.run(); }, 16);
    refresh->setObjectName(QStringLiteral("netWorthRefresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh net worth"));
    header->addWidget(refresh);
    column->addLayout(header);

    // The placeholder and the total stand in for each other: _build() shows exactly one of them.
    _placeholder = new Placeholder;
    column->addWidget(_placeholder);
    _total = new TextView({}, TextView::font(30, QFont::Bold), [](const AppColors &c) { return c.text(); });
    _total->setObjectName(QStringLiteral("netWorthTotal"));
    column->addWidget(_total);
    _note = new RetryNote;
    _note->setRetriesWhileShown(true);
    connect(_note, &RetryNote::retry, &_worth, &LoadSlot::start);
    column->addWidget(_note);

    _chipBox = new QWidget;
    _chips = new FlowLayout(8, 8, _chipBox);
    _chips->setContentsMargins(0, 2, 0, 0);
    column->addWidget(_chipBox);

    // The labels hold finished text while _data holds the amounts, so a new currency needs only
    // another _build().
    connect(&Currency::notifier(), &Currency::changed, this, &NetWorthStrip::_build);
    // A load that no part answered says nothing about the net worth: the figures shown stay.
    _worth.onFailure([this](const ApiFailure &) { _build(); });
    // Tells the load when an answer it already has is incomplete. Before the first answer this is
    // false, and the failure itself tells the story.
    _worth.setLacking([this] { return _data && !_data->total.isWhole(); });
    // Started before the first _build(), which reads isLoading() to choose between the placeholder
    // and the total.
    _worth.start();
    _build();
}

// An answer held wins over a later failure, which is why a failed reload does not change the
// total. A failure with no answer gives an unknown figure that carries the failure's text for the
// note.
std::optional<Figure> NetWorthStrip::total() const
{
    if (_data)
        return _data->total;
    if (_worth.failure())
        return Figure::unknown(_worth.failure()->text);
    return std::nullopt;
}

void NetWorthStrip::_build()
{
    // Only a load with nothing to show counts as waiting; a reload leaves the old total visible.
    const bool waiting = _worth.isLoading() && !_data;
    _placeholder->setVisible(waiting);
    _total->setVisible(!waiting);
    const std::optional<Figure> figure = total();
    // Before any part has answered there is no figure to show, not even 0.
    const std::optional<double> value = figure ? figure->value() : std::nullopt;
    _total->setText(value ? Currency::format(*value) : QStringLiteral("—"));
    // While the placeholder shows, the note stays empty even if total() still has a failure to
    // report.
    _note->setText(figure && !waiting ? figure->note() : QString());
    _chips->clear();
    if (_data) {
        // A wallets part that is missing is treated like one of 0 and gets no chip, so the value
        // is read only when there is one.
        if (_data->walletsUsd.value_or(0) > 0)
            _chips->addWidget(new Chip(QStringLiteral("Wallets"), *_data->walletsUsd));
        for (const NetWorthEntry &entry : std::as_const(_data->exchanges)) {
            if (entry.usd > 0)
                _chips->addWidget(new Chip(entry.name, entry.usd));
        }
    }
    // An empty box is hidden because the column would otherwise still give it its spacing.
    _chipBox->setVisible(_chips->count() > 0);
}

void NetWorthStrip::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

// Built on the first call and kept for the rest of the program, so the reference stays valid. The
// first text of each entry is the key that setType() takes and the history request is made with;
// the initial _type, "1w", is one of them.
const QList<ValueCardHeader::Range> &NetWorthChart::ranges()
{
    static const QList<ValueCardHeader::Range> all{
        {QStringLiteral("1d"), QStringLiteral("1D"), QStringLiteral("past 24h")},
        {QStringLiteral("1w"), QStringLiteral("1W"), QStringLiteral("this week")},
        {QStringLiteral("1m"), QStringLiteral("1M"), QStringLiteral("this month")},
        {QStringLiteral("3m"), QStringLiteral("3M"), QStringLiteral("past 3 months")},
        {QStringLiteral("all"), QStringLiteral("ALL"), QStringLiteral("all time")},
    };
    return all;
}

NetWorthChart::NetWorthChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("netWorthChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    _header = new ValueCardHeader(QStringLiteral("public"), QStringLiteral("Net Worth"),
                                  QStringLiteral("Wallets + exchanges combined"), ranges());
    connect(_header, &ValueCardHeader::rangeChosen, this, &NetWorthChart::setType);
    column->addWidget(_header);

    _chart = new ValueChart(QStringLiteral("Net worth chart"), kChartHeight);
    _chart->setObjectName(QStringLiteral("netWorthCanvas"));
    _body = new LoadStateView(_chart);
    _body->setObjectName(QStringLiteral("netWorthBody"));
    _body->setSpinnerSize(20);
    _body->setErrorIcon(QString());
    _body->setFixedStateHeight(kChartHeight);
    _body->setRetriesWhileShown(true);
    connect(_body, &LoadStateView::retry, this, [this] { detach(load()); });
    column->addWidget(_body);
    // A failed reload keeps the chart shown.
    _history.onFailure([this](const ApiFailure &) { _build(); });

    connect(&Currency::notifier(), &Currency::changed, this, &NetWorthChart::_build);
    // With neither data nor a failure this shows the spinner, even though the load starts only on
    // the next line.
    _build();
    detach(load());
}

QCoro::Task<> NetWorthChart::load()
{
    return _history.run();
}

// A failure counts as an error only while no history is held; otherwise the chart stays and the
// failure is not reported here.
std::optional<QString> NetWorthChart::error() const
{
    if (_data || !_history.failure())
        return std::nullopt;
    return _history.failure()->text;
}

// Choosing the current range again does nothing. For another one, _type has to change before
// start(), because the request reads it when it runs, and _data has to go, or the old curve would
// stand under the new label and hide a failure of the new load.
void NetWorthChart::setType(const QString &key)
{
    if (key == _type)
        return;
    _type = key;
    _data.reset();
    _history.drop(); // neither the former range's answer nor its failure shows
    _build();
    _history.start();
}

void NetWorthChart::_build()
{
    const QList<WalletChartPoint> points = _data ? _data->points : QList<WalletChartPoint>();
    _header->setRange(_type);
    _header->setPoints(points, _data ? _data->leftOut : 0);
    // The clock labels the day's points; every other range is labelled by date.
    _chart->setPoints(points, _type == QLatin1String("1d") ? QStringLiteral("24h") : _type);
    // The order decides. A failure comes first, and error() has already ruled it out when data is
    // held. Then comes the spinner for no data. An answer with 0 or 1 points reads as history
    // still building up, since a line needs at least two.
    if (const std::optional<QString> failure = error())
        _body->showError(*failure);
    else if (!_data)
        _body->showLoading();
    else if (points.size() >= 2)
        _body->showContent();
    else
        _body->showEmpty({},
                         QStringLiteral("Net-worth history is building up.\nCheck back soon for the curve."));
}

void NetWorthChart::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
