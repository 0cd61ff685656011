/*
 * Collects the asset, the destination and the amount of a withdrawal, and sends it after a review.
 * Each change of the address field goes through `checkAddress()`, whose result is kept in `_check`
 * and shown by `_showFeedback()`. `submit()` does not rely on that stored result but checks the
 * current text again. The base class supplies the asset and amount parts, the form and the
 * sending, and this class fills in the steps that are special to a withdrawal. A destination is
 * remembered once its send went through, which decides whether a later review presents it as new.
 */
#include "withdraw-dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "screens/wallets/review-send-dialog.h"
#include "services/wallets/known-send-addresses.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/form-focus.h"
#include "widgets/form-submit.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/note-box.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// These names travel in `AddrCheck::label` and are inserted into the wrong-network messages, both
// under the field and on submit.
const QString kTronFamily = QStringLiteral("TRC20 (Tron)");
const QString kEvmFamily = QStringLiteral("EVM (0x)");
} // namespace

// `wallet` is read in several arguments of the base constructor, whose order of evaluation is not
// fixed. It is therefore copied and not moved, as a move could empty it before its name is read.
WithdrawDialog::WithdrawDialog(Wallet wallet, QWidget *parent)
    : SendDialogBase(QStringLiteral("Withdraw"), QStringLiteral("withdrawal"), wallet,
                     QStringLiteral("From ") + wallet.displayName() + QStringLiteral(" · ") +
                         wallet.shortAddress(),
                     QStringLiteral("Withdraw"), parent)
{
    setObjectName(QStringLiteral("withdrawDialog"));
    addPart(assetPart());

    auto *addressPart = new QWidget;
    auto *column = new QVBoxLayout(addressPart);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(fieldCaption(QStringLiteral("DESTINATION ADDRESS")));
    // The placeholder hints at the expected form and follows the same split as `checkAddress()`:
    // EVM networks on one side, all others on the other.
    _address =
        new InputField(QStringLiteral("Destination address"), {},
                       WalletService::isEvm(_wallet.network) ? QStringLiteral("0x…") : QStringLiteral("T…"));
    _address->edit()->setObjectName(QStringLiteral("destinationField"));
    focusWhenShown(_address->edit());
    auto *paste = new IconButton(QStringLiteral("content_paste"), 18, QStringLiteral("Paste"));
    paste->setObjectName(QStringLiteral("pasteButton"));
    connect(paste, &QAbstractButton::clicked, this, [this] {
        const QString text = QGuiApplication::clipboard()->text().trimmed();
        // A blank clipboard leaves the typed address alone. setText() emits textChanged, so a
        // pasted address is checked just like a typed one.
        if (!text.isEmpty())
            _address->edit()->setText(text);
    });
    _address->addTrailing(paste);
    connect(_address->edit(), &QLineEdit::textChanged, this, &WithdrawDialog::_onAddressChanged);
    column->addWidget(_address);

    _feedback = new QWidget;
    auto *feedbackRow = new QHBoxLayout(_feedback);
    feedbackRow->setContentsMargins(2, 0, 0, 0);
    feedbackRow->setSpacing(6);
    _feedbackIcon = new IconView({}, 16);
    feedbackRow->addWidget(_feedbackIcon, 0, Qt::AlignTop);
    _feedbackText = new TextView(
        {}, TextView::font(12), [](const AppColors &c) { return c.text(0.6); }, 3);
    _feedbackText->setObjectName(QStringLiteral("addressFeedback"));
    setAccessibleRole(_feedbackText, QAccessible::StaticText);
    feedbackRow->addWidget(_feedbackText, 1);
    _feedback->setMinimumHeight(18); // a gap while there is nothing to say
    column->addWidget(_feedback);
    addPart(addressPart, 8);
    addPart(amountPart());
    // The address has to stay as it was sent, because `wentThrough()` may read it from the field
    // afterwards.
    form().disableWhileSending({_address->edit(), paste, amountField()->edit()});

    _warning = new NoteBox(QStringLiteral("warning_amber"), AppColors::warning());
    _warning->setObjectName(QStringLiteral("withdrawWarning"));
    addPart(_warning);
    chainTabOrder({_address->edit(), paste, amountField()->edit(), sendButton()});
    // Fills the warning for the first time. A call made before `_warning` existed would have
    // returned without writing anything.
    symbolChanged();
    // `_check` starts as empty and `_onAddressChanged()` skips unchanged results, so the first
    // state has to be shown from here.
    _showFeedback();
}

// Tests the wallet's own address family first, then the other one, so that a well-formed address
// of the wrong family gets a clearer answer than "invalid". A Tron address on an EVM network gives
// wrongNetwork with the label "TRC20 (Tron)". It uses no dialog state, so typing and submitting
// share the same rule.
WithdrawDialog::AddrCheck WithdrawDialog::checkAddress(const QString &address, const QString &network)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {AddrStatus::empty, {}};
    // Every network that is not EVM is handled as Tron.
    if (WalletService::isEvm(network)) {
        if (WalletService::isEvmAddress(text))
            return {AddrStatus::valid, {}};
        if (WalletService::isTronAddress(text))
            return {AddrStatus::wrongNetwork, kTronFamily};
    } else {
        if (WalletService::isTronAddress(text))
            return {AddrStatus::valid, {}};
        if (WalletService::isEvmAddress(text))
            return {AddrStatus::wrongNetwork, kEvmFamily};
    }
    // Fits neither family, which is also the usual result while an address is still being typed.
    return {AddrStatus::invalid, {}};
}

