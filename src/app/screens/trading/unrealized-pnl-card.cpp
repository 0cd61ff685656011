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
#include "widgets/clear-layout.h"
#include "widgets/hairline.h"
#include "widgets/icon.h"
#include "widgets/painted-button.h"
#include "widgets/pill.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
QColor pnlColour(double value)
{
    return value >= 0 ? AppColors::gain() : AppColors::loss();
}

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
    explicit EditButton(const QString &name)
    {
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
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
        setFixedSize(64, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor accent = AppColors::accent();
        paintBorderedBox(p, rect(), AppColors::withOpacity(accent, hasFocus() ? 0.25 : 0.14),
                         AppColors::withOpacity(accent, 0.4), height() / 2.0);
        Icon::paint(p, QRectF(8, 4, 14, 14), QStringLiteral("edit"), accent);
        p.setFont(TextView::font(11, QFont::Bold));
        p.setPen(accent);
        p.drawText(QRectF(24, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("TP/SL"));
    }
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
    _openSlot = new QWidget;
    new QHBoxLayout(_openSlot);
    _openSlot->layout()->setContentsMargins(0, 0, 0, 0);
    header->addWidget(_openSlot, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new Hairline);

    auto *rows = new QWidget;
    _rows = new QVBoxLayout(rows);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    column->addWidget(rows);

    connect(&account, &ExchangeAccount::changed, this, &UnrealizedPnlCard::_refresh);
    _refresh();
}

void UnrealizedPnlCard::_refresh()
{
    if (!_account || !_account->positions())
        return;
    const ExchangePositions &held = *_account->positions();
    const double total = held.totalUnrealizedPnl;
    const QColor colour = pnlColour(total);
    _total->setColour(colour);
    _total->reformat();
    _total->setValue(total);
    _total->setAccessibleName(QStringLiteral("Unrealized P&L ") + Currency::formatSigned(total));
    _margin->setColourRole([colour](const AppColors &) { return colour; });
    // The sign is the total's: a loss on no margin reads "0.00%".
    _margin->setText(changeText(marginPct(held.positions, total), total >= 0) + QStringLiteral(" on margin"));
    delete _open;
    _open = new Pill(QString::number(held.positions.size()) + QStringLiteral(" open"), AppColors::accent(),
                     12, QStringLiteral("pnlOpenCount"));
    _openSlot->layout()->addWidget(_open);

    clearLayout(_rows);
    for (qsizetype i = 0; i < held.positions.size(); ++i) {
        if (i > 0)
            _rows->addWidget(new Hairline);
        _rows->addWidget(_positionBreakdownRow(held.positions.at(i)));
    }
}

QWidget *UnrealizedPnlCard::_positionBreakdownRow(const ExchangePosition &position)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("positionRow-") + position.symbol);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto *symbol = new TextView(withoutUsdt(position.symbol), TextView::font(15, QFont::Bold),
                                [](const AppColors &c) { return c.text(); });
    top->addWidget(symbol);
    const bool isLong = position.isLong();
    top->addWidget(
        new Pill((isLong ? QStringLiteral("LONG") : QStringLiteral("SHORT")) + QStringLiteral(" · ") +
                     QString::number(position.leverage, 'f', 0) + QStringLiteral("×"),
                 isLong ? AppColors::gain() : AppColors::loss(), 11, QStringLiteral("positionSide")));
    auto *edit = new TpSlPill;
    edit->setObjectName(QStringLiteral("tpSlPill"));
    edit->setAccessibleName(QStringLiteral("Edit TP/SL of ") + withoutUsdt(position.symbol));
    connect(edit, &QAbstractButton::clicked, this, [this, position] { detach(_openEditor(position)); });
    top->addWidget(edit);
    top->addStretch(1);
    const QColor colour = pnlColour(position.unrealizedPnl);
    auto *pnl = new TextView(Currency::formatSigned(position.unrealizedPnl), TextView::font(15, QFont::Bold),
                             [colour](const AppColors &) { return colour; });
    pnl->setObjectName(QStringLiteral("positionPnl"));
    top->addWidget(pnl);
    column->addLayout(top);

    auto *details = new QHBoxLayout;
    details->setSpacing(24);
    auto *entry = new TextView(fmtPrice(position.entryPrice), TextView::font(13, QFont::DemiBold),
                               [](const AppColors &c) { return c.text(0.85); });
    entry->setObjectName(QStringLiteral("positionEntry"));
    details->addWidget(captioned(
                           QStringLiteral("Entry"), [](const AppColors &c) { return c.text(0.45); }, entry),
                       0, Qt::AlignTop);
    QWidget *targets = nullptr;
    if (position.tp > 0 && position.sl > 0) {
        targets =
            new TpSlGauge(position.entryPrice, effectiveMark(position), position.tp, position.sl, isLong);
    } else {
        targets = new QWidget;
        auto *cells = new QHBoxLayout(targets);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(16);
        cells->addWidget(_targetCell(position, true), 1);
        cells->addWidget(_targetCell(position, false), 1);
    }
    details->addWidget(_editable(position, targets), 1);
    column->addLayout(details);
    return row;
}

