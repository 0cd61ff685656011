#include "risk-calculator-dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/number-text.h"
#include "services/shell/currency.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/decimal-filter.h"
#include "widgets/dialog-helpers.h"
#include "widgets/form-focus.h"
#include "widgets/hairline.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/painted-button.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
const QString kInvalidText = QStringLiteral("Enter account, risk %, entry and stop to size the trade.");

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// "Long" or "Short": filled with a tint of its colour and framed in it while chosen, neutral otherwise.
class SideButton : public PaintedButton
{
public:
    SideButton(const QString &label, const QColor &colour) : _colour(colour)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setAutoExclusive(true);
        setAccessibleRole(this, QAccessible::RadioButton);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        const bool on = isChecked();
        paintBorderedBox(p, rect(),
                         on ? AppColors::withOpacity(_colour, 0.16) : colors.text(hasFocus() ? 0.07 : 0.03),
                         on ? _colour : colors.text(hasFocus() ? 0.25 : 0.1), 10);
        p.setFont(TextView::font(14, on ? QFont::Bold : QFont::Medium));
        p.setPen(on ? _colour : colors.text(0.5));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor _colour;
};

// An info mark and a sentence in the loss colour.
QWidget *hintLine(TextView *&text, const QString &name)
{
    auto *hint = new QWidget;
    hint->setObjectName(name);
    auto *row = new QHBoxLayout(hint);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *icon = new IconView(QStringLiteral("info_outline"), 16);
    icon->setColor(AppColors::loss());
    row->addWidget(icon, 0, Qt::AlignTop);
    text = new TextView(
        {}, TextView::font(12), [](const AppColors &) { return AppColors::loss(); }, 3);
    text->setObjectName(name + QStringLiteral("Text"));
    row->addWidget(text, 1);
    return hint;
}

// A caption at the left and a value at the right.
QWidget *resultRow(TextView *&caption, TextView *&value, const QString &label, const QString &name)
{
    auto *rowWidget = new QWidget;
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    caption = new TextView(label, TextView::font(13), [](const AppColors &c) { return c.text(0.55); });
    row->addWidget(caption, 1);
    value =
        new TextView({}, TextView::font(13, QFont::DemiBold), [](const AppColors &c) { return c.text(); });
    value->setObjectName(name);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    return rowWidget;
}

void setColour(TextView *view, const std::optional<QColor> &colour)
{
    view->setColourRole([colour](const AppColors &c) { return colour.value_or(c.text()); });
}

// The panel the results stand on.
class ResultsPanel : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.text(0.03), colors.text(0.08), 12);
    }
};
} // namespace

RiskCalculatorDialog::RiskCalculatorDialog(std::optional<double> account, std::optional<double> entry,
                                           QString quoteAsset, QWidget *parent)
    : DialogPanel(460, 0.9, parent), _quoteAsset(std::move(quoteAsset))
{
    setObjectName(QStringLiteral("riskCalculatorDialog"));
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("riskCalculatorClose"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    setHeader(dialogHeader(nullptr, QStringLiteral("Risk calculator"), close, 18, QFont::Bold));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(14);

    auto *sides = new QHBoxLayout;
    sides->setSpacing(12);
    _long = new SideButton(QStringLiteral("Long"), AppColors::gain());
    _long->setObjectName(QStringLiteral("longSide"));
    _short = new SideButton(QStringLiteral("Short"), AppColors::loss());
    _short->setObjectName(QStringLiteral("shortSide"));
    _long->setChecked(true);
    connect(_long, &QAbstractButton::clicked, this, [this] {
        _isLong = true;
        _recompute();
    });
    connect(_short, &QAbstractButton::clicked, this, [this] {
        _isLong = false;
        _recompute();
    });
    sides->addWidget(_long);
    sides->addWidget(_short);
    column->addLayout(sides);

    const auto fieldRow = [column](const QList<QWidget *> &fields) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        for (QWidget *field : fields)
            row->addWidget(field, 1);
        column->addLayout(row);
    };
    QList<QWidget *> row;
    _account = _field(row, QStringLiteral("ACCOUNT SIZE"), _quoteAsset, QStringLiteral("riskAccount"));
    focusWhenShown(_account->edit());
    _risk = _field(row, QStringLiteral("RISK"), QStringLiteral("%"), QStringLiteral("riskPercent"));
    fieldRow(row);
    row.clear();
    _entry = _field(row, QStringLiteral("ENTRY PRICE"), {}, QStringLiteral("riskEntry"));
    _stop = _field(row, QStringLiteral("STOP LOSS"), {}, QStringLiteral("riskStop"));
    fieldRow(row);
    _stopHint = hintLine(_stopHintText, QStringLiteral("stopHint"));
    column->addWidget(_stopHint);
    row.clear();
    _target = _field(row, QStringLiteral("TARGET (OPTIONAL)"), {}, QStringLiteral("riskTarget"));
    _leverage =
        _field(row, QStringLiteral("LEVERAGE (OPT.)"), QStringLiteral("x"), QStringLiteral("riskLeverage"));
    fieldRow(row);
    column->addWidget(_buildResults());
    setBody(body);

    if (account && *account > 0)
        _account->edit()->setText(fixed(*account, 2));
    _risk->edit()->setText(QStringLiteral("1"));
    if (entry && *entry > 0)
        _entry->edit()->setText(plainNumberText(*entry));
    for (InputField *field : {_account, _risk, _entry, _stop, _target, _leverage})
        connect(field->edit(), &QLineEdit::textChanged, this, &RiskCalculatorDialog::_recompute);
    _recompute();
}

