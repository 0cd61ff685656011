#include "exchange-overview.h"

#include <QGridLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/exchange/deposit-address-card.h"
#include "screens/exchange/exchange-charts.h"
#include "screens/exchange/exchange-tables.h"
#include "screens/exchange/withdraw-card.h"
#include "services/shell/currency.h"
#include "state/poller.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/fade-slide-in.h"
#include "widgets/load-state-view.h"
#include "widgets/split-row.h"
#include "widgets/stat-card.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <cmath>

namespace talvix {

using namespace std::chrono_literals;

namespace {
constexpr int kGap = 16;
constexpr auto kEntrance = 380ms;
constexpr qreal kOffset = 14;
const QString kNoDataText = QStringLiteral("Could not load exchange data.");
const QString kUnknown = QStringLiteral("—");
const QString kPermissionsHint =
    QStringLiteral("Check the API key permissions — some exchanges also restrict API access by region.");

QWidget *entering(QWidget *block, std::chrono::milliseconds delay)
{
    return new FadeSlideIn(block, delay, kEntrance, kOffset);
}

// A titled card around a view: the allocation.
class TitledCard : public QWidget
{
public:
    TitledCard(const QString &title, QWidget *body)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 18, 20, 18);
        column->setSpacing(12);
        auto *heading = new TextView(title, TextView::font(16, QFont::DemiBold),
                                     [](const AppColors &c) { return c.text(); });
        setAccessibleRole(heading, QAccessible::Heading);
        column->addWidget(heading);
        column->addWidget(body, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 16);
    }
};
} // namespace

std::chrono::milliseconds ExchangeOverview::reloadInterval = 30s;

ExchangeOverview::Embedded &ExchangeOverview::embedded()
{
    static Embedded views;
    return views;
}

ExchangeOverview::ExchangeOverview(ExchangeConnection connection, int tab, QWidget *parent)
    : QWidget(parent), _connection(std::move(connection)), _tab(tab)
{
    setObjectName(QStringLiteral("exchangeOverview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    _summary = new QWidget;
    _summary->setObjectName(QStringLiteral("exchangeSummary"));
    new QGridLayout(_summary);
    _buildSummaryCards();
    column->addWidget(entering(_summary, 0ms));
    _tabLayout = new QVBoxLayout;
    _tabLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_tabLayout);

    _body = new LoadStateView(content);
    _body->setObjectName(QStringLiteral("exchangeBody"));
    _body->setErrorIcon(QStringLiteral("link_off"));
    _body->setErrorHint(kPermissionsHint);
    connect(_body, &LoadStateView::retry, this, [this] { detach(_load(true)); });
    layout->addWidget(_body);

    connect(&Currency::notifier(), &Currency::changed, this, [this] {
        _updateSummary();
        emit changed();
    });

    _poller = new Poller(
        reloadInterval, [this] { return _load(); }, this);
    _refresh();
    detach(_load(true));
    _poller->start();
}

void ExchangeOverview::setConnection(const ExchangeConnection &connection)
{
    _connection = connection;
    _updateSummary();
}

void ExchangeOverview::setTab(int tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    _refresh();
}

QList<ExchangeHolding> ExchangeOverview::holdings() const
{
    return _balances ? _balances->balances : QList<ExchangeHolding>();
}

void ExchangeOverview::toggleSymbol(const QString &symbol)
{
    if (_selectedSymbol == symbol)
        _selectedSymbol.reset();
    else
        _selectedSymbol = symbol;
}

QCoro::Task<> ExchangeOverview::_load(bool showSpinner)
{
    QPointer self(this);
    const quint64 ticket = ++_started;
    if (showSpinner) {
        _loading = true;
        _error.reset();
        _refresh();
    }
    const QString id = _connection.id;
    // All three start before the first is awaited.
    auto balancesCall = _service.balances(id);
    auto positionsCall = _service.positions(id);
    auto ordersCall = _service.orders(id);
    const ApiResult<ExchangeBalances> balances = co_await std::move(balancesCall);
    const ApiResult<ExchangePositions> positions = co_await std::move(positionsCall);
    const ApiResult<ExchangeOrders> orders = co_await std::move(ordersCall);
    if (!self)
        co_return;
    const ApiResult<QList<TransferEntry>> transfers = co_await _service.transfers(id);
    if (!self)
        co_return;
    _loading = false;
    // A reply older than what was applied of its kind is dropped: loads may overlap.
    if (balances && _isNewer(balancesKind, ticket)) {
        _balances = *balances;
        _applied[balancesKind] = ticket;
    }
    if (positions && _isNewer(positionsKind, ticket)) {
        _positions = *positions;
        _applied[positionsKind] = ticket;
    }
    if (orders && _isNewer(ordersKind, ticket)) {
        _orders = *orders;
        _applied[ordersKind] = ticket;
    }
    if (transfers && _isNewer(transfersKind, ticket)) {
        _transfers = *transfers;
        _transfersTime = QDateTime::currentDateTime();
        _applied[transfersKind] = ticket;
    }
    if (_holdsAny())
        _error.reset();
    else
        _error = balances.error().value_or(kNoDataText);
    _refresh();
}

void ExchangeOverview::_refresh()
{
    if (_loading) {
        _body->showLoading();
        return;
    }
    if (_error) {
        _body->showError(*_error);
        return;
    }
    _updateSummary();
    if (_tabShape() != _builtShape)
        _buildTab();
    _body->showContent();
    emit changed();
}

void ExchangeOverview::_buildSummaryCards()
{
    for (const char *name : {"totalValueCard", "unrealizedPnlCard", "openPositionsCard", "openOrdersCard"}) {
        auto *card = new StatCard({}, _summary);
        card->setObjectName(QLatin1String(name));
        _cards << card;
    }
}

void ExchangeOverview::_updateSummary()
{
    // A figure whose records could not be had is not known, never 0; a figure that comes for the first
    // time shows at once rather than counting up from nothing.
    const std::optional<double> totalValue =
        _balances ? std::optional(_balances->totalValueUsd) : std::nullopt;
    const std::optional<double> totalPnl =
        _positions ? std::optional(_positions->totalUnrealizedPnl) : std::nullopt;
    std::optional<QColor> pnlColour;
    if (totalPnl)
        pnlColour = *totalPnl >= 0 ? AppColors::gain() : AppColors::loss();
    _cards.at(0)->setFields({.label = QStringLiteral("TOTAL VALUE"),
                             .valueText = kUnknown,
                             .subText = _connection.exchangeName + QStringLiteral(" account"),
                             .numericValue = totalValue,
                             .formatter = [](double v) { return Currency::format(v); }});
    _cards.at(1)->setFields({.label = QStringLiteral("UNREALIZED P&L"),
                             .valueText = kUnknown,
                             .valueColour = pnlColour,
                             .subText = QStringLiteral("Across open positions"),
                             .trendColour = pnlColour,
                             .numericValue = totalPnl,
                             .formatter = Currency::formatSigned});
    _cards.at(1)->setVisible(!_positions || _positions->positions.isEmpty());
    _cards.at(2)->setFields(
        {.label = QStringLiteral("OPEN POSITIONS"),
         .valueText = _positions ? QString::number(_positions->positions.size()) : kUnknown,
         .subText = QStringLiteral("Perp / futures")});
    _cards.at(3)->setFields({.label = QStringLiteral("OPEN ORDERS"),
                             .valueText = _orders ? QString::number(_orders->orders.size()) : kUnknown,
                             .subText = QStringLiteral("Working orders")});
    _layOutSummary();
}

int ExchangeOverview::_summaryColumns(int width)
{
    return width >= 900 ? 4 : width >= 520 ? 2 : 1;
}

void ExchangeOverview::_layOutSummary()
{
    QList<StatCard *> shown;
    for (StatCard *card : std::as_const(_cards)) {
        if (!card->isHidden())
            shown << card;
    }
    // A row is only as wide as there are cards: three cards fill a row of four.
    const int columns = std::max(1, std::min(_summaryColumns(width()), int(shown.size())));
    const int shape = columns * 8 + int(shown.size());
    if (shape == _summaryShape)
        return;
    _summaryShape = shape;
    auto *grid = static_cast<QGridLayout *>(_summary->layout());
    for (StatCard *card : std::as_const(_cards))
        grid->removeWidget(card);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kGap);
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, column < columns ? 1 : 0);
    // Cells after the last card stay empty, so that every card keeps the same width.
    for (qsizetype i = 0; i < shown.size(); ++i)
        grid->addWidget(shown.at(i), int(i) / columns, int(i) % columns);
}

