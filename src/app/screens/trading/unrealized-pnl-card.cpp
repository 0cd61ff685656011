/*
 * Shows an account's unrealized profit: the total, its share of the margin in use, the number of
 * open positions and a row for each. The constructor builds empty widgets, then `_refresh` fills
 * them, and runs again whenever the account reports a change. Positions go through `KeyedRows` to
 * `PositionRow::set`, which rewrites a row in place. A click in a row travels back through its
 * `Edit` callback to `_openEditor`, which waits for the TP/SL editor and, after a save, loads the
 * account again; the new figures then arrive by the same path.
 */
#include "unrealized-pnl-card.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/trading/tp-sl-editor.h"
#include "screens/trading/tp-sl-gauge.h"
#include "services/exchange/exchange-account.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/animated-count.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/card.h"
#include "widgets/hairline.h"
#include "widgets/icon.h"
#include "widgets/keyed-rows.h"
#include "widgets/painted-button.h"
#include "widgets/pill.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
// Zero counts as a gain. `PositionRow::set` also compares two of these colours to learn whether
// the sign changed.
QColor pnlColour(double value)
{
    return value >= 0 ? AppColors::gain() : AppColors::loss();
}

// Takes the symbol by value because `remove` edits it in place. "BTCUSDT" gives "BTC"; a symbol
// without that text comes back unchanged.
QString withoutUsdt(QString symbol)
{
    return symbol.remove(QStringLiteral("USDT"));
}