InputField *RiskCalculatorDialog::_field(QList<QWidget *> &row, const QString &label, const QString &suffix,
                                         const QString &name)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldCaption(label));
    QString readable = label.toLower();
    readable[0] = readable.at(0).toUpper();
    auto *field = new InputField(readable, {}, QStringLiteral("0"));
    field->setDialogLook();
    field->edit()->setObjectName(name);
    acceptDecimalsOnly(field->edit());
    if (!suffix.isEmpty()) {
        auto *unit = new TextView(suffix, TextView::font(12, QFont::DemiBold),
                                  [](const AppColors &c) { return c.text(0.45); });
        field->addTrailing(unit);
    }
    column->addWidget(field);
    row << block;
    return field;
}

QWidget *RiskCalculatorDialog::_buildResults()
{
    auto *panel = new ResultsPanel;
    panel->setObjectName(QStringLiteral("riskResults"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    _invalid = new TextView(
        kInvalidText, TextView::font(13), [](const AppColors &c) { return c.text(0.45); }, 3);
    _invalid->setObjectName(QStringLiteral("riskInvalid"));
    _invalid->setAlignment(Qt::AlignCenter);
    column->addWidget(_invalid);

    _results = new QWidget;
    auto *results = new QVBoxLayout(_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(8);
    results->addWidget(fieldCaption(QStringLiteral("POSITION SIZE")));
    _size = new TextView({}, TextView::font(26, QFont::Bold), [](const AppColors &c) { return c.text(); });
    _size->setObjectName(QStringLiteral("positionSize"));
    _size->setAccessibleDescription(QStringLiteral("Position size"));
    results->addWidget(_size);
    _notional = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.5); });
    _notional->setObjectName(QStringLiteral("positionNotional"));
    results->addWidget(_notional);
    results->addWidget(new Hairline);
    TextView *caption = nullptr;
    results->addWidget(
        resultRow(caption, _riskValue, QStringLiteral("You risk"), QStringLiteral("riskAmount")));
    setColour(_riskValue, AppColors::loss());
    results->addWidget(
        resultRow(caption, _stopDistance, QStringLiteral("Stop distance"), QStringLiteral("stopDistance")));
    _marginRow = resultRow(_marginLabel, _marginValue, {}, QStringLiteral("requiredMargin"));
    results->addWidget(_marginRow);
    _rrRow = resultRow(caption, _rrValue, QStringLiteral("Reward : Risk"), QStringLiteral("rewardRisk"));
    results->addWidget(_rrRow);
    _profitRow = resultRow(caption, _profitValue, QStringLiteral("Potential profit"),
                           QStringLiteral("potentialProfit"));
    setColour(_profitValue, AppColors::gain());
    results->addWidget(_profitRow);
    _overHint = hintLine(_overHintText, QStringLiteral("marginHint"));
    results->addWidget(_overHint);
    column->addWidget(_results);
    return panel;
}

