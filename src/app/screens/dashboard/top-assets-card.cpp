/*
 * Moves a market list between a spinner, an error and rows as its loads answer. Each answer or
 * failure of _page ends in _build, which reads the load's state and _rows and picks one of the
 * three views. KeyedRows matches assets to AssetRow widgets by symbol, so a poll changes figures
 * in place. The first load, the poller and the retry share the one _page, and _list and _body must
 * exist before _build first runs.
 */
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
#include "widgets/keyed-rows.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/remote-icon.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

// Read in the constructor when the poller is made, so a new value reaches only cards created
// afterwards.
std::chrono::milliseconds TopAssetsCard::refreshInterval = std::chrono::seconds(20);

namespace {
constexpr int kStateHeight = 120;
constexpr int kIcon = 30;

// One asset, brought to each poll's figures in place; a thin line under every row but the last.
class AssetRow : public QWidget
{
public:
    // The row starts with empty texts, since its factory gets no figures to fill in; set()
    // supplies them.
    AssetRow()
    {
        setObjectName(QStringLiteral("topAssetRow"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(12);
        _coin = new RemoteIcon(kIcon, IconShape::circle);
        layout->addWidget(_coin);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        _name = named(text({}, TextView::font(14, QFont::Bold)), QStringLiteral("topAssetName"));
        names->addWidget(_name);
        _symbol = named(text({}, TextView::font(11), 0.45), QStringLiteral("topAssetSymbol"));
        names->addWidget(_symbol);
        layout->addLayout(names, 1);
        auto *figures = new QVBoxLayout;
        figures->setSpacing(2);
        _price = named(text({}, TextView::font(14, QFont::DemiBold)), QStringLiteral("topAssetPrice"));
        _price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figures->addWidget(_price);
        // The colour is worked out from _up when asked for, so a change of sign needs only a
        // repaint and no new label.
        _change = new TextView({}, TextView::font(12, QFont::DemiBold), [this](const AppColors &) {
            return _up ? AppColors::gain() : AppColors::loss();
        });
        _change->setObjectName(QStringLiteral("topAssetChange"));
        _change->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figures->addWidget(_change);
        layout->addLayout(figures);
    }

    void set(const MarketAsset &asset, bool last)
    {
        _coin->setIcon(asset.icon, coinFallback(asset.symbol, kIcon));
        _name->setText(asset.name);
        _symbol->setText(asset.symbol);
        _price->setText(marketPriceText(asset.price));
        _change->setText(signedPercentText(asset.priceChange1d));
        // Zero counts as a gain: 0 gives true, while going from 1.2 to -0.3 turns _up false. The
        // repaint is requested here because the label can't know that the flag behind its colour
        // changed.
        if (const bool up = asset.priceChange1d >= 0; up != _up) {
            _up = up;
            _change->update();
        }
        // A row can gain or lose the last place when the list changes, and its line must then
        // vanish or appear.
        if (last != _last) {
            _last = last;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_last)
            return;
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), AppColors::of(this).text(0.06));
    }

private:
    static TextView *named(TextView *view, const QString &name)
    {
        view->setObjectName(name);
        return view;
    }

    RemoteIcon *_coin;
    TextView *_name;
    TextView *_symbol;
    TextView *_price;
    TextView *_change;
    bool _up = true;
    bool _last = false;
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

    _list = new KeyedRows;
    _body = new LoadStateView(_list);
    _body->setObjectName(QStringLiteral("topAssetsBody"));
    _body->setSpinnerSize(20);
    _body->setErrorIcon(QString());
    _body->setFixedStateHeight(kStateHeight);
    // The order matters: _build reads the load's state, so the old failure must be gone before it
    // runs, or the error would stay up.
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

// Tries to switch to the markets tab first; only if selectTab returns false does a new
// MarketsScreen replace the current page. With no navigator found, the click does nothing.
void TopAssetsCard::_openMarkets()
{
    if (AppRoot::instance().selectTab(this, Tab::markets))
        return;
    if (Navigator *navigator = Navigator::of(this))
        detach(navigator->pushReplacement(new PageRoute(new MarketsScreen)));
}

// A failed poll with rows held passes both checks, because isLoading() is false once a failure is
// set and hasError() needs _rows empty, so the old figures stay. A successful but empty answer
// also reaches showContent, with no rows.
void TopAssetsCard::_build()
{
    if (isLoading()) {
        _list->clear();
        _body->showLoading();
        return;
    }
    if (hasError()) {
        _list->clear();
        _body->showError(QStringLiteral("Couldn't load prices"));
        return;
    }
    _list->setRecords(
        _rows, [](const MarketAsset &asset) { return asset.symbol; },
        [](const MarketAsset &) { return new AssetRow; },
        [this](AssetRow *row, const MarketAsset &asset, qsizetype i) {
            // With five assets, i = 4 marks the last row; a shorter answer moves the mark up.
            row->set(asset, i == _rows.size() - 1);
        });
    _body->showContent();
}

void TopAssetsCard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