void WithdrawDialog::_onAddressChanged(const QString &text)
{
    const AddrCheck check = checkAddress(text, _wallet.network);
    // Compares status and label together. While the text stays invalid from one keystroke to the
    // next, nothing is redrawn and the dialog is not refitted.
    if (check == _check)
        return;
    _check = check;
    _showFeedback();
}

// Each state that shows a message sets icon, colour, font and text anew, since the state before
// may have left any of them different, such as the bold red of a wrong network.
void WithdrawDialog::_showFeedback()
{
    const QString network = _wallet.network;
    switch (_check.status) {
    case AddrStatus::empty:
        _feedbackIcon->hide();
        _feedbackText->setText({});
        break;
    case AddrStatus::valid:
        _feedbackIcon->setName(QStringLiteral("check_circle"));
        _feedbackIcon->setColor(AppColors::gain());
        _feedbackText->setColourRole([](const AppColors &c) { return c.text(0.6); });
        _feedbackText->setFont(TextView::font(12));
        _feedbackText->setText(QStringLiteral("Valid %1 address.").arg(network));
        break;
    case AddrStatus::wrongNetwork:
        _feedbackIcon->setName(QStringLiteral("dangerous"));
        _feedbackIcon->setColor(AppColors::loss());
        _feedbackText->setColourRole([](const AppColors &) { return AppColors::loss(); });
        _feedbackText->setFont(TextView::font(12, QFont::DemiBold));
        _feedbackText->setText(QStringLiteral("Looks like a %1 address — wrong network. Funds would be lost.")
                                   .arg(_check.label));
        break;
    case AddrStatus::invalid:
        _feedbackIcon->setName(QStringLiteral("info_outline"));
        _feedbackIcon->setColor(AppColors::warning());
        _feedbackText->setColourRole([](const AppColors &) { return AppColors::warning(); });
        _feedbackText->setFont(TextView::font(12));
        _feedbackText->setText(QStringLiteral("Not a valid %1 address yet.").arg(network));
        break;
    }
    // Brings the icon back after the empty state has hidden it.
    _feedbackIcon->setVisible(_check.status != AddrStatus::empty);
    // Comes last, because a longer message can need more height than the one before.
    refit();
}

// Can be reached while the constructor is still building the parts, before `_warning` exists,
// hence the null test.
void WithdrawDialog::symbolChanged()
{
    if (!_warning)
        return;
    QString text =
        QStringLiteral("Sends %1 on-chain. This is irreversible — double-check the address.").arg(symbol());
    // Network fees are paid in the chain's native coin, so a token withdrawal needs some of that
    // coin as well. With no asset selected the sentence is left out.
    if (selectedAsset() && !selectedAsset()->isNative)
        text += QStringLiteral(" A small native-coin balance is needed for the network fee.");
    _warning->setText(text);
}

// Works in a fixed order: take the form, read the fields, validate, review, send. Each failed
// check sets its own error and returns before anything is sent.
QCoro::Task<> WithdrawDialog::submit()
{
    const SubmitAttempt go = co_await form().takes();
    if (!go)
        co_return;
    // The address, the amount and the network are read before the review opens, so the values the
    // user confirms are the ones sent.
    const QString address = _address->text().trimmed();
    // `this->` is needed because the local variable hides the method of the same name.
    const QString amountText = this->amountText();
    const std::optional<double> amount = amountValue();
    const QString network = _wallet.network;
    // Without this case an empty field would end in the "not a valid address" message further
    // down.
    if (address.isEmpty()) {
        setError(QStringLiteral("Enter the destination address."));
        co_return;
    }
    const AddrCheck check = checkAddress(address, network);
    if (check.status == AddrStatus::wrongNetwork) {
        setError(
            QStringLiteral(
                "That looks like a %1 address, but this wallet sends on %2. Sending would lose the funds.")
                .arg(check.label, network));
        co_return;
    }
    // Empty and wrongNetwork are already dealt with, so only invalid is left to stop here.
    if (check.status != AddrStatus::valid) {
        setError(QStringLiteral("That is not a valid %1 address.").arg(network));
        co_return;
    }
    // An amount without a value is caught first, so the dereference is reached only when there is
    // a number.
    if (!amount || *amount <= 0) {
        setError(QStringLiteral("Enter an amount greater than zero."));
        co_return;
    }
    // Has to be asked before sending, since `wentThrough()` adds the address to the known ones.
    const bool isNew = !KnownSendAddresses::isKnown(address);
    QPointer self(this);
    ReviewSend review{address, amountText, isNew, network, symbol()};
    const bool confirmed = co_await showReviewSendDialog(this, review, go);
    // The dialog may be gone by the time the review closes, and the lines below use its members.
    if (!self || !confirmed)
        co_return;

    // Without a selection the service gets no asset at all, not an empty symbol.
    const std::optional<QString> asset =
        selectedAsset() ? std::optional<QString>(selectedAsset()->symbol) : std::nullopt;
    QCoro::Task<> sending = send(_service.withdraw(_wallet.id, address, *amount, asset), address, *amount);
    co_await std::move(sending);
}

// toString() returns the trimmed field text when the reply has no "to" or when it is not a string.
void WithdrawDialog::wentThrough(const QJsonObject &reply)
{
    // Found after its reply was lost, the send names where it went; the field, kept while it was on its
    // way, says so otherwise. One that completes after the dialog closed is not remembered.
    KnownSendAddresses::remember(reply.value(QStringLiteral("to")).toString(_address->text().trimmed()));
    SendDialogBase::wentThrough(reply);
}

// The wallet is moved into the dialog, as it is not needed here again.
QCoro::Task<SendResult> showWithdrawDialog(QWidget *screen, Wallet wallet)
{
    return SendDialogBase::open(screen, new WithdrawDialog(std::move(wallet)));
}

} // namespace talvix
