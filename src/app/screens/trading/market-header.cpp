/*
 * Draws the card over the trade panel and passes what the user picks there on to the TradeDesk.
 * The desk holds the state: a click calls selectMarket, setLimit or loadMarkets on it, its change
 * signals lead back to refresh, and refresh rereads the desk and pushes the values into the
 * button, the price tags, the chips and the note. Layout is a separate path, in which resizeEvent
 * hands the width to _arrange, which rebuilds the inner layout only when the row or column form
 * changes. Choosing a market runs as a detached coroutine that can outlast the header, so it
 * checks that the header still exists before it touches the desk.
 */
#include "market-header.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include <QPointer>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/trading/market-picker-dialog.h"
#include "services/trading/trade-desk.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/bordered-box.h"
#include "widgets/choice-chip.h"
#include "widgets/icon.h"
#include "widgets/painted-button.h"
#include "widgets/progress-ring.h"
#include "widgets/retry-note.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// Compared with the card's own width, not the window's.
constexpr int kHeaderRowFrom = 520;
} // namespace

// The market picker's button: the selected symbol (or "Select market") and a down arrow; a spinner while the
// markets load.
class MarketButton : public PaintedButton
{
public:
    MarketButton()
    {
        setObjectName(QStringLiteral("marketPicker"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(40);
        setAttribute(Qt::WA_Hover);
        _spinner = new ProgressRing(16, 2, this);
        // Centred by height, since (40 - 16) / 2 = 12, and level with the left edge of the text it
        // stands in for.
        _spinner->move(14, 12);
    }

    // `failed`: the markets did not come, so there is nothing to pick from.
    void showMarket(const std::optional<QList<Market>> &markets, bool failed,
                    const std::optional<Market> &market)
    {
        // Neither a list nor an error means the answer is still awaited. A list that came but is
        // empty counts as loaded.
        const bool loading = !markets && !failed;
        const QString symbol = market ? market->symbol : QString();
        // _shown lets the first call through. The fields start out as "loading, no symbol", so a
        // first call in just that state would otherwise return before the enabled state and the
        // accessible name were set.
        if (_shown && loading == _loading && failed == _failed && symbol == _symbol)
            return; // every book poll refreshes the header: the button stays as it is
        _shown = true;
        _loading = loading;
        _failed = failed;
        _spinner->setVisible(_loading);
        setEnabled(markets.has_value());
        _symbol = symbol;
        setAccessibleName(_loading            ? QStringLiteral("Markets loading")
                          : _symbol.isEmpty() ? QStringLiteral("Select market")
                                              : QStringLiteral("Market ") + _symbol);
        // The width hint follows the symbol's length, so the layout has to ask for it again.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QString text = _symbol.isEmpty() ? QStringLiteral("Select market") : _symbol;
        // The 56 covers the 50 px that paintEvent keeps free of text (14 on the left, 36 for the
        // arrow) and 6 to spare. A symbol 120 px wide asks for 176, and one of 60 px gets the
        // minimum of 150.
        return {qMax(150, int(QFontMetricsF(TextView::font(15, QFont::Bold)).horizontalAdvance(text)) + 56),
                40};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        const bool lit = (underMouse() || hasFocus()) && isEnabled();
        paintBorderedBox(p, rect(), colors.text(lit ? 0.07 : 0.04),
                         hasFocus() ? AppColors::accent() : colors.text(0.1), 10);
        // The spinner is a child widget and paints itself, so only the box is drawn under it.
        if (_loading)
            return;
        // At the minimum width of 150 this leaves 100 px for the text. A layout may give less than
        // the hint asks for, hence the eliding below.
        const QRectF box = QRectF(rect()).adjusted(14, 0, -36, 0);
        p.setFont(_symbol.isEmpty() ? TextView::font(14) : TextView::font(15, QFont::Bold));
        p.setPen(_symbol.isEmpty() ? colors.text(0.45) : colors.text());
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(_symbol.isEmpty() ? QStringLiteral("Select market") : _symbol,
                                              Qt::ElideRight, int(box.width())));
        Icon::paint(p, QRectF(width() - 32, height() / 2.0 - 10, 20, 20),
                    QStringLiteral("keyboard_arrow_down"), colors.text(0.6));
    }

private:
    ProgressRing *_spinner;
    // Whether showMarket has run yet; until then the fields below are defaults, not something on
    // display.
    bool _shown = false;
    bool _loading = true;
    bool _failed = false;
    QString _symbol;
};

// "BUY" or "SELL" over the book's price for that side.
class PriceTag : public QWidget
{
public:
    PriceTag(const QString &caption, const QColor &colour, const QString &objectName)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(new TextView(caption, TextView::font(10, QFont::DemiBold),
                                       [](const AppColors &c) { return c.text(0.45); }));
        _price = new TextView(QStringLiteral("—"), TextView::font(15, QFont::Bold),
                              [colour](const AppColors &) { return colour; });
        _price->setObjectName(objectName);
        // The text is only a number, so the caption tells screen readers which side it belongs to.
        _price->setAccessibleDescription(caption);
        column->addWidget(_price);
    }

    void setPrice(const QString &text) { _price->setText(text); }

private:
    TextView *_price;
};

