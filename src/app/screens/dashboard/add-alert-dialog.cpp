#include "add-alert-dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/markets/market.service.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/dialog-helpers.h"
#include "widgets/form-focus.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
TextView *fieldLabel(const QString &text)
{
    QFont font = TextView::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return new TextView(text.toUpper(), font, [](const AppColors &c) { return c.text(0.5); });
}

InputField *field(QVBoxLayout *column, const QString &label, const QString &hint, const QString &name)
{
    column->addWidget(fieldLabel(label));
    column->addSpacing(6);
    auto *input = new InputField(label, {}, hint);
    input->setDialogLook();
    input->edit()->setObjectName(name);
    column->addWidget(input);
    column->addSpacing(14);
    return input;
}
} // namespace

AddAlertDialog::AddAlertDialog(SubmitGate::Reload reloadAlerts, QWidget *parent)
    : DialogPanel(380, 1.0, parent), _gate(new SubmitGate(std::move(reloadAlerts), this))
{
    setObjectName(QStringLiteral("addAlertDialog"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogHeading(QStringLiteral("New Price Alert")));
    column->addSpacing(4);
    column->addWidget(new TextView(
        QStringLiteral("We'll notify you the moment it crosses your target."), TextView::font(13),
        [](const AppColors &c) { return c.text(0.5); }, 2));
    column->addSpacing(18);

    _symbol =
        field(column, QStringLiteral("Asset symbol"), QStringLiteral("BTC"), QStringLiteral("alertSymbol"));
    _symbol->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    focusWhenShown(_symbol->edit());
    _target = field(column, QStringLiteral("Target price (USD)"), QStringLiteral("70000"),
                    QStringLiteral("alertTarget"));
    _target->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _note = field(column, QStringLiteral("Note (optional)"), QStringLiteral("Take profit"),
                  QStringLiteral("alertNote"));
    for (InputField *input : {_symbol, _target, _note})
        connect(input, &InputField::submitted, this, [this] { detach(_save()); });

    _errorText = new TextView(
        {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 4);
    _errorText->setObjectName(QStringLiteral("alertError"));
    setAccessibleRole(_errorText, QAccessible::AlertMessage);
    column->addWidget(_errorText);

    _create = new PrimaryButton(QStringLiteral("Create alert"));
    _create->setObjectName(QStringLiteral("alertCreate"));
    _create->setCompact(46);
    connect(_create, &QAbstractButton::clicked, this, [this] { detach(_save()); });
    column->addLayout(cancelAndConfirm(this, _create, QStringLiteral("alertCancel")));
    _cancel = body->findChild<QWidget *>(QStringLiteral("alertCancel"));
    setBody(body);
    connect(_gate, &SubmitGate::busyChanged, this, &AddAlertDialog::_refresh);
    _refresh();
}

std::optional<double> AddAlertDialog::_readPrice(const QString &text)
{
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)")));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toDouble();
}

QCoro::Task<> AddAlertDialog::_save()
{
    if (!_gate->admits())
        co_return;
    const QString symbol = _symbol->text().trimmed().toUpper();
    const std::optional<double> price = _readPrice(_target->text());
    if (symbol.isEmpty()) {
        _error = QStringLiteral("Enter an asset symbol (e.g. BTC).");
        _refresh();
        co_return;
    }
    if (!price || !std::isfinite(*price) || *price <= 0) {
        _error = QStringLiteral("Enter a valid target price.");
        _refresh();
        co_return;
    }
    QPointer self(this);
    _gate->begin();
    _error.reset();
    _refresh();
    const QString note = _note->text();
    MarketService markets;
    const ApiResult<PriceAlert> created = co_await markets.createAlert(note, symbol, *price);
    if (!self)
        co_return;
    if (created) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), true);
        co_return;
    }
    // Without a reply that can be read, the alert may have been made.
    const bool unknown =
        created.failedWith(ApiFailureKind::noReply) || created.failedWith(ApiFailureKind::wrongShape);
    const SubmitGate::Outcome outcome = unknown ? SubmitGate::Outcome::unknown : SubmitGate::Outcome::refused;
    _error = created.error();
    _refresh();
    _gate->finish(outcome);
}

void AddAlertDialog::_refresh()
{
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    _errorText->setContentsMargins(0, 0, 0, _error ? 14 : 0);
    if (_error && isVisible())
        AccessibleAlerts::announce(_errorText, *_error);
    _create->setBusy(_gate->isBusy());
    if (_cancel)
        _cancel->setEnabled(!_gate->isBusy());
    refit();
}

QCoro::Task<bool> showAddAlertDialog(QWidget *from, SubmitGate::Reload reloadAlerts)
{
    return askDialog(from, new AddAlertDialog(std::move(reloadAlerts)));
}

} // namespace talvix