RiskFigures RiskCalculatorDialog::compute(double account, double risk, double entry, double stop,
                                          double target, double leverage, bool isLong)
{
    RiskFigures f;
    f.distance = std::abs(entry - stop);
    f.stopPct = entry > 0 ? f.distance / entry * 100 : 0;
    f.riskAmount = account * risk / 100;
    f.units = f.distance > 0 ? f.riskAmount / f.distance : 0;
    f.notional = f.units * entry;
    if (leverage > 0)
        f.margin = f.notional / leverage;
    // From the distance to the target, whichever side of the entry it lies on.
    if (target > 0 && f.distance > 0)
        f.rr = std::abs(target - entry) / f.distance;
    if (target > 0)
        f.profit = std::abs(target - entry) * f.units;
    f.stopWarn = entry > 0 && stop > 0 && (isLong ? stop >= entry : stop <= entry);
    f.targetWarn = entry > 0 && target > 0 && (isLong ? target <= entry : target >= entry);
    f.valid = account > 0 && risk > 0 && entry > 0 && stop > 0 && f.distance > 0;
    f.over = f.margin && *f.margin > account;
    return f;
}

double RiskCalculatorDialog::num(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().remove(QLatin1Char(',')).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

void RiskCalculatorDialog::_recompute()
{
    const double account = num(_account->text());
    const double leverage = num(_leverage->text());
    const RiskFigures f = compute(account, num(_risk->text()), num(_entry->text()), num(_stop->text()),
                                  num(_target->text()), leverage, _isLong);
    _stop->setWarning(f.stopWarn);
    _target->setWarning(f.targetWarn);
    const QString side = _isLong ? QStringLiteral("long") : QStringLiteral("short");
    const QString stopHint = QStringLiteral("Stop should be ") +
                             (_isLong ? QStringLiteral("below") : QStringLiteral("above")) +
                             QStringLiteral(" entry for a ") + side + QLatin1Char('.');
    if (f.stopWarn && (_stopHint->isHidden() || _stopHintText->text() != stopHint))
        AccessibleAlerts::announce(_stopHintText, stopHint);
    _stopHintText->setText(stopHint);
    _stopHint->setVisible(f.stopWarn);

    _invalid->setVisible(!f.valid);
    _results->setVisible(f.valid);
    if (f.valid) {
        const QString unit = QLatin1Char(' ') + _quoteAsset;
        const QString lever = fixed(leverage, 0) + QLatin1Char('x');
        _size->setText(unitsText(f.units));
        _notional->setText(groupedAmountText(f.notional) + unit + QStringLiteral(" notional"));
        _riskValue->setText(groupedAmountText(f.riskAmount) + unit);
        _stopDistance->setText(fixed(f.stopPct, 2) + QLatin1Char('%'));
        _marginRow->setVisible(f.margin.has_value());
        if (f.margin) {
            _marginLabel->setText(QStringLiteral("Required margin @ ") + lever);
            _marginValue->setText(groupedAmountText(*f.margin) + unit);
            setColour(_marginValue, f.over ? std::optional<QColor>(AppColors::loss()) : std::nullopt);
        }
        _rrRow->setVisible(f.rr.has_value());
        if (f.rr) {
            _rrValue->setText(fixed(*f.rr, 2) + QStringLiteral(" : 1"));
            setColour(_rrValue, *f.rr >= 1 ? AppColors::gain() : AppColors::loss());
        }
        _profitRow->setVisible(f.profit.has_value());
        if (f.profit)
            _profitValue->setText(QLatin1Char('+') + groupedAmountText(*f.profit) + unit);
        const QString overHint = QStringLiteral("Required margin exceeds your account at ") + lever +
                                 QStringLiteral(" — raise leverage or cut risk.");
        if (f.over && (_overHint->isHidden() || _overHintText->text() != overHint))
            AccessibleAlerts::announce(_overHintText, overHint);
        _overHintText->setText(overHint);
        _overHint->setVisible(f.over);
    }
    refit();
}

QCoro::Task<> showRiskCalculator(QWidget *context, std::optional<double> account, std::optional<double> entry,
                                 QString quoteAsset)
{
    auto *dialog = new RiskCalculatorDialog(account, entry, quoteAsset);
    co_await openDialog(context, dialog);
}

} // namespace talvix
