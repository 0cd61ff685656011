#include "top-assets-card.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/markets/markets-screen.h"
#include "state/poller.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-root.h"
#include "widgets/card.h"
#include "widgets/clear-layout.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/remote-icon.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

std::chrono::milliseconds TopAssetsCard::refreshInterval = std::chrono::seconds(20);

namespace {
constexpr int kStateHeight = 120;
constexpr int kIcon = 30;

// One asset; a thin line under every row but the last.
class AssetRow : public QWidget
{
public:
    explicit AssetRow(bool last) : _last(last) { setObjectName(QStringLiteral("topAssetRow")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_last)
            return;
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), AppColors::of(this).text(0.06));
    }

private:
    bool _last;
};
} // namespace

TopAssetsCard::TopAssetsCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("topAssetsCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 12);
    column->setSpacing(4);

    auto *header = new QHBoxLayout;
    auto *title = new TextView(QStringLiteral("Top Assets"), TextView::font(16, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    setAccessibleRole(title, QAccessible::Heading);
    header->addWidget(title, 1);
    auto *viewAll = new TextLink(QStringLiteral("View all"), 13);
    viewAll->setObjectName(QStringLiteral("viewAllMarkets"));
    connect(viewAll, &QAbstractButton::clicked, this, &TopAssetsCard::_openMarkets);
    header->addWidget(viewAll);
    column->addLayout(header);
    column->addWidget(new TextView(QStringLiteral("By market cap"), TextView::font(12),
                                   [](const AppColors &c) { return c.text(0.45); }));
    column->addSpacing(8);

    auto *list = new QWidget;
    _list = new QVBoxLayout(list);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    _body = new LoadStateView(list);
    _body->setObjectName(QStringLiteral("topAssetsBody"));
    _body->setSpinnerSize(20);
    _body->setErrorIcon(QString());
    _body->setFixedStateHeight(kStateHeight);
    connect(_body, &LoadStateView::retry, this, [this] {
        _page.drop(); // the spinner until the answer
        _build();
        _page.start();
    });
    column->addWidget(_body);
    // A failure shows only while no rows are held.
    _page.onFailure([this](const ApiFailure &) { _build(); });

    _build();
    _page.start();
    _poller = new Poller(
        refreshInterval, [this] { return _page.run(); }, this);
    _poller->start();
}

void TopAssetsCard::_openMarkets()
{
    if (AppRoot::instance().selectTab(this, Tab::markets))
        return;
    if (Navigator *navigator = Navigator::of(this))
        detach(navigator->pushReplacement(new PageRoute(new MarketsScreen)));
}

QWidget *TopAssetsCard::_assetRow(const MarketAsset &asset, bool last)
{
    auto *row = new AssetRow(last);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(12);
    auto *coin = new RemoteIcon(kIcon, IconShape::circle);
    coin->setIcon(asset.icon, coinFallback(asset.symbol, kIcon));
    layout->addWidget(coin);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    TextView *name = text(asset.name, TextView::font(14, QFont::Bold));
    name->setObjectName(QStringLiteral("topAssetName"));
    names->addWidget(name);
    TextView *symbol = text(asset.symbol, TextView::font(11), 0.45);
    symbol->setObjectName(QStringLiteral("topAssetSymbol"));
    names->addWidget(symbol);
    layout->addLayout(names, 1);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(2);
    TextView *price = text(marketPriceText(asset.price), TextView::font(14, QFont::DemiBold));
    price->setObjectName(QStringLiteral("topAssetPrice"));
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures->addWidget(price);
    const QColor colour = asset.priceChange1d >= 0 ? AppColors::gain() : AppColors::loss();
    auto *change = new TextView(signedPercentText(asset.priceChange1d), TextView::font(12, QFont::DemiBold),
                                [colour](const AppColors &) { return colour; });
    change->setObjectName(QStringLiteral("topAssetChange"));
    change->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures->addWidget(change);
    layout->addLayout(figures);
    return row;
}

void TopAssetsCard::_build()
{
    clearLayout(_list);
    if (isLoading()) {
        _body->showLoading();
        return;
    }
    if (hasError()) {
        _body->showError(QStringLiteral("Couldn't load prices"));
        return;
    }
    for (qsizetype i = 0; i < _rows.size(); ++i)
        _list->addWidget(_assetRow(_rows.at(i), i == _rows.size() - 1));
    _body->showContent();
}

void TopAssetsCard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
