/*
 * Shows one side's order form, a buy or a sell, over a trade desk that holds the figures. Typing,
 * a slider move or a chip click ends as text in a line edit, whose textChanged passes it to the
 * desk; the desk's signals lead back to OrderCard::refresh, which writes the desk's entry and
 * figures into the widgets. Two guards keep this circle from running on: refresh sets a field only
 * when its text differs, and the slider's _applying flag marks moves that must not ask for an
 * amount. The desk is held by reference, so it has to outlive the card.
 */
#include "order-card.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "services/trading/trade-desk.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/card.h"
#include "widgets/decimal-filter.h"
#include "widgets/input-field.h"
#include "widgets/note-box.h"
#include "widgets/painted-button.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

#include <cmath>

namespace talvix {

namespace {
constexpr int kSteps = 1000; // the slider's resolution
const QColor kNoticeColour(0xFFFFC107);

// One of the 25/50/75/100 % chips: in the card's colour on its tint while it matches the amount.
class PercentChip : public PaintedButton
{
public:
    PercentChip(int percent, const QColor &colour) : _colour(colour)
    {
        setText(QString::number(percent) + QLatin1Char('%'));
        setAccessibleName(text());
        // Read as a choice of one: refresh checks the chip whose percent equals the rounded share,
        // and as the four percents differ, at most one can match.
        setAccessibleRole(this, QAccessible::RadioButton);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(28);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCheckable(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        const bool on = isChecked();
        const QColor fill =
            on ? AppColors::withOpacity(_colour, 0.15) : colors.text(hasFocus() ? 0.08 : 0.03);
        paintBorderedBox(p, rect(), fill, on ? AppColors::withOpacity(_colour, 0.4) : colors.text(0.08), 8);
        p.setFont(TextView::font(12, on ? QFont::DemiBold : QFont::Medium));
        p.setPen(on ? _colour : colors.text(isEnabled() ? 0.55 : 0.3));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

    // Taps only: its checked state is the desk's figures, set in refresh.
    void nextCheckState() override {}

private:
    QColor _colour;
};

// "Total" or "You receive" at the left, the value at the right; gives the value's view.
TextView *figureRow(QVBoxLayout *column, const QString &caption, const QColor &valueColour,
                    const QString &name)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new TextView(caption, TextView::font(13), [](const AppColors &c) { return c.text(0.5); }));
    row->addStretch(1);
    // An invalid colour, as the Total row passes, stands for the normal text colour, which the
    // lambda takes from the AppColors it is given.
    auto *value = new TextView({}, TextView::font(13, QFont::DemiBold), [valueColour](const AppColors &c) {
        return valueColour.isValid() ? valueColour : c.text(0.85);
    });
    value->setObjectName(name);
    // The view's text is only a figure and a unit, so the caption goes along as its description.
    value->setAccessibleDescription(caption);
    row->addWidget(value);
    column->addLayout(row);
    return value;
}
} // namespace

namespace {
// The slider as screen readers read and move it: the share of the balance in percent.
class BalanceSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit BalanceSliderAccessible(BalanceSlider *slider) : QAccessibleWidget(slider, QAccessible::Slider)
    {}

    // Only the value is worded here, such as "25.5%" for slider position 255; the other kinds, the
    // name among them, come from the base class.
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? QString::number(currentValue().toDouble()) + QLatin1Char('%')
                                          : QAccessibleWidget::text(kind);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The base class does not offer the value interface, so without this line Qt would not
        // find the functions below. The cast is needed because the class has two bases and the
        // void pointer must point at the value part, not at the start of the object.
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface *>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return slider()->value() * 100.0 / kSteps; }
    void setCurrentValue(const QVariant &value) override
    {
        // The percent is turned back into slider steps: 25.5 gives 25.5 * 1000 / 100 = 255. The
        // value is set with _applying down, so valueChanged goes on to picked and the amount field
        // follows, as it does for a key press.
        slider()->setValue(int(std::lround(value.toDouble() * kSteps / 100)));
    }
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    // One percent, the same as the slider's single step of 10 in 1000.
    QVariant minimumStepSize() const override { return 1.0; }

private:
    QAbstractSlider *slider() const { return static_cast<QAbstractSlider *>(widget()); }
};

// Answers with null for objects of other classes, as Qt calls an installed factory for them too
// and then tries the next one.
QAccessibleInterface *sliderFactory(const QString &, QObject *object)
{
    auto *slider = qobject_cast<BalanceSlider *>(object);
    return slider ? new BalanceSliderAccessible(slider) : nullptr;
}
} // namespace

