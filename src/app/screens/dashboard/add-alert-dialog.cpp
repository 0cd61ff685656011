/*
 * Builds the form for a price alert, checks what was typed and sends it. Enter in a field and the
 * create button both run _save, which submits through the form object of the base dialog. Along
 * with the request goes a Reconcile from alertReconcile, which describes how to find the alert in
 * the user's list. A send of this dialog and one resumed from an earlier opening end alike: the
 * dialog closes with true.
 */
#include "add-alert-dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/markets/market.service.h"
#include "widgets/app-colors.h"
#include "widgets/dialog-helpers.h"
#include "widgets/form-focus.h"
#include "widgets/input-field.h"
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
    TextView *caption = fieldLabel(label);
    column->addWidget(caption);
    column->addSpacing(6);
    auto *input = new InputField(label, {}, hint);
    // The field's label: not read among the texts the dialog is read with as it opens.
    caption->setBuddy(input);
    input->setDialogLook();
    input->edit()->setObjectName(name);
    column->addWidget(input);
    column->addSpacing(14);
    return input;
}

// An alert a send made: new among the user's alerts, for `symbol` at `target` with `note`.
Reconcile<PriceAlert> alertReconcile(QString symbol, double target, QString note)
{
    Reconcile<PriceAlert> reconcile;
    reconcile.what = QStringLiteral("alert");
    // The values are captured by copy, because the search may run after the call that made them
    // has returned.
    reconcile.look = [=] {
        // Symbol, price and note must all agree. Prices are compared at 8 places, so a tiny
        // difference from the way to the service and back does not hide the alert, and an alert
        // without a note counts as one with an empty note.
        const auto match = [=](const PriceAlert &alert) -> std::optional<PriceAlert> {
            if (alert.symbol != symbol || !sameAtPlaces(alert.targetPrice, target, 8) ||
                !keptAsSent(alert.note.value_or(QString()), note))
                return std::nullopt;
            return alert;
        };
        // The same symbol, price and note may be set twice, so the id is what tells two such
        // alerts apart.
        const auto key = [](const PriceAlert &alert) { return alert.id; };
        return lookIn<PriceAlert>(MarketService().listAlerts(), key, match);
    };
    reconcile.sent = QJsonObject{{QStringLiteral("symbol"), symbol},
                                 {QStringLiteral("target"), target},
                                 {QStringLiteral("note"), note}};
    return reconcile;
}
} // namespace

AddAlertDialog::AddAlertDialog(QWidget *parent) : FormDialog(380, 1.0, parent)
{
    // An alert whose outcome is not known belongs to the user, not to this dialog: opened again, the
    // dialog looks for it first.
    form().setSubmit(Submit::of(QStringLiteral("alerts")));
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
    // A hint for on-screen keyboards, which does not stop small letters; _save turns the text into
    // capitals itself.
    _symbol->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    focusWhenShown(_symbol->edit());
    _target = field(column, QStringLiteral("Target price (USD)"), QStringLiteral("70000"),
                    QStringLiteral("alertTarget"));
    // Also just a hint: other characters can still be typed or pasted, and _readPrice turns them
    // down.
    _target->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _note = field(column, QStringLiteral("Note (optional)"), QStringLiteral("Take profit"),
                  QStringLiteral("alertNote"));
    for (InputField *input : {_symbol, _target, _note})
        connect(input, &InputField::submitted, this, [this] { detach(_save()); });

    TextView *errorLine = FormSubmit::errorLine(QStringLiteral("alertError"));
    form().setErrorView(errorLine);
    column->addWidget(errorLine);

    auto *create = new PrimaryButton(QStringLiteral("Create alert"));
    create->setObjectName(QStringLiteral("alertCreate"));
    create->setCompact(46);
    connect(create, &QAbstractButton::clicked, this, [this] { detach(_save()); });
    column->addLayout(cancelAndConfirm(this, create, QStringLiteral("alertCancel")));
    form().setButton(create);
    // The cancel button is looked up by name inside the body, so cancelAndConfirm must have added
    // it under that same name before this line.
    form().disableWhileSending({body->findChild<QWidget *>(QStringLiteral("alertCancel"))});
    setBody(body);
    // Comes last, when the error line, the button and the body are in place, since an earlier send
    // may be settled here and close the dialog.
    form().resume<PriceAlert>([this](const PriceAlert &) { closeWith(true); });
}

std::optional<double> AddAlertDialog::_readPrice(const QString &text)
{
    // The whole text has to match: "70000", ".5", "5." and "7e4" pass, while "70,000" and "$70000"
    // do not. The expression is static, so it is built once for all calls.
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)")));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    // Reads a point as the decimal mark whatever the system's locale. The result can still be
    // negative, zero or, for "1e999", infinite; _save sorts those out.
    return trimmed.toDouble();
}

QCoro::Task<> AddAlertDialog::_save()
{
    // An attempt that tests false ends the call before a field is read or an error is shown.
    const SubmitAttempt go = co_await form().takes();
    if (!go)
        co_return;
    // The fields are read after the wait, so what counts is the text they hold then.
    const QString symbol = _symbol->text().trimmed().toUpper();
    const std::optional<double> price = _readPrice(_target->text());
    if (symbol.isEmpty()) {
        form().showError(QStringLiteral("Enter an asset symbol (e.g. BTC)."));
        co_return;
    }
    // Covers text that is no number, an overflow to infinity, zero and a negative price such as
    // "-5".
    if (!price || !std::isfinite(*price) || *price <= 0) {
        form().showError(QStringLiteral("Enter a valid target price."));
        co_return;
    }
    const QString note = _note->text();
    const double target = *price;
    // Symbol and target have to be the same values that go into the request below, or an alert
    // that was made would not be recognised.
    const Reconcile<PriceAlert> reconcile = alertReconcile(symbol, target, note.trimmed());
    const auto created = [this](const PriceAlert &) { closeWith(true); };
    QCoro::Task<> creating =
        form().submit(MarketService().createAlert(note, symbol, target), reconcile, created);
    co_await std::move(creating);
}

QCoro::Task<bool> showAddAlertDialog(QWidget *from)
{
    return askDialog(from, new AddAlertDialog);
}

} // namespace talvix