QFont captionFont()
{
    QFont font = TextView::font(11, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

// A caption over a value.
QWidget *captioned(const QString &caption, TextView::ColourRole captionColour, QWidget *value)
{
    // Made without a parent: the layout the caller adds it to takes it over, just as this cell's
    // own layout takes over `value`.
    auto *cell = new QWidget;
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(new TextView(caption, TextView::font(11), std::move(captionColour)));
    column->addWidget(value);
    return cell;
}

// Whatever it holds opens the editor: the targets of a position, or its "TP/SL" pill.
class EditButton : public PaintedButton
{
public:
    // The name may be empty here, as `PositionRow` only learns its symbol in `set` and names the
    // button then.
    explicit EditButton(const QString &name)
    {
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Has Qt repaint when the pointer enters or leaves; `paintEvent` reads `underMouse()`, so
        // the hover fill would otherwise lag behind.
        setAttribute(Qt::WA_Hover);
    }

    // Follows the content, so the button grows or shrinks when its gauge and cells are swapped.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At rest nothing is drawn and the card shows through. With both focus and hover, the
        // stronger focus fill wins.
        if (!hasFocus() && !underMouse())
            return;
        QPainter p(this);
        paintBorderedBox(p, rect(), AppColors::of(this).text(hasFocus() ? 0.06 : 0.03), Qt::transparent, 8);
    }
};

// The accent "TP/SL" pill with an edit mark.
class TpSlPill : public PaintedButton
{
public:
    TpSlPill()
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The painting below counts on this size: a 14 px icon at y 4 is centred in 22 px, and the
        // text box from x 24 is 34 px wide, leaving 6 px at the right.
        setFixedSize(64, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor accent = AppColors::accent();
        // Half the height as the radius, 11 px here, makes the ends fully round.
        paintBorderedBox(p, rect(), AppColors::withOpacity(accent, hasFocus() ? 0.25 : 0.14),
                         AppColors::withOpacity(accent, 0.4), height() / 2.0);
        Icon::paint(p, QRectF(8, 4, 14, 14), QStringLiteral("edit"), accent);
        p.setFont(TextView::font(11, QFont::Bold));
        p.setPen(accent);
        p.drawText(QRectF(24, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("TP/SL"));
    }
};

// A position's take-profit or stop-loss while not both are set: the target and its distance from the mark,
// or "Not set".
class TargetCell : public QWidget
{
public:
    explicit TargetCell(bool takeProfit) : _takeProfit(takeProfit)
    {
        setObjectName(takeProfit ? QStringLiteral("takeProfitCell") : QStringLiteral("stopLossCell"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        // The colour role reads `_set` when it is asked, not now, so the caption is half faded
        // until a target is set.
        column->addWidget(new TextView(
            takeProfit ? QStringLiteral("Take profit") : QStringLiteral("Stop loss"), TextView::font(11),
            [this](const AppColors &) { return AppColors::withOpacity(colour(), _set ? 1 : 0.5); }));
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        _target = new TextView({}, TextView::font(13, QFont::DemiBold),
                               [](const AppColors &c) { return c.text(0.85); });
        line->addWidget(_target);
        _distance = new TextView({}, TextView::font(12, QFont::DemiBold),
                                 [this](const AppColors &) { return colour(); });
        line->addWidget(_distance);
        _notSet = new TextView(QStringLiteral("Not set"), TextView::font(13),
                               [](const AppColors &c) { return c.text(0.45); });
        line->addWidget(_notSet);
        line->addStretch(1);
        column->addLayout(line);
    }

    void set(const ExchangePosition &position)
    {
        // A target of 0 or below counts as not set.
        const double target = _takeProfit ? position.tp : position.sl;
        // The caption's text stays the same when `_set` flips, only its colour changes, so the
        // cell must ask for the repaint itself.
        if (const bool set = target > 0; set != _set) {
            _set = set;
            update();
        }
        _target->setText(UnrealizedPnlCard::fmtPrice(target));
        // The distance is a share of the mark price, so it needs one above 0. With a mark of
        // 50000, a target of 52000 gives 4 and "↑", one of 48000 gives -4 and "↓". The arrow tells
        // where the target lies, not whether it gains: a short's take-profit below the mark points
        // down.
        if (_set && position.markPrice > 0) {
            const double distance = (target - position.markPrice) / position.markPrice * 100;
            _distance->setText((distance >= 0 ? QStringLiteral("↑") : QStringLiteral("↓")) +
                               roughPercentText(distance));
        }
        _target->setVisible(_set);
        // Without a mark price the label is hidden, so a distance left from an earlier call is not
        // seen.
        _distance->setVisible(_set && position.markPrice > 0);
        _notSet->setVisible(!_set);
    }

private:
    QColor colour() const { return _takeProfit ? AppColors::gain() : AppColors::loss(); }

    bool _takeProfit;
    bool _set = false;
    TextView *_target;
    TextView *_distance;
    TextView *_notSet;
};

// Both cells side by side.
class TargetCells : public QWidget
{
public:
    TargetCells()
    {
        auto *cells = new QHBoxLayout(this);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(16);
        cells->addWidget(_takeProfit, 1);
        cells->addWidget(_stopLoss, 1);
    }

    void set(const ExchangePosition &position)
    {
        _takeProfit->set(position);
        _stopLoss->set(position);
    }

private:
    // Both cells exist before the constructor's body runs, which adds them to the layout and so
    // gives them their parent.
    TargetCell *_takeProfit = new TargetCell(true);
    TargetCell *_stopLoss = new TargetCell(false);
};

// One open position, brought to each reload's figures in place, so that the focus on its buttons stays; a
// line above it unless it is the first.
class PositionRow : public QWidget
{
public:
    using Edit = std::function<void(const ExchangePosition &)>;

    // Builds the row without figures. `set` must run before a click can arrive, because both
    // buttons' handlers dereference `_position`.
    explicit PositionRow(Edit edit) : _edit(std::move(edit))
    {
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 12, 0, 12);
        _column->setSpacing(10);

        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        _symbol =
            new TextView({}, TextView::font(15, QFont::Bold), [](const AppColors &c) { return c.text(); });
        top->addWidget(_symbol);
        _side = new Pill({}, AppColors::gain(), 11, QStringLiteral("positionSide"));
        top->addWidget(_side);
        _editPill = new TpSlPill;
        _editPill->setObjectName(QStringLiteral("tpSlPill"));
        // Reads `_position` at the click, so the editor gets the latest figures and not those the
        // row was made with.
        connect(_editPill, &QAbstractButton::clicked, this, [this] { _edit(*_position); });
        top->addWidget(_editPill);
        top->addStretch(1);
        // The role may be asked for a colour before the first `set`, hence the fallback to 0.
        _pnl = new TextView({}, TextView::font(15, QFont::Bold), [this](const AppColors &) {
            return pnlColour(_position ? _position->unrealizedPnl : 0);
        });
        _pnl->setObjectName(QStringLiteral("positionPnl"));
        top->addWidget(_pnl);
        _column->addLayout(top);

        auto *details = new QHBoxLayout;
        details->setSpacing(24);
        _entry = new TextView({}, TextView::font(13, QFont::DemiBold),
                              [](const AppColors &c) { return c.text(0.85); });
        _entry->setObjectName(QStringLiteral("positionEntry"));
        details->addWidget(
            captioned(
                QStringLiteral("Entry"), [](const AppColors &c) { return c.text(0.45); }, _entry),
            0, Qt::AlignTop);
        _targets = new EditButton({});
        _targets->setObjectName(QStringLiteral("positionTargets"));
        // Left empty here; `_setTargets` puts either the gauge or the cells into it.
        auto *targets = new QVBoxLayout(_targets);
        targets->setContentsMargins(4, 2, 4, 2);
        connect(_targets, &QAbstractButton::clicked, this, [this] { _edit(*_position); });
        details->addWidget(_targets, 1);
        _column->addLayout(details);
    }

    void set(const ExchangePosition &position, bool first)
    {
        // The same position may read otherwise: the display currency changed.
        const QString pnl = Currency::formatSigned(position.unrealizedPnl);
        // An empty `_position` equals no position, so the first call gets past this and fills the
        // row.
        if (position == _position && first == _first && pnl == _pnl->text())
            return;
        const QString symbol = withoutUsdt(position.symbol);
        setObjectName(QStringLiteral("positionRow-") + position.symbol);
        _symbol->setText(symbol);
        const bool isLong = position.isLong();
        _side->setText((isLong ? QStringLiteral("LONG") : QStringLiteral("SHORT")) + QStringLiteral(" · ") +
                       QString::number(position.leverage, 'f', 0) + QStringLiteral("×"));
        _side->setColour(isLong ? AppColors::gain() : AppColors::loss());
        _editPill->setAccessibleName(QStringLiteral("Edit TP/SL of ") + symbol);
        _targets->setAccessibleName(QStringLiteral("Targets of ") + symbol + QStringLiteral(", edit TP/SL"));
        // Must come before `_position` is replaced, or the old sign is lost. `update()` only
        // schedules the paint, so the role already sees the new position when it runs.
        if (_position && pnlColour(position.unrealizedPnl) != pnlColour(_position->unrealizedPnl))
            _pnl->update();
        _position = position;
        _pnl->setText(pnl);
        _entry->setText(UnrealizedPnlCard::fmtPrice(position.entryPrice));
        _setTargets(position);
        // A row can become the first when those above it go. The extra pixel, 13 instead of 12,
        // makes room for the line painted at the top.
        if (first != _first) {
            _first = first;
            _column->setContentsMargins(0, first ? 12 : 13, 0, 12);
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_first)
            QPainter(this).fillRect(QRect(0, 0, width(), 1), Hairline::colour(this));
    }

private:
    // Both targets on a gauge, else a cell for each.
    void _setTargets(const ExchangePosition &position)
    {
        // With a take-profit of 52000 and no stop-loss the cells show; once a stop-loss of 48000
        // is added, the gauge replaces them.
        const bool gauge = position.tp > 0 && position.sl > 0;
        // Builds a widget only when the kind changes. Deleting the other one takes it out of the
        // layout and clears its `QPointer`, so exactly one of the two is non-null afterwards. On
        // the first call both are null and the delete does nothing.
        if (gauge && !_gauge) {
            delete _cells;
            _gauge = new TpSlGauge(position.entryPrice, UnrealizedPnlCard::effectiveMark(position),
                                   position.tp, position.sl, position.isLong());
            _targets->layout()->addWidget(_gauge);
        } else if (!gauge && !_cells) {
            delete _gauge;
            _cells = new TargetCells;
            _targets->layout()->addWidget(_cells);
        }
        if (_gauge) {
            _gauge->setLevels(position.entryPrice, UnrealizedPnlCard::effectiveMark(position), position.tp,
                              position.sl, position.isLong());
        } else {
            _cells->set(position);
        }
    }

    Edit _edit;
    // Empty until the first `set`.
    std::optional<ExchangePosition> _position;
    // Matches the constructor's 12 px top margin, so a row that starts as the first needs no
    // change.
    bool _first = true;
    QVBoxLayout *_column;
    TextView *_symbol;
    Pill *_side;
    TpSlPill *_editPill;
    TextView *_pnl;
    TextView *_entry;
    EditButton *_targets;
    // `QPointer` rather than a plain pointer: `_setTargets` relies on it turning null on delete to
    // tell which widget is in use.
    QPointer<TpSlGauge> _gauge;
    QPointer<TargetCells> _cells;
};
} // namespace

UnrealizedPnlCard::UnrealizedPnlCard(ExchangeAccount &account, QWidget *parent)
    : QWidget(parent), _account(&account)
{
    setObjectName(QStringLiteral("unrealizedPnlBreakdown"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(4);
    auto *caption = new TextView(QStringLiteral("UNREALIZED P&L"), captionFont(),
                                 [](const AppColors &c) { return c.text(0.45); });
    figures->addWidget(caption);
    // Made with the figure it shows, so that it does not count up from nothing when it appears.
    _total = new AnimatedCount(account.positions() ? account.positions()->totalUnrealizedPnl : 0,
                               Currency::formatSigned, TextView::font(28, QFont::Bold));
    _total->setObjectName(QStringLiteral("pnlTotal"));
    figures->addWidget(_total);
    _margin =
        new TextView({}, TextView::font(13, QFont::DemiBold), [](const AppColors &c) { return c.text(); });
    _margin->setObjectName(QStringLiteral("pnlMargin"));
    figures->addWidget(_margin);
    header->addLayout(figures, 1);
    // Holds the place of the count pill, which `_refresh` makes once there are positions to count.
    _openSlot = new QWidget;
    new QHBoxLayout(_openSlot);
    _openSlot->layout()->setContentsMargins(0, 0, 0, 0);
    header->addWidget(_openSlot, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new Hairline);

    _rows = new KeyedRows;
    column->addWidget(_rows);

    connect(&account, &ExchangeAccount::changed, this, &UnrealizedPnlCard::_refresh);
    // Covers positions that were loaded before the card was made, for which no signal would come.
    _refresh();
}

void UnrealizedPnlCard::_refresh()
{
    // Without positions the card keeps what it last showed.
    if (!_account || !_account->positions())
        return;
    const ExchangePositions &held = *_account->positions();
    const double total = held.totalUnrealizedPnl;
    const QColor colour = pnlColour(total);
    _total->setColour(colour);
    _total->reformat();
    _total->setValue(total);
    _total->setAccessibleName(QStringLiteral("Unrealized P&L ") + Currency::formatSigned(total));
    // The role holds a copy of the colour, so it is replaced on each refresh.
    _margin->setColourRole([colour](const AppColors &) { return colour; });
    // The sign is the total's: a loss on no margin reads "0.00%".
    _margin->setText(changeText(marginPct(held.positions, total), total >= 0) + QStringLiteral(" on margin"));
    const QString open = QString::number(held.positions.size()) + QStringLiteral(" open");
    if (_open) {
        _open->setText(open);
    } else {
        _open = new Pill(open, AppColors::accent(), 12, QStringLiteral("pnlOpenCount"));
        _openSlot->layout()->addWidget(_open);
    }
    // The key joins symbol and side, so a long and a short in one symbol keep separate rows. The
    // index tells a row whether it is the first.
    _rows->setRecords(
        held.positions,
        [](const ExchangePosition &position) { return position.symbol + QLatin1Char(' ') + position.side; },
        [this](const ExchangePosition &) {
            return new PositionRow(
                [this](const ExchangePosition &position) { detach(_openEditor(position)); });
        },
        [](PositionRow *row, const ExchangePosition &position, qsizetype i) { row->set(position, i == 0); });
}

// Takes the position by value: the coroutine outlives the click, and the row may change or delete
// its own copy while the editor is open.
QCoro::Task<> UnrealizedPnlCard::_openEditor(ExchangePosition position)
{
    // Turns null if the account is destroyed during the wait. After it only locals are used, not
    // the card's members.
    QPointer account = _account;
    const QString connectionId = account ? account->connection().id : QString();
    const bool saved = co_await showTpSlEditor(this, connectionId, position);
    if (saved && account)
        co_await account->load(false);
}

// Margin is size times entry price over leverage, summed: 0.5 at 40000 with 10× is 20000 / 10 =
// 2000, so a total of 150 gives 7.5. A position without leverage counts in full, and no margin
// gives 0 instead of a division by zero.
double UnrealizedPnlCard::marginPct(const QList<ExchangePosition> &positions, double totalPnl)
{
    double margin = 0;
    for (const ExchangePosition &p : positions) {
        const double notional = p.size * p.entryPrice;
        margin += p.leverage > 0 ? notional / p.leverage : notional;
    }
    return margin > 0 ? totalPnl / margin * 100 : 0;
}

// Without a mark price, works it back from the profit: entry 100, size 2 and a profit of 30 give
// 115 for a long and 85 for a short. The entry price stands in where the size is not above 0,
// which would spoil the division, or where the result is not a positive price.
double UnrealizedPnlCard::effectiveMark(const ExchangePosition &position)
{
    if (position.markPrice > 0)
        return position.markPrice;
    if (position.size <= 0)
        return position.entryPrice;
    const double implied = position.isLong() ? position.entryPrice + position.unrealizedPnl / position.size
                                             : position.entryPrice - position.unrealizedPnl / position.size;
    return implied > 0 ? implied : position.entryPrice;
}

// A price of 0 or below reads as a dash, in line with targets, where it means not set.
QString UnrealizedPnlCard::fmtPrice(double price)
{
    if (price <= 0)
        return QStringLiteral("—");
    return withDollarSign(orderPriceText(price));
}

void UnrealizedPnlCard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