QWidget *UnrealizedPnlCard::_targetCell(const ExchangePosition &position, bool takeProfit)
{
    const double target = takeProfit ? position.tp : position.sl;
    const QColor colour = takeProfit ? AppColors::gain() : AppColors::loss();
    const QString caption = takeProfit ? QStringLiteral("Take profit") : QStringLiteral("Stop loss");
    auto *value = new QWidget;
    auto *line = new QHBoxLayout(value);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    if (target > 0) {
        line->addWidget(new TextView(fmtPrice(target), TextView::font(13, QFont::DemiBold),
                                     [](const AppColors &c) { return c.text(0.85); }));
        if (position.markPrice > 0) {
            const double distance = (target - position.markPrice) / position.markPrice * 100;
            line->addWidget(new TextView(
                (distance >= 0 ? QStringLiteral("↑") : QStringLiteral("↓")) + roughPercentText(distance),
                TextView::font(12, QFont::DemiBold), [colour](const AppColors &) { return colour; }));
        }
    } else {
        line->addWidget(new TextView(QStringLiteral("Not set"), TextView::font(13),
                                     [](const AppColors &c) { return c.text(0.45); }));
    }
    line->addStretch(1);
    const bool set = target > 0;
    QWidget *cell = captioned(
        caption, [colour, set](const AppColors &) { return AppColors::withOpacity(colour, set ? 1 : 0.5); },
        value);
    cell->setObjectName(takeProfit ? QStringLiteral("takeProfitCell") : QStringLiteral("stopLossCell"));
    return cell;
}

QWidget *UnrealizedPnlCard::_editable(const ExchangePosition &position, QWidget *content)
{
    auto *button = new EditButton(QStringLiteral("Targets of ") + withoutUsdt(position.symbol) +
                                  QStringLiteral(", edit TP/SL"));
    button->setObjectName(QStringLiteral("positionTargets"));
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(content);
    connect(button, &QAbstractButton::clicked, this, [this, position] { detach(_openEditor(position)); });
    return button;
}

QCoro::Task<> UnrealizedPnlCard::_openEditor(ExchangePosition position)
{
    QPointer account = _account;
    const QString connectionId = account ? account->connection().id : QString();
    const bool saved = co_await showTpSlEditor(this, connectionId, position);
    if (saved && account)
        co_await account->load(false);
}

double UnrealizedPnlCard::marginPct(const QList<ExchangePosition> &positions, double totalPnl)
{
    double margin = 0;
    for (const ExchangePosition &p : positions) {
        const double notional = p.size * p.entryPrice;
        margin += p.leverage > 0 ? notional / p.leverage : notional;
    }
    return margin > 0 ? totalPnl / margin * 100 : 0;
}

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
