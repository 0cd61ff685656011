#include "wallet-chart.h"

#include <QBoxLayout>
#include <QDebug>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "core/detach.h"
#include "services/api-client.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/drop-down-button.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/portfolio-line-painter.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
const QString kAllWallets = QStringLiteral("__all__");
const QString kChartFailedText = QStringLiteral("Could not load the chart.");
constexpr int kBodyHeight = 220;
constexpr int kMargin = 20;

// One range button: the current one on the accent, the others plain.
class RangeButton : public QAbstractButton
{
public:
    RangeButton(const WalletChart::Range &range) : _key(range.key)
    {
        setText(range.label);
        setAccessibleName(range.label);
        setAccessibleDescription(range.period);
        setObjectName(QStringLiteral("range-") + range.key);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(40, 28);
    }

    QString key() const { return _key; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::accent());
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        } else if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(colors.text(0.06));
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        p.setFont(TextView::font(12, isChecked() ? QFont::DemiBold : QFont::Normal));
        p.setPen(isChecked() ? QColor(Qt::white) : colors.text(0.4));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString _key;
};

// The change over the range: an arrow and the amount with its percentage on a tint of the same colour.
class ChangePill : public QWidget
{
public:
    ChangePill()
    {
        setAccessibleRole(this, QAccessible::StaticText);
        setFixedHeight(24);
    }

    void setChange(bool up, const QString &text)
    {
        _up = up;
        _text = text;
        setAccessibleName((up ? QStringLiteral("Up ") : QStringLiteral("Down ")) + text);
        setFixedWidth(qCeil(QFontMetricsF(font()).horizontalAdvance(text)) + 36);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor colour = _up ? AppColors::gain() : AppColors::loss();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(colour, 0.12));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        Icon::paint(p, QRectF(8, 4, 16, 16),
                    _up ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), colour);
        p.setFont(font());
        p.setPen(colour);
        p.drawText(QRectF(26, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
    }

    QFont font() const { return TextView::font(12, QFont::DemiBold); }

private:
    bool _up = true;
    QString _text;
};

// The line chart; on hover a guide, a dot and the value and time of the nearest point.
class ChartCanvas : public QWidget
{
public:
    explicit ChartCanvas(const WalletChart *chart) : _chart(chart)
    {
        setObjectName(QStringLiteral("chartCanvas"));
        setAccessibleRole(this, QAccessible::Chart);
        setMouseTracking(true);
        setFixedHeight(kBodyHeight);
    }

    void refresh()
    {
        _hover = -1;
        const QList<WalletChartPoint> &points = this->points();
        if (points.size() >= 2) {
            const auto [low, high] = std::minmax_element(
                points.cbegin(), points.cend(), [](const auto &a, const auto &b) { return a.usd < b.usd; });
            setAccessibleName(QStringLiteral("Portfolio value chart"));
            setAccessibleDescription(QStringLiteral("%1 points from %2 to %3, lowest %4, highest %5")
                                         .arg(points.size())
                                         .arg(Currency::format(points.first().usd),
                                              Currency::format(points.last().usd), Currency::format(low->usd),
                                              Currency::format(high->usd)));
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QList<WalletChartPoint> &points = this->points();
        if (points.size() < 2)
            return;
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        PortfolioLinePainter(points, colors.text(), _chart->range()).paint(p, size());
        if (_hover < 0 || _hover >= points.size())
            return;
        const QPointF at = PortfolioLinePainter::position(_hover, int(points.size()), points.at(_hover).usd,
                                                          PortfolioLinePainter::scaleOf(points), size());
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(at.x() - 0.5, PortfolioLinePainter::kTop, 1,
                          height() - PortfolioLinePainter::kTop - PortfolioLinePainter::kBottom),
                   colors.text(0.15));
        p.setPen(QPen(colors.surface(), 2));
        p.setBrush(AppColors::accent());
        p.drawEllipse(at, 5, 5);
        const QString value = Currency::format(points.at(_hover).usd);
        const QString time = points.at(_hover).time.toLocalTime().toString(
            _chart->range() == QLatin1String("24h") ? QStringLiteral("HH:mm")
                                                    : QStringLiteral("yyyy-MM-dd HH:mm"));
        const QFont valueFont = TextView::font(12, QFont::DemiBold);
        const QFont timeFont = TextView::font(10);
        const qreal bubbleWidth = qMax(QFontMetricsF(valueFont).horizontalAdvance(value),
                                       QFontMetricsF(timeFont).horizontalAdvance(time)) +
                                  20;
        QRectF bubble(at.x() + 10, qMax<qreal>(0, at.y() - 44), bubbleWidth, 38);
        if (bubble.right() > width())
            bubble.moveRight(at.x() - 10);
        paintBorderedBox(p, bubble, colors.surface(), colors.text(0.12), 8);
        p.setFont(valueFont);
        p.setPen(colors.text());
        p.drawText(bubble.adjusted(10, 4, -10, -18), Qt::AlignLeft | Qt::AlignVCenter, value);
        p.setFont(timeFont);
        p.setPen(colors.text(0.5));
        p.drawText(bubble.adjusted(10, 20, -10, -4), Qt::AlignLeft | Qt::AlignVCenter, time);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int count = int(points().size());
        const int index =
            count >= 2 ? PortfolioLinePainter::nearestIndex(event->position().x(), count, width()) : -1;
        if (index != _hover) {
            _hover = index;
            update();
        }
    }

