/*
 * Shows one exchange account: a row of figures on top and the blocks of the chosen tab below.
 * ExchangeAccount holds the data, and its stateChanged leads to _refresh, which picks between
 * loading, error and content. The tab is rebuilt only when the number from _tabShape differs from
 * the one it was built with; otherwise the blocks stay, and those made here that show holdings
 * follow the account's changed signal. The figures are filled in again on each refresh with
 * content and on a change of currency, then laid out by the width and the number of visible cards.
 */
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
#include "services/exchange/exchange-account.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/fade-slide-in.h"
#include "widgets/load-state-view.h"
#include "widgets/retry-note.h"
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
const QString kUnknown = QStringLiteral("—");
const QString kPermissionsHint =
    QStringLiteral("Check the API key permissions — some exchanges also restrict API access by region.");

// For a block that already exists. The summary goes this way because its cards and note are filled
// in by _updateSummary() whether or not the block has begun to enter.
QWidget *entering(QWidget *block, std::chrono::milliseconds delay)
{
    return new FadeSlideIn(block, delay, kEntrance, kOffset);
}

// A block of a tab, made as it starts to enter: the blocks are built one by one, each in a frame of its own,
// so that showing a tab never holds the UI thread for all of them at once.
QWidget *entering(std::function<QWidget *()> make, std::chrono::milliseconds delay)
{
    // `make` runs after this call has returned, so whatever it captures has to live until then.
    return new FadeSlideIn(std::move(make), delay, kEntrance, kOffset);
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
        // Lets a screen reader announce the title as a heading instead of plain text.
        setAccessibleRole(heading, QAccessible::Heading);
        column->addWidget(heading);
        // The stretch gives spare height to the body, while the title keeps its own.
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

ExchangeOverview::ExchangeOverview(ExchangeConnection connection, int tab, ExchangeViews views,
                                   QWidget *parent)
    : QWidget(parent), _account(new ExchangeAccount(std::move(connection), this)), _tab(tab),
      _views(std::move(views))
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
    // The layout installs itself on _summary; _layOutSummary() gets it back through layout() and
    // relies on its being a grid.
    new QGridLayout(_summary);
    _buildSummaryCards();
    auto *summary = new QWidget;
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(12);
    summaryColumn->addWidget(_summary);
    _note = new RetryNote;
    connect(_note, &RetryNote::retry, this, [this] { detach(_account->load()); });
    summaryColumn->addWidget(_note);
    column->addWidget(entering(summary, 0ms));
    // Stays empty until the account first has content to show, when _refresh() calls _buildTab().
    _tabLayout = new QVBoxLayout;
    _tabLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_tabLayout);

    _body = new LoadStateView(content);
    _body->setObjectName(QStringLiteral("exchangeBody"));
    _body->setErrorIcon(QStringLiteral("link_off"));
    _body->setErrorHint(kPermissionsHint);
    connect(_body, &LoadStateView::retry, this, [this] { detach(_account->load(true)); });
    layout->addWidget(_body);

    // The total is kept in US dollars and converted by the card's formatter, so a change of
    // currency needs no new load.
    connect(&Currency::notifier(), &Currency::changed, this, &ExchangeOverview::_updateSummary);
    connect(_account, &ExchangeAccount::stateChanged, this, &ExchangeOverview::_refresh);
    // Called once by hand to show the state before the first signal. The account starts last, when
    // the signals are connected and the widgets that they update exist.
    _refresh();
    _account->start();
}

void ExchangeOverview::setConnection(const ExchangeConnection &connection)
{
    _account->setConnection(connection);
    // The first card names the exchange, so it is filled in again here without waiting for the
    // account.
    _updateSummary();
}

void ExchangeOverview::setTab(int tab)
{
    if (tab == _tab)
        return;
    // While the account is loading or has failed, _refresh() returns early and the tab is only
    // remembered; it is built once there is content.
    _tab = tab;
    _refresh();
}

void ExchangeOverview::_refresh()
{
    // Loading goes before an error, so a retry shows as loading even if the last error is still
    // set.
    if (_account->isLoading()) {
        _body->showLoading();
        return;
    }
    if (_account->error()) {
        _body->showError(*_account->error());
        return;
    }
    // A reload that leaves the shape as it was keeps the blocks, and with them what the user typed
    // or scrolled to; they do not enter again either.
    if (_tabShape() != _builtShape)
        _buildTab();
    _body->showContent();
    _updateSummary(); // once shown, so that why a figure is not known is read out
}

