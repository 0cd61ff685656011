/*
 * Shows the desk's order book as two lists of price levels, and turns a click on a level into the
 * entry price for that side. Each side has a fixed set of rows made once; refresh runs on the
 * desk's market and book signals, refills them through _fill and hides those without a level, so
 * focus and connections survive a poll. The rows share one Tab stop, _entry, which follows the
 * focus and moves to the first shown level when its own row goes. Key presses reach _moveFocus
 * through an event filter on the rows. Without any levels, a message takes the place of the lists.
 */
#include "order-book-card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/trading/risk-calculator-dialog.h"
#include "services/trading/trade-desk.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/card.h"
#include "widgets/icon-button.h"
#include "widgets/split-row.h"
#include "widgets/table-delegate.h"
#include "widgets/text-view.h"

#include <algorithm>

namespace talvix {

namespace {
constexpr int kMargin = 18; // at either side of the card
// From this card width on, the two sides stand side by side.
constexpr int kSideBySideFrom = 620;
// DepthRow fixes its height to this, so both sides line up level by level.
constexpr int kRowHeight = 26;

QFont levelFont()
{
    return TextView::font(12, QFont::Medium);
}

// The three column heads over a side's levels.
QWidget *columnHeads()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    // The margins, the gap and the equal stretches repeat the geometry in DepthRow::paintEvent.
    // Change one without the other and the heads no longer stand over their figures.
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    const auto head = [](const QString &text, Qt::Alignment alignment) {
        auto *view = new TextView(text, TextView::font(11), [](const AppColors &c) { return c.text(0.4); });
        view->setAlignment(alignment | Qt::AlignVCenter);
        return view;
    };
    layout->addWidget(head(QStringLiteral("Price"), Qt::AlignLeft), 1);
    layout->addWidget(head(QStringLiteral("Amount"), Qt::AlignRight), 1);
    layout->addWidget(head(QStringLiteral("Total"), Qt::AlignRight), 1);
    return row;
}

// The small dot before "Live".
class LiveDot : public QWidget
{
public:
    LiveDot() { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::gain());
        p.drawEllipse(QRectF(rect()));
    }
};
} // namespace