BalanceSlider::BalanceSlider(const QColor &colour, QWidget *parent) : QAbstractSlider(parent), _colour(colour)
{
    // The factory serves the whole program, so it must be installed once, not for each slider. A
    // function's static is set up on the first call only, and the comma gives it a value although
    // installFactory returns none.
    static const bool readable = (QAccessible::installFactory(sliderFactory), true);
    Q_UNUSED(readable);
    setOrientation(Qt::Horizontal);
    // Positions run from 0 to 1000, so an arrow key moves 10 steps, or 1 %, and a page key 250, or
    // 25 %.
    setRange(0, kSteps);
    setSingleStep(kSteps / 100);
    setPageStep(kSteps / 4);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(28);
    // Keys and assistive tools move the value; only a move of the user's asks for an amount.
    connect(this, &QAbstractSlider::valueChanged, this, [this](int value) {
        // The mouse handlers raise the flag as well, because pickAt emits picked itself. Without
        // it one click would ask twice, the first time with the share rounded to a step.
        if (!_applying)
            emit picked(double(value) / kSteps);
    });
}

void BalanceSlider::setShare(double share)
{
    // setValue emits valueChanged before it returns, so the flag has to be up around this call.
    // Otherwise showing the desk's figures would rewrite the amount the user is typing with one
    // worked out from the rounded share.
    _applying = true;
    setValue(int(std::lround(std::clamp(share, 0.0, 1.0) * kSteps))); // redraws only when it moves
    _applying = false;
}

// Turns a position in the widget into a share of the track, which starts and ends 8 px inside the
// edges. At a width of 216 the track is 200 px, so x = 58 gives 50 / 200 = 0.25 and slider value
// 250. Points outside the track count as its ends. The callers raise _applying first, so that
// picked goes out once, with the unrounded share.
void BalanceSlider::pickAt(qreal x)
{
    const qreal track = width() - 16;
    if (track <= 0 || !isEnabled())
        return;
    const double share = std::clamp((x - 8) / track, 0.0, 1.0);
    setValue(int(std::lround(share * kSteps)));
    emit picked(share); // also when the value is the same: the amount follows the balance again
}

void BalanceSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setSliderDown(true);
        _applying = true;
        pickAt(event->position().x());
        _applying = false;
    }
}

void BalanceSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (isSliderDown()) {
        _applying = true;
        pickAt(event->position().x());
        _applying = false;
    }
}

void BalanceSlider::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal share = double(value()) / kSteps;
    // The same 8 px margin as in pickAt, so the knob is drawn under the pointer. It also holds the
    // knob at either end: a radius of 7 plus half of the 2 px outline.
    const QRectF track(8, height() / 2.0 - 2, width() - 16, 4);
    const QColor colour = isEnabled() ? _colour : colors.text(0.25);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.text(0.1));
    drawRoundedRectInBands(p, track, 2);
    p.setBrush(colour);
    drawRoundedRectInBands(p, QRectF(track.left(), track.top(), track.width() * share, track.height()), 2);
    const QPointF knob(track.left() + track.width() * share, track.center().y());
    if (hasFocus()) {
        p.setBrush(AppColors::withOpacity(colour, 0.2));
        p.drawEllipse(knob, 12, 12);
    }
    p.setPen(QPen(colors.surface(), 2));
    p.setBrush(colour);
    p.drawEllipse(knob, 7, 7);
}

