/*
 * Draws the portfolio value card, whose header, wallet selector and chart are filled from one
 * loaded history. A change of range or wallet stores the choice and goes through _reload(), which
 * clears the old data and starts `_history` again. The answer lands in `_data`, and _refresh()
 * then derives the header, the body's state and the chart's points from it. _refreshSelector()
 * does the same for the selector from `_wallets` and `_selectedWalletId`, so both can be called
 * again at any time once the constructor has made the widgets.
 */
#include "wallet-chart.h"

#include <QBoxLayout>
#include <QPainter>

#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/card.h"
#include "widgets/drop-down-button.h"
#include "widgets/load-state-view.h"
#include "widgets/text-view.h"
#include "widgets/value-card-header.h"
#include "widgets/value-chart.h"

#include <cmath>

namespace talvix {

namespace {
// Stands for "all wallets" among the selector's choices, where the other values are wallet ids.
// Inside the class the same choice is an empty `_selectedWalletId`.
const QString kAllWallets = QStringLiteral("__all__");
constexpr int kBodyHeight = 220;
constexpr int kMargin = 20;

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
    _header = new ValueCardHeader({}, QStringLiteral("Portfolio Value"),
                                  QStringLiteral("Across all on-chain wallets"), ranges());
    connect(_header, &ValueCardHeader::rangeChosen, this, &WalletChart::selectRange);
    column->addWidget(_header);

    _selector = new DropDownButton(QStringLiteral("wallet"));
    _selector->setObjectName(QStringLiteral("walletSelector"));
    _selector->setToolTip(QStringLiteral("Choose wallet"));
    _selector->setAccessibleDescription(QStringLiteral("Choose wallet"));
    _selector->setMaximumWidth(320);
    connect(_selector, &DropDownButton::chosen, this,
            [this](const QVariant &value) { selectWallet(value.toString()); });
    column->addWidget(_selector, 0, Qt::AlignLeft);

    _canvas = new ValueChart(QStringLiteral("Portfolio value chart"), kBodyHeight);
    _canvas->setObjectName(QStringLiteral("chartCanvas"));
    _body = new LoadStateView(_canvas);
    _body->setObjectName(QStringLiteral("chartBody"));
    _body->setSpinnerSize(20);
    _body->setErrorIcon(QString());
    _body->setFixedStateHeight(kBodyHeight);
    _body->setKeepsFailureUntilAnswer(true);
    _body->follow(_history);
    column->addWidget(_body);
    // A change of currency shows the held data again without a new load.
    connect(&Currency::notifier(), &Currency::changed, this, &WalletChart::_refresh);
    _refreshSelector();
    // There is no data yet, so this puts the body in its loading state before the first load
    // starts.
    _refresh();
}

void WalletChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, for instance after a page switch;
    // the flag keeps that from starting another load.
    if (_started)
        return;
    _started = true;
    _history.start();
}

void WalletChart::setWallets(QList<Wallet> wallets)
{
    _wallets = std::move(wallets);
    // Worked out against the new list, before anything is reset. A wallet that is still listed
    // keeps its selection and its loaded data, with no new request.
    const bool chosenIsGone =
        _selectedWalletId && std::none_of(_wallets.cbegin(), _wallets.cend(),
                                          [this](const Wallet &w) { return w.id == *_selectedWalletId; });
    _refreshSelector();
    if (chosenIsGone) {
        _selectedWalletId.reset();
        // The first call ran while the missing wallet was still selected, so the "All wallets"
        // mark and the icon need a second pass after the reset.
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
    // The marker becomes an empty optional, the same form `_selectedWalletId` uses, so choosing
    // "All wallets" twice compares equal and loads nothing.
    const std::optional<QString> chosen = id == kAllWallets ? std::nullopt : std::optional<QString>(id);
    if (chosen == _selectedWalletId)
        return;
    _selectedWalletId = chosen;
    _refreshSelector();
    _reload();
}

void WalletChart::_reload()
{
    // The order matters: data and failure are cleared first, so that _refresh() shows loading and
    // an empty chart, and the new load then starts with the range and wallet already stored by the
    // caller.
    _data.reset();
    _history.drop(); // neither the former choice's answer nor its failure shows
    _refresh();
    _history.start();
}

void WalletChart::_refreshSelector()
{
    // With one wallet or none there is nothing to choose between, so the selector is hidden.
    _selector->setVisible(_wallets.size() > 1);
    QList<Choice> choices{{QStringLiteral("All wallets"),
                           QStringLiteral("Aggregated across %1 wallets").arg(_wallets.size()), kAllWallets,
                           !_selectedWalletId, true}};
    QString label = QStringLiteral("All wallets");
    for (const Wallet &wallet : std::as_const(_wallets)) {
        // An empty selection equals no id, so with all wallets chosen no entry here is marked and
        // the label stays "All wallets".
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
    const QList<WalletChartPoint> points = _data ? _data->points : QList<WalletChartPoint>();
    _header->setRange(_range);
    _header->setPoints(points, _data ? _data->leftOut : 0);

    // Syncing goes before the number of points, so a partly indexed history shows the indexing
    // text even with many points. Otherwise 0 points give the "No chart data yet" text, 1 point
    // "Not enough history yet", and 2 or more the chart.
    if (!_data) {
        if (!_history.failure()) // a failure stays shown with its "Retry" until the answer
            _body->showLoading();
    } else if (_data->syncing)
        _body->showLoading(QStringLiteral("Indexing your wallets…\nThis first sync can take a minute."));
    else if (points.size() >= 2)
        _body->showContent();
    else if (points.isEmpty())
        _body->showEmpty(
            {}, QStringLiteral("No chart data yet.\nAdd a wallet and its history will appear here."));
    else
        _body->showEmpty({}, QStringLiteral("Not enough history yet — check back soon."));
    // The canvas gets the points in every state, so an empty list also clears the former curve
    // behind a loading or empty view.
    _canvas->setPoints(points, _range);
}

void WalletChart::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