DepthRow::DepthRow(const QColor &colour, const QString &side, QWidget *parent)
    : PaintedButton(parent), _colour(colour), _side(side)
{
    setCursor(Qt::PointingHandCursor);
    // Out of the Tab order to begin with; OrderBookCard::_makeEntry gives one row at a time the
    // Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleRole(this, QAccessible::ListItem);
    setFixedHeight(kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

// Takes ready-made texts and the share of the width, 0 to 1, that the depth bar fills.
void DepthRow::setLevel(const QString &price, const QString &amount, const QString &total, double fraction)
{
    // The first fill is not a move, as there was no price before. A change of amount or total
    // alone does not count either, or a focused row would speak at nearly every poll.
    const bool moved = !_price.isEmpty() && price != _price;
    _price = price;
    _amount = amount;
    _total = total;
    _fraction = fraction;
    setAccessibleName(_side + QStringLiteral(", price ") + price + QStringLiteral(", amount ") + amount +
                      QStringLiteral(", total ") + total);
    // Screen readers say nothing of a renamed item: the price the keyboard would take is said anew.
    if (moved && hasFocus())
        AccessibleAlerts::say(this, accessibleName());
    update();
}

void DepthRow::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    const QRectF box(rect());
    // The bar lies under the text and is 1 px short at top and bottom, so bars of neighbouring
    // rows stay apart. At a fraction of 0.4 a row 300 px wide gets a bar of 120 px.
    p.fillRect(QRectF(0, 1, box.width() * std::clamp(_fraction, 0.0, 1.0), box.height() - 2),
               AppColors::withOpacity(_colour, 0.12));
    if (underMouse() || hasFocus())
        p.fillRect(box, colors.text(hasFocus() ? 0.08 : 0.04));
    // Takes off the two outer margins and the two gaps of 8 px each. A row 320 px wide has columns
    // of 96 px, starting at 8, 112 and 216 and ending at 312.
    const qreal third = (box.width() - 16 - 16) / 3;
    const QFont font = levelFont();
    TableDelegate::paintLine(p, QRectF(8, 0, third, box.height()), _price, font, _colour, Qt::AlignLeft);
    TableDelegate::paintLine(p, QRectF(8 + third + 8, 0, third, box.height()), _amount, font,
                             colors.text(0.8), Qt::AlignRight);
    TableDelegate::paintLine(p, QRectF(8 + 2 * (third + 8), 0, third, box.height()), _total, font,
                             colors.text(0.45), Qt::AlignRight);
}

OrderBookCard::OrderBookCard(TradeDesk &desk, QWidget *parent) : QWidget(parent), _desk(desk)
{
    setObjectName(QStringLiteral("orderBookCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, 14, kMargin, 16);
    column->setSpacing(12);

    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    auto *heading = new TextView(QStringLiteral("Order Book"), TextView::font(16, QFont::Bold),
                                 [](const AppColors &c) { return c.text(); });
    setAccessibleRole(heading, QAccessible::Heading);
    title->addWidget(heading);
    _symbol = new TextView({}, TextView::font(13), [](const AppColors &c) { return c.text(0.45); });
    _symbol->setObjectName(QStringLiteral("bookSymbol"));
    title->addWidget(_symbol);
    title->addStretch(1);
    auto *calculator = new IconButton(QStringLiteral("calculate"), 18, QStringLiteral("Risk calculator"));
    calculator->setObjectName(QStringLiteral("riskCalculatorButton"));
    connect(calculator, &QAbstractButton::clicked, this, [this] { detach(_openRiskCalculator()); });
    title->addWidget(calculator);
    _liveDot = new LiveDot;
    title->addWidget(_liveDot);
    _mark = new TextView(QStringLiteral("Live"), TextView::font(12, QFont::DemiBold),
                         [](const AppColors &) { return AppColors::gain(); });
    _mark->setObjectName(QStringLiteral("bookMark"));
    title->addWidget(_mark);
    column->addLayout(title);

    _empty = new TextView(QStringLiteral("No order-book data"), TextView::font(13),
                          [](const AppColors &c) { return c.text(0.45); });
    _empty->setObjectName(QStringLiteral("noBookData"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setMinimumHeight(64);
    column->addWidget(_empty);
    // The row of the sides is as wide as the card inside its margins.
    auto *depth = new SplitRow(_column(true), _column(false), kSideBySideFrom - 2 * kMargin, 20);
    depth->setAlignments(Qt::AlignTop, Qt::AlignTop);
    _depth = depth;
    column->addWidget(_depth);
    connect(&desk, &TradeDesk::marketChanged, this, &OrderBookCard::refresh);
    connect(&desk, &TradeDesk::bookChanged, this, &OrderBookCard::refresh);
    // Fills the card from what the desk already holds; the signals only tell of later changes.
    refresh();
}

// Builds one side and records its rows in _bids or _asks, where a row's position is its depth in
// the book. The caller places the widget.
QWidget *OrderBookCard::_column(bool bid)
{
    const QColor colour = bid ? AppColors::gain() : AppColors::loss();
    auto *side = new QWidget;
    side->setObjectName(bid ? QStringLiteral("buyersColumn") : QStringLiteral("sellersColumn"));
    // A list of levels: screen readers reach the items through it, and say where in it the keyboard is.
    setAccessibleRole(side, QAccessible::List);
    side->setAccessibleName(bid ? QStringLiteral("Buyers") : QStringLiteral("Sellers"));
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *name =
        new TextView(bid ? QStringLiteral("Buyers") : QStringLiteral("Sellers"),
                     TextView::font(13, QFont::DemiBold), [colour](const AppColors &) { return colour; });
    setAccessibleRole(name, QAccessible::Heading);
    column->addWidget(name);
    column->addSpacing(4);
    column->addWidget(columnHeads());
    QList<DepthRow *> &rows = bid ? _bids : _asks;
    // All the rows a side can show are made here, and _fill shows or hides them later. Making them
    // anew at each poll would drop the keyboard focus.
    for (int i = 0; i < kLevels; ++i) {
        auto *row = new DepthRow(colour, bid ? QStringLiteral("Buyers") : QStringLiteral("Sellers"));
        // Lets the card see each row's focus and key events before the row does.
        row->installEventFilter(this);
        row->setObjectName((bid ? QStringLiteral("bidLevel") : QStringLiteral("askLevel")) +
                           QString::number(i));
        // The level is looked up at the time of the click. The row keeps only formatted text,
        // while the desk is given the full price of the book it holds now.
        connect(row, &QAbstractButton::clicked, this, [this, bid, i, row] {
            const std::optional<OrderBook> &book = _desk.book();
            if (!book)
                return; // the book went since the level was drawn (another market chosen)
            const QList<DepthLevel> &levels = bid ? book->bids : book->asks;
            if (i >= levels.size())
                return;
            _desk.pickLevel(bid, levels.at(i).price);
            // The price lands in a card away from the keyboard.
            AccessibleAlerts::say(
                row, (bid ? QStringLiteral("Buy price set to ") : QStringLiteral("Sell price set to ")) +
                         _desk.entry(bid).price);
        });
        column->addWidget(row);
        rows << row;
    }
    column->addStretch(1);
    return side;
}

// Running sums of the levels' totals, each as a share of the largest. Totals of 10, 30 and 60 add
// up to 10, 40 and 100, which gives 0.1, 0.4 and 1. The result has one value per level up to
// kLevels, and an empty side gives an empty list.
QList<double> OrderBookCard::depthFractions(const QList<DepthLevel> &levels)
{
    QList<double> cumulative;
    double sum = 0;
    for (qsizetype i = 0; i < levels.size() && i < kLevels; ++i) {
        sum += levels.at(i).total;
        cumulative << sum;
    }
    const double deepest =
        cumulative.isEmpty() ? 0 : *std::max_element(cumulative.cbegin(), cumulative.cend());
    QList<double> fractions;
    // When all totals are 0 the bars are empty; the check avoids a division by zero.
    for (const double value : std::as_const(cumulative))
        fractions << (deepest > 0 ? value / deepest : 0.0);
    return fractions;
}

// Writes one side's levels into its rows. The length of the fractions decides how many rows show:
// it is the number of levels, capped at kLevels.
void OrderBookCard::_fill(bool bid, const QList<DepthLevel> &levels)
{
    const std::optional<Market> &market = _desk.market();
    const int pricePrecision = _desk.pricePrecision();
    // Without a market there is no precision to go by, so amounts get up to 6 places.
    const int amountPrecision = market ? int(market->amountPrecision) : 6;
    const QList<double> fractions = depthFractions(levels);
    const QList<DepthRow *> &rows = bid ? _bids : _asks;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        DepthRow *row = rows.at(i);
        if (i >= fractions.size()) {
            row->hide();
            continue;
        }
        const DepthLevel &level = levels.at(i);
        row->setLevel(placesText(level.price, pricePrecision),
                      trimmedPlacesText(level.quantity, amountPrecision), compactFigureText(level.total),
                      fractions.at(i));
        row->show();
    }
}

// Rereads everything from the desk, so it can run at any time and in any order of signals. It sets
// the symbol and the mark first, as they also apply when there are no levels to show.
void OrderBookCard::refresh()
{
    const std::optional<Market> &market = _desk.market();
    _symbol->setVisible(market.has_value());
    _symbol->setText(market ? market->symbol : QString());
    const std::optional<OrderBook> &book = _desk.book();
    // A book that a later poll did not bring again is what the market was, not what it is.
    const bool stale = book && !_desk.bookIsCurrent();
    _liveDot->setVisible(!stale);
    // A missing time becomes an invalid QDateTime, whose text is empty, so only the words remain.
    _mark->setText(stale ? QStringLiteral("Last updated ") +
                               _desk.bookTime().value_or(QDateTime()).toString(QStringLiteral("HH:mm:ss"))
                         : QStringLiteral("Live"));
    _mark->setColourRole(
        [stale](const AppColors &) { return stale ? AppColors::warning() : AppColors::gain(); });
    // A book with levels on just one side is still shown, with the other list left without rows.
    const bool empty = !book || (book->bids.isEmpty() && book->asks.isEmpty());
    _empty->setVisible(empty);
    _depth->setVisible(!empty);
    if (empty) {
        // The error matters only when there is no book at all. A book that came but is empty gets
        // the plain message.
        _showEmpty(book ? std::nullopt : _desk.bookError());
        return;
    }
    // Asked before the rows are filled, because hiding a focused row takes its focus away and the
    // answer would then be lost.
    const bool focused = _entry && _entry->hasFocus();
    _fill(true, book->bids);
    _fill(false, book->asks);
    // The usual case: the row is still there and keeps the Tab stop, even if its price is now
    // another. isVisible is also false while a parent is hidden, and then the stop goes back to
    // the first level.
    if (_entry && _entry->isVisible())
        return;
    // The level the keyboard was on is gone: the first one takes its place.
    const QList<DepthRow *> shown = _shownLevels();
    _makeEntry(shown.isEmpty() ? nullptr : shown.first());
    // Focus is moved only if the book had it, so a poll does not pull the keyboard out of another
    // card.
    if (focused && _entry)
        _entry->setFocus(Qt::OtherFocusReason);
}

// Buyers first, then sellers, each from the top. This is the order Up and Down walk, so Down from
// the last buyer leads to the first seller.
QList<DepthRow *> OrderBookCard::_shownLevels() const
{
    QList<DepthRow *> shown;
    for (DepthRow *row : _bids + _asks) {
        // isHidden tells only whether the row itself was hidden. isVisible would leave the list
        // empty as long as the window is not on screen.
        if (!row->isHidden())
            shown << row;
    }
    return shown;
}

// Makes the row the only one that Tab reaches, while the others still take focus by click or from
// _moveFocus. Null leaves the book without a Tab stop.
void OrderBookCard::_makeEntry(DepthRow *row)
{
    _entry = row;
    for (DepthRow *each : _bids + _asks)
        each->setFocusPolicy(each == row ? Qt::StrongFocus : Qt::ClickFocus);
}

// Moves the focus for an arrow key, Home or End. True means the key is used up, even if the focus
// had nowhere to go; false leaves it to the row.
bool OrderBookCard::_moveFocus(int key)
{
    auto *focused = qobject_cast<DepthRow *>(focusWidget());
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && focused) {
        // Across to the other side, at the same depth or its last level; the keys never leave the book.
        const bool toSellers = key == Qt::Key_Right;
        const QList<DepthRow *> &from = toSellers ? _bids : _asks;
        const QList<DepthRow *> &to = toSellers ? _asks : _bids;
        // -1 when the row is already on the side the key points to, such as Left among the buyers.
        // The loop then does not run and the key is swallowed.
        const qsizetype depth = from.indexOf(focused);
        DepthRow *target = nullptr;
        // Keeps the last shown row up to the same depth. From index 2 to a side with two levels it
        // stops at index 1; with no levels there, the focus stays.
        for (qsizetype i = 0; depth >= 0 && i < to.size() && i <= depth; ++i) {
            if (!to.at(i)->isHidden())
                target = to.at(i);
        }
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        return true;
    }
    const QList<DepthRow *> shown = _shownLevels();
    const qsizetype at = shown.indexOf(focused);
    // Also covers a null focused, which is not in the list.
    if (at < 0)
        return false;
    qsizetype to = at;
    switch (key) {
    case Qt::Key_Up:
        // The ends do not wrap around: Up on the first level and Down on the last stay where they
        // are.
        to = qMax(at - 1, qsizetype(0));
        break;
    case Qt::Key_Down:
        to = qMin(at + 1, shown.size() - 1);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = shown.size() - 1;
        break;
    default:
        return false;
    }
    shown.at(to)->setFocus(Qt::OtherFocusReason);
    return true;
}

bool OrderBookCard::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<DepthRow *>(watched);
    // Wherever the focus came from, a click or a key, Tab will return to this row. The event is
    // not consumed, so the row still draws its focus.
    if (row && event->type() == QEvent::FocusIn)
        _makeEntry(row);
    if (row && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys with a modifier held, and those _moveFocus does not know, go on to the button as
        // usual.
        if (key->modifiers() == Qt::NoModifier && _moveFocus(key->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OrderBookCard::_showEmpty(const std::optional<QString> &error)
{
    const QString text = error.value_or(QStringLiteral("No order-book data"));
    // refresh comes here at each poll without levels. Stopping at an unchanged text keeps the same
    // error from being announced again and again.
    if (text == _empty->text())
        return;
    _empty->setText(text);
    // The flag is captured by value, since the colour function is kept by the view and runs after
    // this call has ended.
    _empty->setColourRole([failed = error.has_value()](const AppColors &c) {
        return failed ? AppColors::loss() : c.text(0.45);
    });
    if (error)
        AccessibleAlerts::announce(_empty, *error);
}

QCoro::Task<> OrderBookCard::_openRiskCalculator()
{
    // Not a coroutine itself: it collects the figures at the time of the click and hands back the
    // dialog's task. Without a market, both the balance and the entry price are left out. The
    // entry price is the market's own, not one from the book.
    const std::optional<Market> &market = _desk.market();
    const OrderFigures buy = _desk.figures(true); // a buy spends the market's quote asset
    const std::optional<double> account = market ? buy.avail : std::nullopt;
    const std::optional<double> entry = market ? std::optional<double>(market->price) : std::nullopt;
    return showRiskCalculator(this, account, entry, buy.quote);
}

void OrderBookCard::paintEvent(QPaintEvent *)
{
    // The class derives from QWidget directly, so it has to paint the card's background itself.
    paintCard(this);
}

} // namespace talvix