// Builds the card from top to bottom and connects it afterwards. The call of refresh comes last
// because it touches nearly every widget made here.
OrderCard::OrderCard(TradeDesk &desk, bool isBuy, QWidget *parent)
    : QWidget(parent), _desk(desk), _isBuy(isBuy), _colour(isBuy ? AppColors::gain() : AppColors::loss())
{
    const QString side = isBuy ? QStringLiteral("buy") : QStringLiteral("sell");
    const QString title = isBuy ? QStringLiteral("Buy") : QStringLiteral("Sell");
    setObjectName(side + QStringLiteral("Card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *badge = new TintBadge(TintBadge::Glyph::icon,
                                isBuy ? QStringLiteral("trending_up") : QStringLiteral("trending_down"),
                                _colour, 32, 18);
    badge->setCorner(8);
    head->addWidget(badge);
    auto *heading =
        new TextView(title, TextView::font(16, QFont::Bold), [](const AppColors &c) { return c.text(); });
    head->addWidget(heading);
    head->addStretch(1);
    _avail = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.5); });
    _avail->setObjectName(side + QStringLiteral("Avail"));
    head->addWidget(_avail);
    column->addLayout(head);
    column->addSpacing(2);

    // Caption, field and off-market note share one parent, so refresh hides all three at once when
    // the order is not a limit order.
    _priceBlock = new QWidget;
    auto *priceColumn = new QVBoxLayout(_priceBlock);
    priceColumn->setContentsMargins(0, 0, 0, 0);
    priceColumn->setSpacing(8);
    _priceLabel = fieldCaption({});
    priceColumn->addWidget(_priceLabel);
    _price = new InputField(title + QStringLiteral(" price"), {}, QStringLiteral("Price"));
    _price->setDialogLook();
    _price->edit()->setObjectName(side + QStringLiteral("Price"));
    acceptDecimalsOnly(_price->edit());
    priceColumn->addWidget(_price);
    _notice = new NoteBox(QStringLiteral("warning_amber"), kNoticeColour);
    _notice->setObjectName(side + QStringLiteral("OffMarket"));
    priceColumn->addWidget(_notice);
    column->addWidget(_priceBlock);

    _amountLabel = fieldCaption({});
    column->addWidget(_amountLabel);
    _amount = new InputField(title + QStringLiteral(" amount"), {}, QStringLiteral("Amount"));
    _amount->setDialogLook();
    _amount->edit()->setObjectName(side + QStringLiteral("Amount"));
    acceptDecimalsOnly(_amount->edit());
    column->addWidget(_amount);

    _slider = new BalanceSlider(_colour);
    _slider->setObjectName(side + QStringLiteral("Slider"));
    // Qt gives screen readers the bare number as the slider's value: its name carries the unit.
    _slider->setAccessibleName(title + QStringLiteral(" share of balance, in percent"));
    connect(_slider, &BalanceSlider::picked, this, [this](double share) {
        const OrderFigures f = _desk.figures(_isBuy);
        const double avail = f.avail.value_or(0);
        _amount->edit()->setText(f.amountFor(share * (avail > 0 ? avail : 1)));
    });
    column->addWidget(_slider);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const int percent : {25, 50, 75, 100}) {
        auto *chip = new PercentChip(percent, _colour);
        chip->setAccessibleName(title + QLatin1Char(' ') + chip->text()); // the other card has the same chips
        chip->setObjectName(side + QStringLiteral("Chip") + QString::number(percent));
        // The percent is captured by value, as the loop variable is gone when the click comes.
        // With a balance of 200 the 50 chip passes 100 to amountFor; with none the click does
        // nothing.
        connect(chip, &QAbstractButton::clicked, this, [this, percent] {
            const OrderFigures f = _desk.figures(_isBuy);
            if (f.avail.value_or(0) > 0)
                _amount->edit()->setText(f.amountFor(*f.avail * percent / 100));
        });
        chips->addWidget(chip);
        // Kept in the order 25, 50, 75, 100, since refresh pairs each chip with its percent by
        // index.
        _chips << chip;
    }
    column->addLayout(chips);
    column->addSpacing(4);

    _total = figureRow(column, QStringLiteral("Total"), QColor(), side + QStringLiteral("Total"));
    _receive = figureRow(column, QStringLiteral("You receive"), _colour, side + QStringLiteral("Receive"));

    _error = new TextView(
        {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 4);
    _error->setObjectName(side + QStringLiteral("Error"));
    column->addWidget(_error);

    _submit = new PrimaryButton(title);
    _submit->setObjectName(side + QStringLiteral("Submit"));
    _submit->setFill(_colour);
    _submit->setFixedHeight(44);
    // Placing is a task and a click handler cannot wait for it, so it is handed to detach. How the
    // order stands comes back through the desk's signals.
    connect(_submit, &QAbstractButton::clicked, this, [this] { detach(_desk.place(_isBuy)); });
    column->addSpacing(2);
    column->addWidget(_submit);

    // The field's text as it is now: the decimal filter may have changed it within the same signal.
    connect(_price->edit(), &QLineEdit::textChanged, this,
            [this] { _desk.setPrice(_isBuy, _price->edit()->text()); });
    connect(_amount->edit(), &QLineEdit::textChanged, this,
            [this] { _desk.setAmount(_isBuy, _amount->edit()->text()); });
    // Tells which side changed, so the card of the other side can leave its widgets alone.
    connect(&desk, &TradeDesk::entryChanged, this, [this](bool isBuy) {
        if (isBuy == _isBuy)
            refresh();
    });
    for (const auto signal : {&TradeDesk::marketChanged, &TradeDesk::bookChanged, &TradeDesk::cardsChanged})
        connect(&desk, signal, this, &OrderCard::refresh);
    refresh();
}

