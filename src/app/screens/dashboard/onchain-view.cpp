/*
 * Fills and lays out the on-chain part of the dashboard from the OnChainState handed to
 * setState(). The stat cards exist from construction, but the cards below them are made by
 * _makeCards() when their entrance animation asks for them, so code that touches those must cope
 * with null pointers. State is kept in _state and flows through _refresh() into
 * _refreshBalances(); a currency change enters at _refresh() as well. The width arrives separately
 * through setLayoutWidth(), which moves the same widgets into new layouts when a breakpoint is
 * crossed. "Retry" and the refresh button both run the _reload function given at construction.
 */
#include "onchain-view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/figure.h"
#include "core/number-text.h"
#include "screens/dashboard/allocation-chart.h"
#include "screens/dashboard/price-alerts-card.h"
#include "screens/dashboard/top-assets-card.h"
#include "screens/wallets/assets-table.h"
#include "screens/wallets/wallet-chart.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/card.h"
#include "widgets/fade-slide-in.h"
#include "widgets/icon.h"
#include "widgets/keyed-rows.h"
#include "widgets/progress-ring.h"
#include "widgets/refresh-button.h"
#include "widgets/retry-note.h"
#include "widgets/stat-card.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
using namespace std::chrono_literals;

constexpr int kCardGap = 16;
constexpr int kChartGap = 20;
const QString kDash = QStringLiteral("—");

// Only for words that take a plain "s": 1 gives "1 wallet", 0 gives "0 wallets" and 3 gives "3
// wallets".
QString counted(int count, const QString &word)
{
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

// A card shaped like the stat cards, with a spinner where the value will be.
class LoadingStatCard : public QWidget
{
public:
    explicit LoadingStatCard(const QString &label)
    {
        setObjectName(QStringLiteral("totalBalanceLoading"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);
        QFont caption = TextView::font(11, QFont::Medium);
        caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        column->addWidget(new TextView(label, caption, [](const AppColors &c) { return c.text(0.45); }));
        column->addWidget(new ProgressRing(20, 2.5), 0, Qt::AlignLeft);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override { paintCard(this); }
};

// One holding of a wallet, brought to each poll's figures in place.
class HoldingRow : public QWidget
{
public:
    // Whether the coin is native is fixed for the life of the row, because the symbol's colour
    // function captures it. The row key in WalletGroup::set() therefore tells native coins from
    // tokens, so a row is not reused for the other kind.
    explicit HoldingRow(bool native)
    {
        auto *row = new QHBoxLayout(this);
        row->setSpacing(6);
        row->setContentsMargins(26, 0, 0, 0);
        _amount = new TextView({}, TextView::font(13), [](const AppColors &c) { return c.text(0.85); });
        _amount->setObjectName(QStringLiteral("holdingAmount"));
        row->addWidget(_amount);
        _symbol = new TextView({}, TextView::font(13, QFont::DemiBold), [native](const AppColors &c) {
            return native ? c.text(0.45) : AppColors::gain();
        });
        _symbol->setObjectName(QStringLiteral("holdingSymbol"));
        row->addWidget(_symbol);
        row->addStretch(1);
        _value = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.45); });
        _value->setObjectName(QStringLiteral("holdingValue"));
        row->addWidget(_value);
    }

    void set(const AssetBalance &holding)
    {
        _amount->setText(coinAmountText(holding.amount));
        _symbol->setText(holding.symbol);
        // A value of 0 or less reads "—" instead of a zero amount of money.
        _value->setText(holding.valueUsd > 0 ? Currency::format(holding.valueUsd) : kDash);
    }

private:
    TextView *_amount;
    TextView *_symbol;
    TextView *_value;
};