    void leaveEvent(QEvent *) override
    {
        _hover = -1;
        update();
    }

private:
    const QList<WalletChartPoint> &points() const
    {
        static const QList<WalletChartPoint> none;
        return _chart->data() ? _chart->data()->points : none;
    }

    const WalletChart *_chart;
    int _hover = -1;
};
} // namespace

const QList<WalletChart::Range> &WalletChart::ranges()
{
    static const QList<Range> all{
        {QStringLiteral("24h"), QStringLiteral("24H"), QStringLiteral("past 24h")},
        {QStringLiteral("1w"), QStringLiteral("1W"), QStringLiteral("this week")},
        {QStringLiteral("1m"), QStringLiteral("1M"), QStringLiteral("this month")},
        {QStringLiteral("3m"), QStringLiteral("3M"), QStringLiteral("past 3 months")},
        {QStringLiteral("1y"), QStringLiteral("1Y"), QStringLiteral("this year")},
        {QStringLiteral("all"), QStringLiteral("ALL"), QStringLiteral("all time")},
    };
    return all;
}

WalletChart::WalletChart(QList<Wallet> wallets, QWidget *parent)
    : QWidget(parent), _wallets(std::move(wallets))
{
    setObjectName(QStringLiteral("walletChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(16);
    column->addWidget(_buildHeader());

    _selector = new DropDownButton(QStringLiteral("wallet"));
    _selector->setObjectName(QStringLiteral("walletSelector"));
    _selector->setToolTip(QStringLiteral("Choose wallet"));
    _selector->setAccessibleDescription(QStringLiteral("Choose wallet"));
    _selector->setMaximumWidth(320);
    connect(_selector, &DropDownButton::chosen, this,
            [this](const QVariant &value) { selectWallet(value.toString()); });
    column->addWidget(_selector, 0, Qt::AlignLeft);

    auto *canvas = new ChartCanvas(this);
    _canvas = canvas;
    _body = new LoadStateView(canvas);
    _body->setObjectName(QStringLiteral("chartBody"));
    _body->setSpinnerSize(20);
    _body->setErrorIcon(QString());
    _body->setFixedStateHeight(kBodyHeight);
    connect(_body, &LoadStateView::retry, this, [this] { detach(_load()); });
    column->addWidget(_body);
    connect(&Currency::notifier(), &Currency::changed, this, &WalletChart::_refresh);
    _refreshSelector();
    _refresh();
}

QWidget *WalletChart::_buildHeader()
{
    auto *header = new QWidget;
    // Narrower than title and buttons side by side, the row wraps rather than widening the card.
    header->setMinimumWidth(1);
    _headerRow = new QBoxLayout(QBoxLayout::LeftToRight, header);
    _headerRow->setContentsMargins(0, 0, 0, 0);
    _headerRow->setSpacing(12);

    _titleBlock = new QWidget;
    auto *titles = new QVBoxLayout(_titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(6);
    auto *title = new TextView(QStringLiteral("Portfolio Value"), TextView::font(17, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    setAccessibleRole(title, QAccessible::Heading);
    titles->addWidget(title);
    _subtitle = new TextView(QStringLiteral("Across all on-chain wallets"), TextView::font(12),
                             [](const AppColors &c) { return c.text(0.4); });
    _subtitle->setObjectName(QStringLiteral("chartSubtitle"));
    titles->addWidget(_subtitle);
    _value = new TextView({}, TextView::font(24, QFont::Bold), [](const AppColors &c) { return c.text(); });
    _value->setObjectName(QStringLiteral("chartValue"));
    titles->addWidget(_value);
    _valueRow = new QWidget;
    auto *changeRow = new QHBoxLayout(_valueRow);
    changeRow->setContentsMargins(0, 0, 0, 0);
    changeRow->setSpacing(8);
    auto *pill = new ChangePill;
    pill->setObjectName(QStringLiteral("chartChange"));
    _changePill = pill;
    changeRow->addWidget(pill);
    _period = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.4); });
    _period->setObjectName(QStringLiteral("chartPeriod"));
    changeRow->addWidget(_period);
    changeRow->addStretch(1);
    titles->addWidget(_valueRow);
    _headerRow->addWidget(_titleBlock, 1);

    _rangeRow = new QWidget;
    auto *buttons = new QHBoxLayout(_rangeRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    for (const Range &range : ranges()) {
        auto *button = new RangeButton(range);
        connect(button, &QAbstractButton::clicked, this, [this, key = range.key] {
            selectRange(key);
            _refresh(); // a click never unchecks the current range
        });
        _rangeButtons << button;
        buttons->addWidget(button);
    }
    _headerRow->addWidget(_rangeRow, 0, Qt::AlignTop);
    return header;
}

void WalletChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    detach(_load());
}

void WalletChart::setWallets(QList<Wallet> wallets)
{
    _wallets = std::move(wallets);
    const bool chosenIsGone =
        _selectedWalletId && std::none_of(_wallets.cbegin(), _wallets.cend(),
                                          [this](const Wallet &w) { return w.id == *_selectedWalletId; });
    _refreshSelector();
    if (chosenIsGone) {
        _selectedWalletId.reset();
        _refreshSelector();
        _reload();
    }
}

void WalletChart::selectRange(const QString &key)
{
    if (key == _range)
        return;
    _range = key;
    _reload();
}

void WalletChart::selectWallet(const QString &id)
{
    const std::optional<QString> chosen = id == kAllWallets ? std::nullopt : std::optional<QString>(id);
    if (chosen == _selectedWalletId)
        return;
    _selectedWalletId = chosen;
    _refreshSelector();
    _reload();
}

void WalletChart::_reload()
{
    _data.reset();
    _error.reset();
    _refresh();
    detach(_load());
}

QCoro::Task<> WalletChart::_load()
{
    QPointer self(this);
    const NewestLoad::Ticket ticket = _loads.start();
    const QString range = _range;
    const std::optional<QString> walletId = _selectedWalletId;
    WalletService wallets;
    try {
        const ValueOrError<WalletChartData> answer = co_await wallets.balanceHistory(range, walletId);
        if (!self || !_loads.isNewest(ticket))
            co_return; // closed, or a later range or wallet took over
        if (answer.value) {
            _data = answer.value;
            _error.reset();
        } else if (!_data) {
            _error = answer.error;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Wallet chart error:" << e.what();
        if (!self || !_loads.isNewest(ticket))
            co_return;
        if (!_data)
            _error = kChartFailedText;
    }
    _refresh();
}

void WalletChart::_refreshSelector()
{
    _selector->setVisible(_wallets.size() > 1);
    QList<Choice> choices{{QStringLiteral("All wallets"),
                           QStringLiteral("Aggregated across %1 wallets").arg(_wallets.size()), kAllWallets,
                           !_selectedWalletId, true}};
    QString label = QStringLiteral("All wallets");
    for (const Wallet &wallet : std::as_const(_wallets)) {
        const bool chosen = _selectedWalletId == wallet.id;
        choices << Choice{wallet.displayName(),
                          wallet.network + QStringLiteral(" · ") + wallet.shortAddress(), wallet.id, chosen};
        if (chosen)
            label = wallet.displayName();
    }
    _selector->setChoices(choices);
    _selector->setLabel(label);
    _selector->setIconName(_selectedWalletId ? QStringLiteral("account_balance_wallet")
                                             : QStringLiteral("wallet"));
}

void WalletChart::_refresh()
{
    for (QAbstractButton *button : std::as_const(_rangeButtons))
        button->setChecked(static_cast<RangeButton *>(button)->key() == _range);

    const QList<WalletChartPoint> points = _data ? _data->points : QList<WalletChartPoint>();
    const double latest = points.isEmpty() ? 0 : points.last().usd;
    const double first = points.isEmpty() ? 0 : points.first().usd;
    const double change = latest - first;
    const double percent = first > 0 ? change / first * 100 : 0;
    const bool up = change >= 0;
    _subtitle->setVisible(points.isEmpty());
    _value->setVisible(!points.isEmpty());
    _valueRow->setVisible(!points.isEmpty());
    if (!points.isEmpty()) {
        _value->setText(Currency::format(latest));
        static_cast<ChangePill *>(_changePill)
            ->setChange(up, Currency::format(std::abs(change), true) +
                                QStringLiteral(" (%1%)").arg(std::abs(percent), 0, 'f', 2));
        for (const Range &range : ranges()) {
            if (range.key == _range)
                _period->setText(range.period);
        }
    }

    if (_error)
        _body->showError(*_error);
    else if (!_data)
        _body->showLoading();
    else if (_data->syncing)
        _body->showLoading(QStringLiteral("Indexing your wallets…\nThis first sync can take a minute."));
    else if (points.size() >= 2)
        _body->showContent();
    else if (points.isEmpty())
        _body->showEmpty(
            {}, QStringLiteral("No chart data yet.\nAdd a wallet and its history will appear here."));
    else
        _body->showEmpty({}, QStringLiteral("Not enough history yet — check back soon."));
    static_cast<ChartCanvas *>(_canvas)->refresh();
}

void WalletChart::_wrapHeader()
{
    const int room = width() - 2 * kMargin;
    const int needed = _titleBlock->sizeHint().width() + 12 + _rangeRow->sizeHint().width();
    const bool wrap = room < needed;
    _headerRow->setDirection(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    _headerRow->setSpacing(wrap ? 10 : 12);
    _headerRow->setAlignment(_rangeRow, wrap ? Qt::AlignLeft : Qt::AlignTop);
}

void WalletChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _wrapHeader();
}

void WalletChart::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 14);
}

} // namespace talvix