// Widgets are made first and placed by _arrange. The closing refresh fills them from whatever the
// desk already holds, as its signals only report later changes.
MarketHeader::MarketHeader(TradeDesk &desk, QWidget *parent) : Card(parent), _desk(desk)
{
    setObjectName(QStringLiteral("marketHeader"));
    _picker = new MarketButton;
    connect(_picker, &QAbstractButton::clicked, this, [this] { detach(_pickMarket()); });
    _tags = new QWidget;
    auto *tags = new QHBoxLayout(_tags);
    tags->setContentsMargins(0, 0, 0, 0);
    tags->setSpacing(24);
    _buy = new PriceTag(QStringLiteral("BUY"), AppColors::gain(), QStringLiteral("buyPriceTag"));
    _sell = new PriceTag(QStringLiteral("SELL"), AppColors::loss(), QStringLiteral("sellPriceTag"));
    tags->addWidget(_buy);
    tags->addWidget(_sell);
    tags->addStretch(1);
    _chips = new QWidget;
    auto *chips = new QHBoxLayout(_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    _limit = new ChoiceChip(QStringLiteral("Limit"));
    _limit->setObjectName(QStringLiteral("limitChip"));
    _market = new ChoiceChip(QStringLiteral("Market"));
    _market->setObjectName(QStringLiteral("marketChip"));
    // The chips only pass the choice on; which of them is checked is set in refresh from the
    // desk's isLimit.
    for (ChoiceChip *chip : {_limit, _market}) {
        chip->setCheckable(true);
        chip->setFixedHeight(34);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    connect(_limit, &QAbstractButton::clicked, this, [this] { _desk.setLimit(true); });
    connect(_market, &QAbstractButton::clicked, this, [this] { _desk.setLimit(false); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    _layout = new QBoxLayout(QBoxLayout::LeftToRight);
    column->addLayout(_layout);
    // The row form is laid out before any width is known. A first resize below 520 px then
    // rebuilds it as a column, and a wider one finds nothing to do.
    _arrange(true);
    // Markets that did not come: why, and "Retry" (the book's poll asks for them too).
    _marketsNote = new RetryNote;
    _marketsNote->setObjectName(QStringLiteral("marketsNote"));
    connect(_marketsNote, &RetryNote::retry, this, [this] { detach(_desk.loadMarkets()); });
    column->addWidget(_marketsNote);
    // All three lead to the same full refresh, so it does not matter which comes first or whether
    // several come for one change.
    for (const auto signal : {&TradeDesk::marketChanged, &TradeDesk::bookChanged, &TradeDesk::cardsChanged})
        connect(&desk, signal, this, &MarketHeader::refresh);
    connect(&desk, &TradeDesk::marketDropped, this, [](const QString &notice) { AppToast::error(notice); });
    refresh();
}

void MarketHeader::refresh()
{
    _picker->showMarket(_desk.markets(), _desk.marketsError().has_value(), _desk.market());
    _marketsNote->setText(_desk.marketsError().value_or(QString()));
    const std::optional<OrderBook> &book = _desk.book();
    // No book and a side without a price both arrive here as 0 and show a dash rather than "0.00".
    const auto price = [this](double value) {
        return value > 0 ? placesText(value, _desk.pricePrecision()) : QStringLiteral("—");
    };
    _buy->setPrice(price(book ? book->buyPrice : 0));
    _sell->setPrice(price(book ? book->sellPrice : 0));
    _limit->setChecked(_desk.isLimit());
    _market->setChecked(!_desk.isLimit());
}

void MarketHeader::resizeEvent(QResizeEvent *event)
{
    Card::resizeEvent(event);
    _arrange(width() >= kHeaderRowFrom);
}

// Puts the same three widgets into the inner layout again in the form asked for. _arranged makes
// the very first call do its work even though _row already starts as true.
void MarketHeader::_arrange(bool row)
{
    if (_arranged && row == _row)
        return;
    _arranged = true;
    _row = row;
    // takeAt gives up ownership of the layout item, so it is deleted here. That removes the item
    // or the stretch only; the widgets stay children of the card and are added again below.
    while (_layout->count() > 0)
        delete _layout->takeAt(0);
    _layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _layout->setSpacing(row ? 24 : 12);
    if (row) {
        _picker->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        _tags->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        _chips->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        _layout->addWidget(_picker, 0, Qt::AlignVCenter);
        _layout->addWidget(_tags, 0, Qt::AlignVCenter);
        // Pushes the order type chips to the right edge; a column needs no such gap.
        _layout->addStretch(1);
        _layout->addWidget(_chips, 0, Qt::AlignVCenter);
    } else {
        // Only the picker changes its policy, to fill the whole line. The row form sets it back to
        // Preferred, which is why both branches set it.
        _picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        _layout->addWidget(_picker);
        _layout->addWidget(_tags);
        _layout->addWidget(_chips);
    }
}

QCoro::Task<> MarketHeader::_pickMarket()
{
    if (!_desk.markets())
        co_return;
    // The header can be deleted while the dialog is open. The pointer turns null then, and it is
    // tested before _desk, which is reached through this.
    QPointer self(this);
    // The list is passed by value, so a reload of the desk's markets while the dialog is open does
    // not change what the dialog's rows stand for.
    const std::optional<Market> chosen = co_await pickMarket(this, *_desk.markets());
    if (self && chosen)
        _desk.selectMarket(*chosen);
}

} // namespace talvix
