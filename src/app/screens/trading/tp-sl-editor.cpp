/*
 * Edits the take-profit and stop-loss of one open position in a form dialog. The constructor
 * prefills two price fields from the position; save() reads them back, has validate() check them
 * against the side and the reference price, and sends them through the form, which also guards
 * against a second send. Success closes the dialog with true, the answer that showTpSlEditor()
 * waits for. The position is a copy made at construction, so the price shown and the price checked
 * against are the same throughout.
 */
#include "tp-sl-editor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/trading/tp-sl-gauge.h"
#include "services/exchange/exchange.service.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/decimal-filter.h"
#include "widgets/dialog-helpers.h"
#include "widgets/form-focus.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/pill.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
// An empty field, or one that is no number ("1.2.3"), gives none.
std::optional<double> readPrice(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A negative price counts as not given, just like 0, so neither reaches the side checks in
// validate().
bool given(const std::optional<double> &price)
{
    return price && *price > 0;
}
} // namespace

TpSlEditor::TpSlEditor(QString connectionId, ExchangePosition position, QWidget *parent)
    : FormDialog(380, 0.92, parent), _connectionId(std::move(connectionId)), _position(std::move(position))
{
    setObjectName(QStringLiteral("tpSlEditor"));
    const bool isLong = _position.isLong();
    auto *target = new IconView(QStringLiteral("my_location"), 20);
    target->setColor(AppColors::accent());
    // Cuts the quote asset out of the title: "BTCUSDT" shows as "BTC".
    QString base = _position.symbol;
    base.remove(QStringLiteral("USDT"));
    QWidget *header = dialogHeader(target, QStringLiteral("TP / SL · ") + base, nullptr, 17, QFont::Bold);
    header->layout()->addWidget(new Pill(isLong ? QStringLiteral("LONG") : QStringLiteral("SHORT"),
                                         isLong ? AppColors::gain() : AppColors::loss(), 11,
                                         QStringLiteral("tpSlSide")));
    setHeader(header);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *prices = new TextView(
        QStringLiteral("Current price ") + orderPriceText(ref(_position)) + QStringLiteral(" · entry ") +
            orderPriceText(_position.entryPrice),
        TextView::font(13), [](const AppColors &c) { return c.text(0.5); }, 2);
    prices->setObjectName(QStringLiteral("tpSlPrices"));
    column->addWidget(prices);
    column->addSpacing(4);
    // _priceField() returns the input itself, while what belongs in the column is the block around
    // it with the caption. The block's layout has made it the input's parent, hence
    // parentWidget().
    _tp = _priceField(QStringLiteral("Take profit"), AppColors::gain(), QStringLiteral("takeProfitField"),
                      _position.tp);
    column->addWidget(_tp->parentWidget());
    focusWhenShown(_tp->edit());
    _sl = _priceField(QStringLiteral("Stop loss"), AppColors::loss(), QStringLiteral("stopLossField"),
                      _position.sl);
    column->addWidget(_sl->parentWidget());
    TextView *errorLine = FormSubmit::errorLine(QStringLiteral("tpSlError"));
    form().setErrorView(errorLine);
    column->addWidget(errorLine);
    column->addSpacing(4);

    auto *saveButton = new PrimaryButton(QStringLiteral("Save"));
    saveButton->setObjectName(QStringLiteral("tpSlSave"));
    saveButton->setCompact(46);
    form().setButton(saveButton);
    connect(saveButton, &QAbstractButton::clicked, this, [this] { detach(save()); });
    QHBoxLayout *buttons = cancelAndConfirm(this, saveButton, QStringLiteral("tpSlCancel"));
    // Relies on cancelAndConfirm() putting Cancel first in the row; with another order this would
    // disable the wrong button.
    auto *cancel = buttons->itemAt(0)->widget();
    // The error is hidden as a send starts and shown as it fails: Cancel waits for the send meanwhile.
    connect(&form(), &FormSubmit::errorChanged, cancel,
            [this, cancel] { cancel->setEnabled(!form().isSending()); });
    column->addLayout(buttons);
    setBody(body);
}

