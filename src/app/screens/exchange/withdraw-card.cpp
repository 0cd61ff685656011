/*
 * Lets the user withdraw an asset from an exchange account through a form, a confirmation dialog
 * and a submit that can outlive the card. Choosing an asset and network leads to
 * _refreshContent(), which fills the form through _updateForm() and replays its entrance when the
 * pair is new. New holdings and changes in the submit's state refresh the same form in place,
 * leaving typed text alone. The button starts confirmAndSubmit(), a coroutine that reads the
 * inputs, runs check(), asks the dialog and sends. An accepted withdrawal, whether just sent or
 * resumed by a new card, ends in _withdrawn().
 */
#include "withdraw-card.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "services/exchange/exchange-withdrawal.h"
#include "state/submit.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/dialog-helpers.h"
#include "widgets/dialog-panel.h"
#include "widgets/fade-slide-in.h"
#include "widgets/flow-layout.h"
#include "widgets/form-submit.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/placeholder.h"
#include "widgets/primary-button.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

using namespace std::chrono_literals;

namespace {
// What the asset's balance lets out, always at 4 places: "MAX 0.5000".
QString availableText(double value)
{
    // For display alone, as rounding can go above the balance: 0.12346 reads 0.1235. The MAX link
    // therefore fills the field from available(), not from this text.
    return QString::number(value, 'f', 4);
}

// What is about to be sent, with "Cancel" and "Withdraw"; answers true for "Withdraw".
class ConfirmWithdrawDialog : public DialogPanel
{
public:
    // Shows the values it is handed and keeps none of them; the caller holds on to the same values
    // and sends those.
    ConfirmWithdrawDialog(const QString &asset, const DepositNetwork &network, double amount,
                          const QString &address)
        : DialogPanel(400, 0.92)
    {
        setObjectName(QStringLiteral("confirmWithdrawDialog"));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(dialogHeading(QStringLiteral("Confirm withdrawal")));
        column->addSpacing(8);
        const QString unit = QLatin1Char(' ') + asset;
        column->addWidget(reviewRow(QStringLiteral("Asset"), asset + QStringLiteral(" · ") + network.network,
                                    QStringLiteral("confirmAsset")));
        column->addWidget(reviewRow(QStringLiteral("Amount"), plainNumberText(amount) + unit,
                                    QStringLiteral("confirmAmount")));
        // Without a fee both rows are left out, since the amount received would just repeat the
        // amount.
        if (network.fee > 0) {
            column->addWidget(reviewRow(QStringLiteral("Network fee"), plainNumberText(network.fee) + unit,
                                        QStringLiteral("confirmFee")));
            // The fee is reckoned as taken out of the amount: 0.5 with a fee of 0.0005 leaves
            // 0.4995, and a fee above the amount shows 0 instead of a negative number. Subtracting
            // doubles can leave binary noise (0.3 - 0.1 gives 0.19999999999999998), so the text is
            // made by a helper that also gets both operands.
            const QString received = network.fee > amount
                                         ? QStringLiteral("0")
                                         : derivedAmountText(amount - network.fee, {amount, network.fee});
            column->addWidget(
                reviewRow(QStringLiteral("You receive"), received + unit, QStringLiteral("confirmReceive")));
        }
        auto *to = new TextView(
            QStringLiteral("To: ") + address, TextView::monoFont(12),
            [](const AppColors &c) { return c.text(0.5); }, 4);
        to->setObjectName(QStringLiteral("confirmAddress"));
        column->addWidget(to);
        column->addSpacing(10);
        auto *confirm = new PrimaryButton(QStringLiteral("Withdraw"));
        confirm->setObjectName(QStringLiteral("confirmWithdraw"));
        confirm->setFill(AppColors::loss());
        // The navigator is looked up at the click, because the dialog is not yet on a route while
        // it is being constructed.
        connect(confirm, &QAbstractButton::clicked, this, [this] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->popRoute(Navigator::routeOf(this), true);
        });
        column->addLayout(cancelAndConfirm(this, confirm, QStringLiteral("cancelWithdraw")));
        setBody(body);
    }
};
} // namespace