// One wallet inside the balances card, sunk into the page colour.
class WalletGroup : public QWidget
{
public:
    WalletGroup()
    {
        setObjectName(QStringLiteral("walletBalanceGroup"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(8);
        auto *header = new QHBoxLayout;
        header->setSpacing(8);
        auto *mark = new IconView(QStringLiteral("account_balance_wallet"), 18);
        mark->setColor(AppColors::accent());
        header->addWidget(mark);
        _name = new TextView({}, TextView::font(13, QFont::DemiBold),
                             [](const AppColors &c) { return c.text(); });
        _name->setObjectName(QStringLiteral("walletGroupName"));
        header->addWidget(_name, 1);
        _total =
            new TextView({}, TextView::font(14, QFont::Bold), [](const AppColors &c) { return c.text(); });
        _total->setObjectName(QStringLiteral("walletGroupTotal"));
        header->addWidget(_total);
        column->addLayout(header);
        _holdings = new KeyedRows(8);
        column->addWidget(_holdings);
    }

    // Called again on the same group with each new state, so it has to set everything that can
    // differ between two polls.
    void set(const WalletBalances &wallet)
    {
        _name->setText(wallet.displayName() + QStringLiteral(" · ") + wallet.network);
        _total->setText(Currency::format(wallet.totalUsd));
        // A native coin is listed even when empty; a token only when the wallet holds some.
        QList<AssetBalance> listed;
        // An empty native ETH is listed, a USDC token with 0 is left out, and the same token with
        // 5 is listed.
        for (const AssetBalance &holding : wallet.balances) {
            if (holding.isNative || holding.amount > 0)
                listed << holding;
        }
        _holdings->setRecords(
            listed,
            [](const AssetBalance &holding) {
                // A native coin and a token may share a symbol; the suffix gives them the separate
                // keys "ETH/native" and "ETH".
                return holding.symbol + (holding.isNative ? QStringLiteral("/native") : QString());
            },
            [](const AssetBalance &holding) { return new HoldingRow(holding.isNative); },
            [](HoldingRow *row, const AssetBalance &holding, qsizetype) { row->set(holding); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.background(), colors.text(0.04), 12);
    }

private:
    TextView *_name;
    TextView *_total;
    KeyedRows *_holdings;
};
} // namespace

OnChainView::OnChainView(Reload reload, QWidget *parent) : QWidget(parent), _reload(std::move(reload))
{
    setObjectName(QStringLiteral("onChainView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *stats = new QWidget;
    auto *statsColumn = new QVBoxLayout(stats);
    statsColumn->setContentsMargins(0, 0, 0, 0);
    statsColumn->setSpacing(12);
    _statGrid = new QGridLayout;
    _statGrid->setContentsMargins(0, 0, 0, 0);
    _statGrid->setSpacing(kCardGap);
    statsColumn->addLayout(_statGrid);
    // Only makes the cards. They enter the grid in _arrangeStatCards(), called at the end of this
    // constructor.
    _buildStatCards();
    _note = new RetryNote;
    _note->setRetriesWhileShown(true); // the dashboard polls nothing else
    connect(_note, &RetryNote::retry, this, [this] { detach(_reload()); });
    statsColumn->addWidget(_note);
    column->addWidget(new FadeSlideIn(stats, 100ms, 380ms, 14));
    column->addSpacing(24);

    // The cards below are made as they start to enter, so that a switch to this view makes only its figures
    // in the event that asked for it.
    column->addWidget(new FadeSlideIn([this] { return _makeCards(); }, 170ms, 380ms, 14));

    connect(&Currency::notifier(), &Currency::changed, this, &OnChainView::_refresh);
    // Needed here because setLayoutWidth() arranges only when the count per row changes. The
    // initial width 0 gives one per row, and a first real width of 400 gives one too, so without
    // this call the grid would stay empty.
    _arrangeStatCards();
    _refresh();
}

// Runs after construction, possibly after several setState() and setLayoutWidth() calls. Those
// skipped the cards that were still null, so this catches up from _state and _width before it
// returns. The balances card must be built first, since the next step adds it to the column.
QWidget *OnChainView::_makeCards()
{
    auto *cards = new QWidget;
    auto *column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _buildWalletBalancesCard();
    column->addWidget(_balancesCard);
    _chartsRow = new QWidget;
    _chartsRow->setObjectName(QStringLiteral("chartsRow"));
    _walletChart = new WalletChart({});
    // setState() passes the wallets on only once the chart exists; those that came earlier are
    // handed over here.
    _walletChart->setWallets(_state.wallets);
    _assetsTable = new AssetsTable;
    _allocation = new AllocationChart;
    _topAssets = new TopAssetsCard;
    _alerts = new PriceAlertsCard;
    // The row owns the cards, not the layout that happens to hold them, so _arrangeChartsRow() can
    // delete its layout and place the same cards again.
    for (QWidget *card :
         std::initializer_list<QWidget *>{_walletChart, _assetsTable, _allocation, _topAssets, _alerts})
        card->setParent(_chartsRow);
    column->addWidget(_chartsRow);
    // Needs all five cards made, and uses the last width given, even one that came before the row
    // existed.
    _arrangeChartsRow();
    _refreshBalances();
    return cards;
}

void OnChainView::_buildStatCards()
{
    // Page 0 is the spinner card and page 1 the real TOTAL BALANCE card. _refresh() picks them by
    // index, so the order of the two addWidget() calls matters.
    _balanceSlot = new QStackedWidget;
    _balanceSlot->addWidget(new LoadingStatCard(QStringLiteral("TOTAL BALANCE")));
    // The position in _statCards is the card's identity: _refresh() fills cards 0 to 3 by index.
    for (int i = 0; i < 4; ++i) {
        auto *card = new StatCard({});
        _statCards << card;
    }
    _statCards.at(0)->setObjectName(QStringLiteral("totalBalanceCard"));
    _statCards.at(1)->setObjectName(QStringLiteral("pnlCard"));
    _statCards.at(2)->setObjectName(QStringLiteral("assetsHeldCard"));
    _statCards.at(3)->setObjectName(QStringLiteral("stablecoinsCard"));
    // Card 0 reaches the grid inside the stack, which is why _arrangeStatCards() places
    // _balanceSlot in its stead.
    _balanceSlot->addWidget(_statCards.at(0));
}

void OnChainView::_buildWalletBalancesCard()
{
    // A wrapper around the visible card. The 24 pixels below belong to it, so hiding _balancesCard
    // removes the gap to the charts together with the card.
    _balancesCard = new QWidget;
    auto *outer = new QVBoxLayout(_balancesCard);
    outer->setContentsMargins(0, 0, 0, 24);
    auto *card = new Card;
    card->setObjectName(QStringLiteral("walletBalancesCard"));
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *title = new TextView(QStringLiteral("Wallet Balances"), TextView::font(16, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    setAccessibleRole(title, QAccessible::Heading);
    header->addWidget(title, 1);
    auto *refresh = new RefreshButton(_reload, 17);
    refresh->setObjectName(QStringLiteral("walletBalancesRefresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh wallet balances"));
    header->addWidget(refresh);
    column->addLayout(header);
    _balancesSpinner = new ProgressRing(20, 2.5);
    column->addWidget(_balancesSpinner, 0, Qt::AlignHCenter);
    _walletGroups = new KeyedRows(10);
    column->addWidget(_walletGroups);
}

// The state is copied and kept, because cards made later and currency changes read it again. The
// wallet chart gets its wallets here and not in _refresh(), so a currency change does not hand
// them over anew.
void OnChainView::setState(const OnChainState &state)
{
    _state = state;
    if (_walletChart)
        _walletChart->setWallets(state.wallets);
    _refresh();
}

// Resizing by a few pixels should not rebuild layouts, so the old and new widths are compared by
// the arrangement they lead to. From 1100 to 1000 the stat cards go from four to two per row while
// the charts keep two columns; from 1000 to 950 nothing moves.
void OnChainView::setLayoutWidth(int width)
{
    if (width == _width)
        return;
    const bool cardsChange = cardsPerRow(width) != cardsPerRow(_width);
    const bool chartsChange = twoColumnCharts(width) != twoColumnCharts(_width);
    _width = width;
    if (cardsChange)
        _arrangeStatCards();
    // Before the row exists the width is only remembered; _makeCards() arranges with it later.
    if (chartsChange && _chartsRow)
        _arrangeChartsRow();
}

// 1050 gives four, 1049 gives two and 519 gives one. Three is left out because four cards would
// then leave a row with a single card.
int OnChainView::cardsPerRow(int width)
{
    return width >= 1050 ? 4 : width >= 520 ? 2 : 1;
}

bool OnChainView::twoColumnCharts(int width)
{
    return width >= 900;
}

void OnChainView::_arrangeStatCards()
{
    // Deletes the layout items only. The cards belong to the parent widget and are placed again
    // below.
    while (_statGrid->count() > 0)
        delete _statGrid->takeAt(0);
    const int perRow = cardsPerRow(_width);
    // A grid keeps its column stretches after its items are gone, so columns no longer used must
    // go back to 0, or they would keep a share of the width.
    for (int column = 0; column < 4; ++column)
        _statGrid->setColumnStretch(column, column < perRow ? 1 : 0);
    const QList<QWidget *> cards{_balanceSlot, _statCards.at(1), _statCards.at(2), _statCards.at(3)};
    // Card 3 lands at row 1, column 1 with two per row, at row 0, column 3 with four, and at row 3
    // with one.
    for (qsizetype i = 0; i < cards.size(); ++i)
        _statGrid->addWidget(cards.at(i), int(i) / perRow, int(i) % perRow, Qt::AlignTop);
}

void OnChainView::_arrangeChartsRow()
{
    // A widget takes a new layout only once the old one is gone. Deleting it leaves the cards
    // alive, and on the first call there is none to delete.
    delete _chartsRow->layout();
    if (twoColumnCharts(_width)) {
        auto *row = new QHBoxLayout(_chartsRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kChartGap);
        auto *left = new QVBoxLayout;
        left->setSpacing(kChartGap);
        left->addWidget(_walletChart);
        left->addWidget(_assetsTable);
        left->addStretch(1);
        auto *right = new QVBoxLayout;
        right->setSpacing(kChartGap);
        right->addWidget(_allocation);
        right->addWidget(_topAssets);
        right->addWidget(_alerts);
        right->addStretch(1);
        // Shares the width 3 to 2: of 1000 pixels, 980 remain after the gap, about 588 for the
        // left and 392 for the right, as far as the cards' minimum widths allow.
        row->addLayout(left, 3);
        row->addLayout(right, 2);
        return;
    }
    auto *column = new QVBoxLayout(_chartsRow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kChartGap);
    // In a single column the assets table goes last, not below the wallet chart as it does with
    // two.
    for (QWidget *card :
         std::initializer_list<QWidget *>{_walletChart, _allocation, _topAssets, _alerts, _assetsTable})
        column->addWidget(card);
}

void OnChainView::_refresh()
{
    const std::optional<WalletSummary> &summary = _state.summary;
    // Only a load without earlier balances shows the spinner page; during a reload the old total
    // stays in view.
    const bool waiting = _state.loadingBalances && !_state.balances;
    _balanceSlot->setCurrentIndex(waiting ? 0 : 1);
    // Balances that could not be had are not known, never 0.
    const std::optional<double> total =
        _state.balances ? std::optional(_state.balances->totalUsd) : std::nullopt;
    _statCards.at(0)->setFields({.label = QStringLiteral("TOTAL BALANCE"),
                                 .valueText = kDash,
                                 .subText = QStringLiteral("Across all wallets"),
                                 .eye = true,
                                 .numericValue = total,
                                 .formatter = [](double usd) { return Currency::format(usd); }});

    // These three start out as dashes with a general text and are filled in only from a summary.
    // Since each refresh begins anew, a summary that has gone away leaves no old figures behind.
    StatCard::Fields pnl{
        .label = QStringLiteral("24H P&L"), .valueText = kDash, .subText = QStringLiteral("Last 24 hours")};
    StatCard::Fields held{.label = QStringLiteral("ASSETS HELD"),
                          .valueText = kDash,
                          .subText = QStringLiteral("Across your wallets")};
    StatCard::Fields stable{.label = QStringLiteral("STABLECOINS"),
                            .valueText = kDash,
                            .subText = QStringLiteral("Stable value held")};
    if (summary) {
        const bool up = summary->isUp();
        const QColor colour = up ? AppColors::gain() : AppColors::loss();
        // The sign is written by hand, so the amount is formatted without its own: when the
        // summary is not up, a change of -12.5 becomes "-" followed by the formatted 12.5.
        pnl.valueText = (up ? QStringLiteral("+") : QStringLiteral("-")) +
                        Currency::format(std::abs(summary->change24hUsd), true);
        pnl.valueColour = colour;
        pnl.trendColour = colour;
        pnl.subText = changeText(summary->change24hPercent, up) + QStringLiteral(" from yesterday");
        held.valueText = QString::number(summary->assetCount);
        held.subText = QStringLiteral("Across ") + counted(summary->walletCount, QStringLiteral("wallet")) +
                       QStringLiteral(" · ") + counted(summary->networkCount, QStringLiteral("network"));
        stable.valueText = Currency::format(summary->stableUsd, true);
        stable.subText = onePlacePercentText(summary->stablePercent) + QStringLiteral(" of portfolio");
    }
    _statCards.at(1)->setFields(pnl);
    _statCards.at(2)->setFields(held);
    _statCards.at(3)->setFields(stable);
    // Balances and summary can fail independently. Each error adds one unknown figure, balances
    // first, and the note combines them; with no error the list is empty.
    QList<Figure> unknown;
    for (const std::optional<QString> &error : {_state.balancesError, _state.summaryError}) {
        if (error)
            unknown << Figure::unknown(*error);
    }
    _note->setText(Figure::notes(unknown));

    _refreshBalances();
}

void OnChainView::_refreshBalances()
{
    // _refresh() also runs before the lower cards are made; _makeCards() calls this again once
    // they are.
    if (!_balancesCard)
        return;
    const bool waiting = _state.loadingBalances && !_state.balances;
    const bool noWallets = !_state.balances || _state.balances->wallets.isEmpty();
    // Stays visible during any load, even with no wallets so far, and goes away only when nothing
    // is loading and there are no wallets to list.
    _balancesCard->setVisible(_state.loadingBalances || !noWallets);
    _balancesSpinner->setVisible(waiting);
    const QList<WalletBalances> shown = _state.balances ? _state.balances->wallets : QList<WalletBalances>();
    // Network and label together identify a wallet, so its group, and the holding rows in it, are
    // kept and updated in place from one state to the next.
    _walletGroups->setRecords(
        shown, [](const WalletBalances &wallet) { return wallet.network + QLatin1Char('/') + wallet.label; },
        [](const WalletBalances &) { return new WalletGroup; },
        [](WalletGroup *group, const WalletBalances &wallet, qsizetype) { group->set(wallet); });
    _walletGroups->setVisible(!shown.isEmpty());
}

} // namespace talvix