// Copies the desk's state into the widgets and can run at any time, also from inside a field's
// textChanged. The fields are brought in line first and the figures read after that, so they
// belong to the text shown.
void OrderCard::refresh()
{
    const OrderEntry &entry = _desk.entry(_isBuy);
    // What the desk changed itself (a new market, a tapped level, an order placed) shows in the fields; a
    // field that already reads so is left as it is, with its cursor.
    if (_price->edit()->text() != entry.price)
        _price->edit()->setText(entry.price);
    if (_amount->edit()->text() != entry.amount)
        _amount->edit()->setText(entry.amount);
    const OrderFigures f = _desk.figures(_isBuy);
    // A buy spends the quote asset and a sell the base: for BTC/USDT the buy card shows the free
    // USDT, the sell card the free BTC.
    const QString asset = _isBuy ? f.quote : f.base;
    _avail->setText(QStringLiteral("Avail ") + (f.avail ? shortFigureText(*f.avail) : QStringLiteral("—")) +
                    QLatin1Char(' ') + asset);
    // Said with the amount, where the keyboard is as the order is written; its placeholder only repeats its
    // name.
    _amount->edit()->setAccessibleDescription(_avail->text());
    _priceBlock->setVisible(_desk.isLimit());
    _priceLabel->setText(QStringLiteral("PRICE (") + f.quote + QLatin1Char(')'));
    const std::optional<QString> notice = f.offMarketNotice();
    _notice->setVisible(notice.has_value());
    if (notice)
        _notice->setText(*notice);
    _amountLabel->setText(QStringLiteral("AMOUNT (") + f.base + QLatin1Char(')'));
    // A balance not known yet counts as 0, which disables slider and chips; the label above still
    // tells the two apart by its dash.
    const double avail = f.avail.value_or(0);
    _slider->setEnabled(avail > 0);
    // Dividing by 1 when there is no balance avoids a division by zero. An order larger than the
    // balance gives a share above 1, which setShare cuts to a full bar.
    _slider->setShare(f.used / (avail > 0 ? avail : 1));
    // Rounded to whole percents, so an amount cut to fewer decimals still lights its chip: 24.6
    // counts as 25, while 26 matches none.
    const long chosen = std::lround(f.pct);
    const QList<int> percents{25, 50, 75, 100};
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        _chips.at(i)->setEnabled(avail > 0);
        _chips.at(i)->setChecked(percents.at(i) == chosen);
    }
    _total->setText(QStringLiteral("≈ ") + shortFigureText(f.amount * f.price) + QLatin1Char(' ') + f.quote);
    _receive->setText(shortFigureText(f.amount) + QLatin1Char(' ') + f.base);

    const std::optional<QString> &error = entry.error;
    _error->setVisible(error.has_value());
    // The card is refreshed for many reasons while an error stands, and only a text that differs
    // from the one last shown is said aloud. Once a refresh finds no error, _shownError becomes
    // empty, so the same error is said again when it returns.
    if (error && *error != _shownError)
        AccessibleAlerts::announce(_error, *error);
    _shownError = error.value_or(QString());
    _error->setText(_shownError);

    const QString title = _isBuy ? QStringLiteral("Buy") : QStringLiteral("Sell");
    // Without a market the base is empty and trimming leaves plain "Buy" or "Sell".
    _submit->setText((title + QLatin1Char(' ') + f.base).trimmed());
    _submit->setAccessibleName(_submit->text());
    _submit->setBusy(_desk.isSending(_isBuy));
    _submit->setRetry(_desk.isUnsettled(_isBuy));
    // While an order's outcome is unknown either side may send: it looks again first, then asks.
    _submit->setEnabled(!_desk.isPlacing() || _desk.hasUnknownOrder());
}

void OrderCard::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), AppColors::withOpacity(_colour, colors.isDark ? 0.22 : 0.3),
                     14);
}

} // namespace talvix
