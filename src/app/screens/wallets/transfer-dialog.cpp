/*
 * Builds the dialog that sends an amount from one of the user's wallets to another on the same
 * network, on top of SendDialogBase, which supplies the asset chips, the amount field and the
 * sending itself. The constructor picks the possible destinations and lays out the parts, or shows
 * just a note when there are none. Choosing in the picker updates `_destination`, which submit()
 * later reads together with the amount and the selected asset. submit() checks them and hands the
 * transfer to the base's send().
 */
#include "transfer-dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "services/shared-texts.h"
#include "widgets/app-colors.h"
#include "widgets/drop-down-button.h"
#include "widgets/form-focus.h"
#include "widgets/form-submit.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/note-box.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
QString entryOf(const Wallet &wallet)
{
    return wallet.displayName() + QStringLiteral(" · ") + wallet.shortAddress();
}
} // namespace

TransferDialog::TransferDialog(Wallet wallet, const QList<Wallet> &wallets, QWidget *parent)
    : SendDialogBase(QStringLiteral("Transfer"), QStringLiteral("transfer"), wallet,
                     QStringLiteral("From ") + wallet.displayName(), QStringLiteral("Transfer"), parent)
{
    setObjectName(QStringLiteral("transferDialog"));
    for (const Wallet &other : wallets) {
        // The source wallet itself is left out, and network names match whatever their case, so
        // "trc20" and "TRC20" count as one network.
        if (other.id != _wallet.id && other.network.compare(_wallet.network, Qt::CaseInsensitive) == 0)
            _targets << other;
    }
    // With no destination the parts below are not built: `_picker` and `_warning` stay null and
    // `_destination` stays empty.
    if (_targets.isEmpty()) {
        auto *note = new NoteBox(
            QStringLiteral("info_outline"), AppColors::warning(),
            QStringLiteral("You have no other %1 wallet to transfer to. Add or generate one first.")
                .arg(_wallet.network));
        note->setObjectName(QStringLiteral("noTargetNote"));
        addPart(note, 0);
        sendButton()->hide();
        return;
    }
    // The first match is preselected, so the picker starts with a destination.
    _destination = _targets.first();
    addPart(assetPart());

    auto *targetPart = new QWidget;
    auto *column = new QVBoxLayout(targetPart);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(fieldCaption(QStringLiteral("TO WALLET")));
    _picker = new DropDownButton;
    _picker->setObjectName(QStringLiteral("destinationPicker"));
    _picker->setAccessibleDescription(QStringLiteral("To wallet"));
    _picker->setFixedHeight(46);
    connect(_picker, &DropDownButton::chosen, this, [this](const QVariant &value) {
        for (const Wallet &target : std::as_const(_targets)) {
            if (target.id == value.toString())
                _destination = target;
        }
        _showDestination();
    });
    column->addWidget(_picker);
    addPart(targetPart);
    addPart(amountPart());
    form().disableWhileSending({amountField()->edit(), _picker});
    focusWhenShown(amountField()->edit());
    // The send button, made before the parts, would come before them.
    chainTabOrder({_picker, amountField()->edit(), sendButton()});
    _warning = new NoteBox(QStringLiteral("warning_amber"), AppColors::warning());
    _warning->setObjectName(QStringLiteral("transferWarning"));
    addPart(_warning);
    // Gives the new note its first text; later calls replace it when the symbol changes.
    symbolChanged();
    _showDestination();
}

void TransferDialog::_showDestination()
{
    QList<Choice> choices;
    for (const Wallet &target : std::as_const(_targets))
        choices << Choice{entryOf(target), {}, target.id, _destination && _destination->id == target.id};
    // The whole list is built anew so that the chosen mark moves to the current destination.
    _picker->setChoices(choices);
    _picker->setLabel(_destination ? entryOf(*_destination) : QString());
}

void TransferDialog::symbolChanged()
{
    // `_warning` is made late in the constructor, and not at all without a destination, so a
    // symbol change may find it null.
    if (_warning)
        _warning->setText(
            QStringLiteral("Moves %1 on-chain between your wallets. A small native-coin network fee applies.")
                .arg(symbol()));
}

QCoro::Task<> TransferDialog::submit()
{
    const SubmitAttempt go = co_await form().takes();
    if (!go)
        co_return;
    const std::optional<double> amount = amountValue();
    if (!_destination) {
        setError(QStringLiteral("Choose a destination wallet."));
        co_return;
    }
    // Text that is not a number gives no amount and gets the same message as 0 or -5.
    if (!amount || *amount <= 0) {
        setError(QStringLiteral("Enter an amount greater than zero."));
        co_return;
    }
    // With no asset selected the service gets no symbol, while the warning shows symbol(), which
    // then falls back to the native one.
    const std::optional<QString> asset =
        selectedAsset() ? std::optional<QString>(selectedAsset()->symbol) : std::nullopt;
    // The service is told the destination by its id; the address goes to send(), which takes it as
    // the place the amount moves to.
    QCoro::Task<> sending =
        send(_service.transfer(_wallet.id, _destination->id, *amount, asset), _destination->address, *amount);
    co_await std::move(sending);
}

QCoro::Task<SendResult> showTransferDialog(QWidget *screen, Wallet wallet, QList<Wallet> wallets)
{
    return SendDialogBase::open(screen, new TransferDialog(std::move(wallet), wallets));
}

} // namespace talvix