WithdrawCard::WithdrawCard(QString connectionId, QList<ExchangeHolding> holdings,
                           std::function<void()> onDone, QWidget *parent)
    : AssetNetworkCard(std::move(connectionId),
                       {.title = QStringLiteral("Withdraw"),
                        .subtitle = QStringLiteral("Send crypto out of this exchange account"),
                        .icon = QStringLiteral("north_east"),
                        .tone = AppColors::loss(),
                        .networksError = QStringLiteral("Could not fetch the networks.")},
                       parent),
      _holdings(std::move(holdings)), _onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("withdrawCard"));
    // Must come before _start(): _refreshContent() uses _form, and _updateForm() the widgets and
    // _send made here, without a null check.
    _form = _buildForm();
    _form->hide();
    _start();
    // A withdrawal whose outcome a card gone before could not tell is settled first.
    _send->resume<Accepted>([this](const Accepted &) { _withdrawn(); });
}

// Builds the widgets once. Texts that depend on the asset or network (the disabled note, the
// address placeholder, MAX, the chips) stay blank here until _updateForm() sets them.
QWidget *WithdrawCard::_buildForm()
{
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    _disabledNote = new TextView(
        {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 3);
    _disabledNote->setObjectName(QStringLiteral("withdrawDisabled"));
    column->addWidget(_disabledNote);

    column->addWidget(fieldCaption(QStringLiteral("DESTINATION ADDRESS")));
    _address = new InputField(QStringLiteral("Destination address"), {}, {});
    _address->setDialogLook();
    _address->edit()->setObjectName(QStringLiteral("withdrawAddress"));
    _address->edit()->setFont(TextView::monoFont(13));
    column->addWidget(_address);
    column->addSpacing(4);

    auto *amounts = new QHBoxLayout;
    amounts->setSpacing(12);
    auto *amountColumn = new QVBoxLayout;
    amountColumn->setSpacing(10);
    auto *amountCaption = new QHBoxLayout;
    amountCaption->addWidget(fieldCaption(QStringLiteral("AMOUNT")));
    amountCaption->addStretch(1);
    _max = new TextLink({}, 11);
    _max->setObjectName(QStringLiteral("withdrawMax"));
    // Reads available() at the click, so it follows the latest setHoldings() and the asset chosen
    // by then.
    connect(_max, &QAbstractButton::clicked, this,
            [this] { _amount->edit()->setText(plainNumberText(available())); });
    amountCaption->addWidget(_max);
    amountColumn->addLayout(amountCaption);
    _amount = new InputField(QStringLiteral("Amount"), {}, QStringLiteral("0.00"));
    _amount->setDialogLook();
    _amount->edit()->setObjectName(QStringLiteral("withdrawAmount"));
    // A hint to on-screen keyboards, not a validator: other text can still get in, and amountOf()
    // and check() deal with it.
    _amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountColumn->addWidget(_amount);
    amounts->addLayout(amountColumn, 3);
    auto *memoColumn = new QVBoxLayout;
    memoColumn->setSpacing(10);
    memoColumn->addWidget(fieldCaption(QStringLiteral("MEMO (OPTIONAL)")));
    _memo = new InputField(QStringLiteral("Memo (optional)"), {}, QStringLiteral("—"));
    _memo->setDialogLook();
    _memo->edit()->setObjectName(QStringLiteral("withdrawMemo"));
    memoColumn->addWidget(_memo);
    amounts->addLayout(memoColumn, 2);
    column->addLayout(amounts);

    _facts = new QWidget;
    _chips = new FlowLayout(8, 8, _facts);
    column->addWidget(_facts);
    column->addSpacing(4);

    _submit = new PrimaryButton(QStringLiteral("Withdraw"), QStringLiteral("north_east"));
    _submit->setObjectName(QStringLiteral("withdrawSubmit"));
    _submit->setIconLeading(true);
    _submit->setFill(AppColors::loss());
    _submit->setBusyText(QStringLiteral("Submitting…"));
    _submit->setFixedHeight(46);
    // A slot cannot await the coroutine, so its task is handed to detach().
    connect(_submit, &QAbstractButton::clicked, this, [this] { detach(confirmAndSubmit()); });
    column->addWidget(_submit);
    // A failure goes to the card's error line, which the card's loads share. The connection's withdrawals
    // outlive the card, so that the card made again finds one whose outcome is not known.
    _send = new FormSubmit(this);
    // For a connection with the id "7" the key is "connection/7/withdraw": cards of one connection
    // share a submit, and those of different connections do not.
    _send->setSubmit(
        Submit::of(QStringLiteral("connection/") + connectionId() + QStringLiteral("/withdraw")));
    _send->setButton(_submit);
    _send->setErrorView([this](const std::optional<QString> &text) { _setErrorLine(text); });
    // Keeps the button's busy and enabled state in step with the submit, as _updateForm() derives
    // both from isSubmitting().
    connect(_send, &FormSubmit::stateChanged, this, &WithdrawCard::_updateShownForm);
    return form;
}

// Refreshes MAX and the Available chip at once if the form has an asset and network; otherwise the
// holdings are just stored for later.
void WithdrawCard::setHoldings(QList<ExchangeHolding> holdings)
{
    _holdings = std::move(holdings);
    _updateShownForm();
}

bool WithdrawCard::isSubmitting() const
{
    return _send->isSending();
}

double WithdrawCard::available() const
{
    if (!chosenAsset())
        return 0;
    const QString asset = chosenAsset()->asset.toUpper();
    // The first match wins: if an asset is listed twice, the free amounts are not added up.
    for (const ExchangeHolding &holding : _holdings) {
        if (holding.asset.toUpper() == asset)
            return holding.free;
    }
    // An asset that is not held looks the same to callers as one with nothing free: MAX is hidden
    // and check() does not judge the balance.
    return 0;
}

QString WithdrawCard::_pickerNote(const DepositNetwork &network) const
{
    return network.fee > 0 ? QStringLiteral("fee ") + plainNumberText(network.fee) : QString();
}

void WithdrawCard::_refreshContent()
{
    const std::optional<DepositNetwork> network = selectedNetwork();
    if (!network || !chosenAsset()) {
        // Forgetting the key matters: if the same pair were chosen again with the key kept, the
        // early return below would leave the form hidden.
        _formKey.clear();
        _form->hide();
        return;
    }
    // Done before the keys are compared, so that a reload of the same pair still brings in a
    // changed fee, minimum or enabled flag without replaying the entrance.
    _updateForm(*network);
    // The null character keeps the two parts apart; without it "AB" with "C" and "A" with "BC"
    // would give the same key.
    const QString key = chosenAsset()->asset + QChar(0) + network->network;
    if (key == _formKey)
        return;
    _formKey = key;
    // A new asset or network enters afresh; the typed texts stay.
    _form->setParent(this);
    // The form has just been moved back to the card because deleting a widget deletes its
    // children, and the form would go with the old entrance. The first time the pointer is null
    // and the delete does nothing.
    delete _entrance;
    _entrance = new FadeSlideIn(_form, 0ms, 380ms, 10);
    contentLayout()->addWidget(_entrance);
    // Needed each time, as setParent() hides a widget even if it was visible before.
    _form->show();
}

// Requires a chosen asset, which is dereferenced unchecked; both callers test for it. May be run
// repeatedly, since it replaces what it set before and leaves the inputs' text alone.
void WithdrawCard::_updateForm(const DepositNetwork &network)
{
    const QString asset = chosenAsset()->asset;
    _disabledNote->setText(QStringLiteral("Withdrawals on ") + network.network +
                           QStringLiteral(" are currently disabled by the exchange."));
    _disabledNote->setVisible(!network.withdrawEnabled);
    setPlaceholder(_address->edit(), asset + QStringLiteral(" address on ") + network.network);
    const double free = available();
    _max->setText(QStringLiteral("MAX ") + availableText(free));
    _max->setAccessibleName(_max->text());
    _max->setVisible(free > 0);
    // The chips are rebuilt on each call, so the old ones have to go first or they would pile up.
    _chips->clear();
    const QString unit = QLatin1Char(' ') + asset;
    if (network.fee > 0)
        _chips->addWidget(factChip(QStringLiteral("local_gas_station"),
                                   QStringLiteral("Fee ") + plainNumberText(network.fee) + unit,
                                   QStringLiteral("feeFact")));
    if (network.minWithdraw > 0)
        _chips->addWidget(factChip(QStringLiteral("arrow_upward"),
                                   QStringLiteral("Min ") + plainNumberText(network.minWithdraw) + unit,
                                   QStringLiteral("minimumFact")));
    if (free > 0)
        _chips->addWidget(factChip(QStringLiteral("account_balance_wallet"),
                                   QStringLiteral("Available ") + availableText(free),
                                   QStringLiteral("availableFact")));
    // With no fee, minimum or free balance there is no chip, and the empty row is hidden.
    _facts->setVisible(_chips->count() > 0);
    // A network with withdrawals disabled blocks just the button; the inputs can still be filled
    // in.
    _submit->setBusy(isSubmitting());
    _submit->setEnabled(!isSubmitting() && network.withdrawEnabled);
}

// Unlike _refreshContent(), this neither shows nor hides the form nor replays its entrance.
void WithdrawCard::_updateShownForm()
{
    if (const std::optional<DepositNetwork> network = selectedNetwork(); network && chosenAsset())
        _updateForm(*network);
}

double WithdrawCard::amountOf(const QString &text)
{
    bool ok = false;
    const double amount = text.trimmed().toDouble(&ok);
    return ok ? amount : 0;
}

std::optional<QString> WithdrawCard::check(const QString &address, double amount,
                                           const DepositNetwork &network, const QString &asset,
                                           double available)
{
    if (address.isEmpty())
        return QStringLiteral("Enter the destination address.");
    if (!std::isfinite(amount) || amount <= 0)
        return QStringLiteral("Enter a valid amount.");
    // A minimum of 0 means there is none. The bound itself is allowed: with a minimum of 0.01,
    // 0.01 passes and 0.009 does not.
    if (network.minWithdraw > 0 && amount < network.minWithdraw)
        return QStringLiteral("Minimum withdrawal is ") + plainNumberText(network.minWithdraw) +
               QLatin1Char(' ') + asset + QLatin1Char('.');
    // Withdrawing exactly the free amount is allowed.
    if (available > 0 && amount > available)
        return QStringLiteral("Amount exceeds your available ") + asset + QStringLiteral(" balance.");
    return std::nullopt;
}

QCoro::Task<> WithdrawCard::confirmAndSubmit()
{
    const SubmitAttempt go = co_await _send->takes();
    if (!go) // the card may be gone: nothing of it is touched before this
        co_return;
    // Read after the wait above, because the selection can change while the coroutine is
    // suspended.
    const std::optional<DepositNetwork> network = selectedNetwork();
    if (!network || !chosenAsset())
        co_return;
    const QString asset = chosenAsset()->asset;
    const QString address = _address->text().trimmed();
    const QString amountText = _amount->text().trimmed();
    const double amount = amountOf(amountText);
    const std::optional<QString> failed = check(address, amount, *network, asset, available());
    // Set whether or not the check failed, so that a message from an earlier try does not stay up.
    _setErrorLine(failed);
    if (failed)
        co_return;

    // The card can be destroyed while the dialog is open, which makes self null. The asset,
    // network, address and amount are local copies, so what is sent is what the dialog showed,
    // even if the form changes meanwhile.
    QPointer self(this);
    auto *dialog = new ConfirmWithdrawDialog(asset, *network, amount, address);
    const bool confirmed = co_await askDialog(this, dialog, go);
    if (!self || !confirmed)
        co_return;
    const QString id = connectionId();
    const QString chain = network->network;
    // Made from the same values as the request below, with the amount both as a number and as
    // typed; the memo is not part of it.
    const Reconcile<Accepted> reconcile =
        ExchangeWithdrawal{id, asset, chain, address, amount, amountText}.reconcile();
    const auto sent = [this](const Accepted &) { _withdrawn(); };
    // A refusal shows as a toast too; a send whose reply was lost is told of on the error line alone.
    const auto notSent = [](const Settled<Accepted> &settled) {
        if (settled.how == Settled<Accepted>::How::refused)
            AppToast::error(settled.text);
    };
    QCoro::Task<> sending = _send->submit(
        _withdrawals.exchangeWithdraw(id, asset, chain, address, amount, _memo->text().trimmed()), reconcile,
        sent, notSent);
    // The card can go during this wait too, so self is tested again before the form is touched.
    co_await std::move(sending);
    if (self)
        _updateShownForm();
}

void WithdrawCard::_withdrawn()
{
    AppToast::success(QStringLiteral("Withdrawal request submitted"));
    // Just the inputs are emptied; the asset and network stay chosen, ready for another
    // withdrawal.
    _address->edit()->clear();
    _amount->edit()->clear();
    _memo->edit()->clear();
    // Called without a check, so the constructor must be given a callable: an empty std::function
    // would throw here.
    _onDone();
}

} // namespace talvix