// Builds a block with a caption above a decimal input and returns the input. The block is
// reachable as its parent, and the caller has to add that block to a layout. The colour marks both
// the caption and the focused field, whatever the theme.
InputField *TpSlEditor::_priceField(const QString &label, const QColor &colour, const QString &name,
                                    double value)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    TextView *caption = fieldCaption(label.toUpper());
    caption->setColourRole([colour](const AppColors &) { return colour; });
    column->addWidget(caption);
    auto *field = new InputField(label, {}, QStringLiteral("Price (leave empty to skip)"));
    field->setDialogLook();
    field->setFocusColour(colour);
    field->addLeading(new TextView(QStringLiteral("$ "), TextView::font(13, QFont::DemiBold),
                                   [](const AppColors &c) { return c.text(0.5); }));
    field->edit()->setObjectName(name);
    acceptDecimalsOnly(field->edit());
    // A target of 0 leaves the field empty, so the placeholder shows and the value reads back as
    // not given.
    if (value > 0)
        field->edit()->setText(orderPriceText(value));
    column->addWidget(field);
    return field;
}

double TpSlEditor::ref(const ExchangePosition &position)
{
    // The entry price stands in when the position has no mark price above 0, so the checks and the
    // price line still have something to compare with.
    return position.markPrice > 0 ? position.markPrice : position.entryPrice;
}

// For a long the take-profit belongs above `ref` and the stop-loss below it; for a short it is the
// reverse. A target equal to `ref` is refused too. With a long at 100, a take-profit of 100 fails
// and 101 passes, while a stop-loss of 100 fails and 99 passes.
std::optional<QString> TpSlEditor::validate(std::optional<double> tp, std::optional<double> sl, bool isLong,
                                            double ref)
{
    if (given(tp)) {
        if (isLong && *tp <= ref)
            return QStringLiteral("Take-profit must be above the price for a long.");
        if (!isLong && *tp >= ref)
            return QStringLiteral("Take-profit must be below the price for a short.");
    }
    if (given(sl)) {
        if (isLong && *sl >= ref)
            return QStringLiteral("Stop-loss must be below the price for a long.");
        if (!isLong && *sl <= ref)
            return QStringLiteral("Stop-loss must be above the price for a short.");
    }
    // Reached with no side rule broken, which is also the case when both are missing, so this has
    // to be tested separately.
    if (!given(tp) && !given(sl))
        return QStringLiteral("Enter a take-profit or a stop-loss.");
    return std::nullopt;
}

QCoro::Task<> TpSlEditor::save()
{
    // A second call while a send is running ends here, before it can replace the error line or
    // send again.
    if (form().isSending())
        co_return;
    const std::optional<double> tp = readPrice(_tp->text());
    const std::optional<double> sl = readPrice(_sl->text());
    const std::optional<QString> invalid = validate(tp, sl, _position.isLong(), ref(_position));
    if (invalid) {
        form().showError(invalid);
        co_return;
    }
    // Holds copies of everything the request needs, so the call doesn't read the fields or the
    // dialog again.
    const auto send = [connectionId = _connectionId, symbol = _position.symbol, positionId = _position.id, tp,
                       sl] {
        return ExchangeService().setPositionTpSl(connectionId, symbol, positionId, tp, sl);
    };
    // The toast comes first, as closeWith() ends the dialog and gives the waiting caller its true.
    const auto saved = [this](const Accepted &) {
        AppToast::success(QStringLiteral("TP/SL updated — syncing…"));
        closeWith(true);
    };
    co_await form().send(send, saved);
}

QCoro::Task<bool> showTpSlEditor(QWidget *context, QString connectionId, ExchangePosition position)
{
    auto *dialog = new TpSlEditor(connectionId, position);
    const bool saved = co_await askDialog(context, dialog);
    co_return saved;
}

} // namespace talvix