void ExchangeOverview::_buildSummaryCards()
{
    // The order matters: _updateSummary() reaches the cards by index, 0 for the total to 3 for the
    // orders. They belong to _summary from the start but enter its grid only in _layOutSummary().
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
    const std::optional<ExchangeBalances> &balances = _account->balances();
    const std::optional<ExchangePositions> &positions = _account->positions();
    const std::optional<ExchangeOrders> &orders = _account->orders();
    const std::optional<double> totalValue = balances ? std::optional(balances->totalValueUsd) : std::nullopt;
    const std::optional<double> totalPnl =
        positions ? std::optional(positions->totalUnrealizedPnl) : std::nullopt;
    std::optional<QColor> pnlColour;
    // Zero counts as a gain: 0 gets the gain colour, -0.01 the loss colour. An unknown result gets
    // no colour.
    if (totalPnl)
        pnlColour = *totalPnl >= 0 ? AppColors::gain() : AppColors::loss();
    // The dash is what a card has to show without a number; a known total comes as numericValue
    // and is turned into text by the formatter.
    _cards.at(0)->setFields({.label = QStringLiteral("TOTAL VALUE"),
                             .valueText = kUnknown,
                             .subText = _account->connection().exchangeName + QStringLiteral(" account"),
                             .numericValue = totalValue,
                             .formatter = [](double v) { return Currency::format(v); }});
    _cards.at(1)->setFields({.label = QStringLiteral("UNREALIZED P&L"),
                             .valueText = kUnknown,
                             .valueColour = pnlColour,
                             .subText = QStringLiteral("Across open positions"),
                             .trendColour = pnlColour,
                             .numericValue = totalPnl,
                             .formatter = Currency::formatSigned});
    _cards.at(1)->setVisible(!positions || positions->positions.isEmpty());
    // An empty list that was received gives "0"; a list that could not be had gives the dash.
    _cards.at(2)->setFields({.label = QStringLiteral("OPEN POSITIONS"),
                             .valueText = positions ? QString::number(positions->positions.size()) : kUnknown,
                             .subText = QStringLiteral("Perp / futures")});
    _cards.at(3)->setFields({.label = QStringLiteral("OPEN ORDERS"),
                             .valueText = orders ? QString::number(orders->orders.size()) : kUnknown,
                             .subText = QStringLiteral("Working orders")});
    _note->setText(Figure::notes(_account->unknownFigures()));
    // Has to follow the change of visibility above, since the number of visible cards decides the
    // columns.
    _layOutSummary();
}

int ExchangeOverview::summaryColumns(int width)
{
    // The limits belong to the wider layout: 900 gives four columns and 899 two, 520 gives two and
    // 519 one.
    return width >= 900 ? 4 : width >= 520 ? 2 : 1;
}

void ExchangeOverview::_layOutSummary()
{
    QList<StatCard *> shown;
    for (StatCard *card : std::as_const(_cards)) {
        // isHidden() rather than !isVisible(): a card also counts as not visible while the whole
        // summary is out of sight, and would then be left out of the grid.
        if (!card->isHidden())
            shown << card;
    }
    // A row is only as wide as there are cards: three cards fill a row of four.
    const int columns = std::max(1, std::min(summaryColumns(width()), int(shown.size())));
    // Packs both numbers into one. At most four cards are shown, fewer than eight, so no two
    // layouts share a value: four in four columns give 36, three in three give 27, three in two
    // give 19. As only one card changes its visibility, the count also tells which cards are
    // shown.
    const int shape = columns * 8 + int(shown.size());
    if (shape == _summaryShape)
        return;
    _summaryShape = shape;
    auto *grid = static_cast<QGridLayout *>(_summary->layout());
    // Takes the cards out of the grid without deleting them; they remain children of _summary and
    // are placed anew below.
    for (StatCard *card : std::as_const(_cards))
        grid->removeWidget(card);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kGap);
    // Runs over all four columns to undo earlier stretches. After going from four columns to two,
    // the last two would otherwise still claim their share of the width.
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, column < columns ? 1 : 0);
    // Cells after the last card stay empty, so that every card keeps the same width.
    for (qsizetype i = 0; i < shown.size(); ++i)
        grid->addWidget(shown.at(i), int(i) / columns, int(i) % columns);
}