int ExchangeOverview::_tabShape() const
{
    if (_tab != 0)
        return _tab * 4;
    const bool pnlCard = embedded().pnlCard && _positions && !_positions->positions.isEmpty();
    const QList<ExchangeHolding> held = holdings();
    const bool charts =
        std::any_of(held.cbegin(), held.cend(), [](const ExchangeHolding &h) { return h.valueUsd > 0; });
    return (pnlCard ? 2 : 0) + (charts ? 1 : 0);
}

void ExchangeOverview::_buildTab()
{
    delete _tabContent;
    _builtShape = _tabShape();
    auto *content = new QWidget;
    _tabContent = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    QPointer self(this);
    const Embedded &views = embedded();
    switch (_tab) {
    case 0:
        if (_builtShape & 2)
            column->addWidget(entering(views.pnlCard(*this), 60ms));
        if (_builtShape & 1)
            column->addWidget(entering(_buildOverviewCharts(), 80ms));
        column->addWidget(entering(new ExchangeTableCard(this), 160ms));
        break;
    case 1: {
        auto *withdraw = new WithdrawCard(_connection.id, holdings(), [self] {
            if (self)
                detach(self->_load());
        });
        connect(this, &ExchangeOverview::changed, withdraw,
                [this, withdraw] { withdraw->setHoldings(holdings()); });
        auto *cards = new SplitRow(new DepositAddressCard(_connection.id), withdraw, 1000, kGap);
        cards->setAlignments(Qt::AlignTop, Qt::AlignTop);
        column->addWidget(entering(cards, 120ms));
        column->addWidget(entering(new ExchangeTableCard(this), 160ms));
        break;
    }
    case 2:
        if (views.tradePanel)
            column->addWidget(entering(views.tradePanel(*this), 120ms));
        break;
    default:
        column->addWidget(entering(new ExchangeTableCard(this), 160ms));
        break;
    }
    _tabLayout->addWidget(content);
}

QWidget *ExchangeOverview::_buildOverviewCharts()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    auto *donut = new AllocationDonut(holdings());
    connect(this, &ExchangeOverview::changed, donut, [this, donut] { donut->setHoldings(holdings()); });
    auto *allocation = new TitledCard(QStringLiteral("Allocation"), donut);
    allocation->setObjectName(QStringLiteral("allocationCard"));
    const Embedded &views = embedded();
    if (views.pnlCalendar) {
        auto *row = new SplitRow(allocation, views.pnlCalendar(*this), 800, kGap);
        row->setSideBySideHeight(280);
        column->addWidget(row);
    } else {
        column->addWidget(allocation);
    }
    if (views.statistics)
        column->addWidget(views.statistics(*this));
    return block;
}

void ExchangeOverview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layOutSummary();
}

QString ExchangeOverview::_clock(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace talvix