int ExchangeOverview::_tabShape() const
{
    // Tabs from 1 up give 4, 8, 12 and so on, clear of the values 0 to 3 that tab 0 uses below.
    if (_tab != 0)
        return _tab * 4;
    const std::optional<ExchangePositions> &positions = _account->positions();
    const bool pnlCard = _views.pnlCard && positions && !positions->positions.isEmpty();
    const QList<ExchangeHolding> held = _account->holdings();
    // Holdings without a positive value would leave the ring with nothing to draw, so one with a
    // value is required.
    const bool charts =
        std::any_of(held.cbegin(), held.cend(), [](const ExchangeHolding &h) { return h.valueUsd > 0; });
    // Two independent bits that _buildTab() reads back: 3 means the result card and the charts, 1
    // the charts alone, 0 neither, which leaves just the holdings table.
    return (pnlCard ? 2 : 0) + (charts ? 1 : 0);
}

void ExchangeOverview::_buildTab()
{
    // Deleting the old content also takes it out of _tabLayout and ends the connections whose
    // receivers were inside it.
    delete _tabContent;
    _builtShape = _tabShape();
    auto *content = new QWidget;
    _tabContent = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // The lambdas below run after this function has returned. Capturing this reference binds them
    // to the account itself, a child of this widget, and not to the local name.
    ExchangeAccount &account = *_account;
    switch (_tab) {
    case 0:
        if (_builtShape & 2)
            column->addWidget(entering([this, &account] { return _views.pnlCard(account); }, 60ms));
        if (_builtShape & 1)
            column->addWidget(entering([this] { return _buildOverviewCharts(); }, 80ms));
        // _tables belongs to the overview, so it is not lost when the tab's content is deleted.
        // The delays grow down the tab, so that the upper blocks enter first.
        column->addWidget(
            entering([this, &account] { return new HoldingsCard(account, _tables.holdings); }, 160ms));
        break;
    case 1:
        column->addWidget(entering([&account] { return _buildTransferCards(account); }, 120ms));
        column->addWidget(
            entering([this, &account] { return new TransfersCard(account, _tables.transfers); }, 160ms));
        break;
    case 2:
        // Without a trade panel this tab stays empty.
        if (_views.tradePanel)
            column->addWidget(entering([this, &account] { return _views.tradePanel(account); }, 120ms));
        break;
    case 3:
        column->addWidget(entering(
            [this, &account] {
                return new PositionsCard(account, _tables.chartSymbol, _views.positionHistory);
            },
            160ms));
        break;
    // Any other index shows the orders.
    default:
        column->addWidget(
            entering([this, &account] { return new OrdersCard(account, _tables.orders); }, 160ms));
        break;
    }
    _tabLayout->addWidget(content);
}

QWidget *ExchangeOverview::_buildTransferCards(ExchangeAccount &account)
{
    const QString id = account.connection().id;
    // The card calls back at a time of its own, when the account may be gone; the pointer is then
    // null and nothing is loaded.
    QPointer owner(&account);
    auto *withdraw = new WithdrawCard(id, account.holdings(), [owner] {
        if (owner)
            detach(owner->load());
    });
    // With the card as receiver the connection ends when the tab is rebuilt, so the captured
    // `withdraw` is not used after its deletion.
    connect(&account, &ExchangeAccount::changed, withdraw,
            [&account, withdraw] { withdraw->setHoldings(account.holdings()); });
    auto *cards = new SplitRow(new DepositAddressCard(id), withdraw, 1000, kGap);
    cards->setAlignments(Qt::AlignTop, Qt::AlignTop);
    return cards;
}

QWidget *ExchangeOverview::_buildOverviewCharts()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    auto *donut = new AllocationDonut(_account->holdings());
    // New amounts alone do not change the tab's shape, so the ring is not rebuilt for them and has
    // to be given the holdings here.
    connect(_account, &ExchangeAccount::changed, donut,
            [this, donut] { donut->setHoldings(_account->holdings()); });
    auto *allocation = new TitledCard(QStringLiteral("Allocation"), donut);
    allocation->setObjectName(QStringLiteral("allocationCard"));
    // The calendar is optional; without it the allocation has the whole width to itself.
    if (_views.pnlCalendar) {
        auto *row = new SplitRow(allocation, _views.pnlCalendar(*_account), 800, kGap);
        row->setSideBySideHeight(280);
        column->addWidget(row);
    } else {
        column->addWidget(allocation);
    }
    if (_views.statistics)
        column->addWidget(_views.statistics(*_account));
    return block;
}

void ExchangeOverview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs at each step of a resize, but returns early unless the width crosses a limit that
    // changes the columns.
    _layOutSummary();
}

} // namespace talvix
