/*
 * Runs the form that adds a wallet, either by registering an existing address or by having the
 * service generate a deposit wallet. The constructor builds the body once and fills the network
 * chips from a cached or fallback list; the first show then fetches the supported networks and
 * rebuilds the chips. The mode, the selected network and the network list are the shared state,
 * and _refresh() brings the widgets in line after each change to them. submit() validates the
 * input and sends it with a Reconcile that tells how to find the wallet if the reply is lost. A
 * success, whether direct or resumed from an earlier dialog, ends in _saved().
 */
#include "wallet-form-dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/shared-texts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/band-fill.h"
#include "widgets/choice-chip.h"
#include "widgets/dialog-helpers.h"
#include "widgets/flow-layout.h"
#include "widgets/form-banner.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/note-box.h"
#include "widgets/placeholder.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// The message below spells out the same number, so the two have to change together.
constexpr int kMaxLabel = 60;
const QString kLabelTooLongText = QStringLiteral("Label must be at most 60 characters.");

// The accent tile with a wallet, before the title.
class WalletTile : public QWidget
{
public:
    WalletTile() { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::accent(), 0.15));
        drawRoundedRectInBands(p, QRectF(rect()), 10);
        // The 20-pixel icon sits centred in the 36-pixel tile: 8 + 20 + 8 = 36.
        Icon::paint(p, QRectF(8, 8, 20, 20), QStringLiteral("account_balance_wallet"), AppColors::accent());
    }
};

// A wallet a send made: new among the user's wallets, on `network`, and a deposit wallet of that label, or
// the address that was added.
Reconcile<Accepted> walletReconcile(bool generated, QString network, QString address, QString label)
{
    // Describes how to settle a send whose reply was lost: the words to show, where to look, and
    // what was sent.
    Reconcile<Accepted> reconcile;
    reconcile.what = QStringLiteral("wallet");
    if (generated)
        reconcile.words = {.done = QStringLiteral("was generated"),
                           .notDone = QStringLiteral("was not generated"),
                           .again = QStringLiteral("You can try again.")};
    // A labelled deposit wallet is taken to be the only one of its label on its network; unnamed ones often
    // are not.
    reconcile.sentIsDistinct = generated && !label.isEmpty();
    // Captures copies, because the lookup is kept in the returned object and runs after this
    // function's arguments are gone.
    reconcile.look = [=] {
        const auto match = [=](const Wallet &wallet) -> std::optional<Accepted> {
            // Network names are compared without regard to case, and a wallet on another network
            // is ruled out before its label or address is looked at.
            if (wallet.network.compare(network, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            // A generated wallet's address is not known in advance, so it is recognised by being
            // custodial and carrying the sent label, an absent label counting as an empty one. An
            // added wallet is recognised by its address, in any case.
            const bool same =
                generated ? wallet.isCustodial() && keptAsSent(wallet.label.value_or(QString()), label)
                          : wallet.address.compare(address, Qt::CaseInsensitive) == 0;
            return same ? std::optional<Accepted>(Accepted()) : std::nullopt;
        };
        const auto key = [](const Wallet &wallet) { return wallet.id; };
        return lookIn<Accepted>(WalletService().list(), key, match);
    };
    // The constructor reads `generated` back from the pending send, under this same key, to word
    // the success message.
    reconcile.sent = QJsonObject{{QStringLiteral("generated"), generated},
                                 {QStringLiteral("network"), network},
                                 {QStringLiteral("address"), address},
                                 {QStringLiteral("label"), label}};
    return reconcile;
}
} // namespace

WalletFormDialog::WalletFormDialog(QWidget *parent) : FormDialog(420, 0.92, parent)
{
    // A wallet whose outcome is not known belongs to the user, not to this dialog.
    form().setSubmit(Submit::of(QStringLiteral("wallets")));
    setObjectName(QStringLiteral("walletFormDialog"));
    // Gives the form networks to show at once, without waiting for the service; loadNetworks()
    // replaces them later if it gets an answer.
    const QList<NetworkInfo> cached = WalletService::cachedNetworks();
    _networks = cached.isEmpty() ? WalletService::fallbackNetworks() : cached;
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("walletFormClose"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    setHeader(dialogHeader(new WalletTile, QStringLiteral("Add wallet"), close));
    // The body comes first, because _rebuildChips() fills the layout made there and _refresh()
    // touches the chips, the fields and the button.
    setBody(_buildBody());
    _rebuildChips();
    _refresh();
    // Taken from the pending send and not from `_generateMode`, which belongs to this new form and
    // may differ from what the earlier one sent. With nothing pending, or no such key, it is
    // false.
    const bool generated = form().pendingSent().value(QLatin1String("generated")).toBool();
    form().resume<Accepted>([this, generated](const Accepted &) { _saved(generated); });
}

void WalletFormDialog::_saved(bool generated)
{
    // The mode comes in as an argument so that the text matches the wallet that was sent, whatever
    // the form shows by now.
    AppToast::success(generated ? QStringLiteral("Wallet generated") : QStringLiteral("Wallet added"));
    closeWith(true);
}

QWidget *WalletFormDialog::_buildBody()
{
    // Makes the widgets and hands the error view and the button to the form. It sets no checked
    // states and hides nothing by mode; _refresh() does that afterwards.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *segments = new QHBoxLayout;
    segments->setSpacing(8);
    _existing = new ChoiceChip(QStringLiteral("Add existing"));
    _existing->setObjectName(QStringLiteral("addExistingSegment"));
    _generate = new ChoiceChip(QStringLiteral("Generate new"));
    _generate->setObjectName(QStringLiteral("generateSegment"));
    // Equal stretch and an expanding width split the row evenly between the two modes, which are
    // announced as tabs.
    for (ChoiceChip *segment : {_existing, _generate}) {
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleRole(segment, QAccessible::PageTab);
        segments->addWidget(segment, 1);
    }
    connect(_existing, &QAbstractButton::clicked, this, [this] { _setMode(false); });
    connect(_generate, &QAbstractButton::clicked, this, [this] { _setMode(true); });
    column->addLayout(segments);
    column->addSpacing(16);

    auto *errorBox = new FormBanner(FormBanner::Kind::error, 16);
    errorBox->setObjectName(QStringLiteral("walletFormError"));
    form().setErrorView(errorBox);
    column->addWidget(errorBox);

    column->addWidget(fieldCaption(QStringLiteral("NETWORK")));
    column->addSpacing(8);
    auto *chips = new QWidget;
    _chips = new FlowLayout(8, 8, chips);
    column->addWidget(chips);
    column->addSpacing(16);

    _generateNote = new NoteBox(
        QStringLiteral("info_outline"), AppColors::gain(),
        QStringLiteral(
            "A fresh deposit address is created for you. The private key stays encrypted on the server."));
    _generateNote->setObjectName(QStringLiteral("generateNote"));
    column->addWidget(_generateNote);

    // The caption and the field share one widget so that _refresh() can hide both together in
    // generate mode.
    _addressBlock = new QWidget;
    auto *address = new QVBoxLayout(_addressBlock);
    address->setContentsMargins(0, 0, 0, 0);
    address->setSpacing(8);
    address->addWidget(fieldCaption(QStringLiteral("ADDRESS")));
    _address = new InputField(QStringLiteral("Address"), {}, {});
    _address->edit()->setObjectName(QStringLiteral("walletAddressField"));
    focusWhenShown(_address->edit());
    address->addWidget(_address);
    column->addWidget(_addressBlock);
    column->addSpacing(16);

    column->addWidget(fieldCaption(QStringLiteral("LABEL (OPTIONAL)")));
    column->addSpacing(8);
    _label = new InputField(QStringLiteral("Label (optional)"), {}, QStringLiteral("My USDT wallet"));
    _label->edit()->setObjectName(QStringLiteral("walletLabelField"));
    // Submitting from the label field takes the same path as the button. submit() is a coroutine
    // and a slot cannot await it, so it is detached.
    connect(_label, &InputField::submitted, this, [this] { detach(submit()); });
    column->addWidget(_label);
    column->addSpacing(22);

    _submitButton = new PrimaryButton(QStringLiteral("Add wallet"));
    _submitButton->setObjectName(QStringLiteral("walletFormSubmit"));
    _submitButton->setFixedHeight(46);
    form().setButton(_submitButton);
    connect(_submitButton, &QAbstractButton::clicked, this, [this] { detach(submit()); });
    column->addWidget(_submitButton);
    return body;
}

void WalletFormDialog::showEvent(QShowEvent *event)
{
    DialogPanel::showEvent(event);
    // The networks are fetched on the first show; later show events leave the list and the
    // selection as they are.
    if (_started)
        return;
    _started = true;
    detach(loadNetworks());
}

void WalletFormDialog::_setMode(bool generate)
{
    // Only the flag changes here, so an address or label already typed is still there after
    // switching to the other mode and back.
    _generateMode = generate;
    _refresh();
}

void WalletFormDialog::_rebuildChips()
{
    // The old chips go before the new ones are added, and the new ones start without a mark. A
    // call to _refresh() has to follow to check the selected one.
    _chips->clear();
    for (const NetworkInfo &info : std::as_const(_networks)) {
        auto *chip =
            new ChoiceChip(WalletService::networkLabel(info.network) + QStringLiteral(" · ") + info.network);
        chip->setObjectName(QStringLiteral("network-") + info.network);
        // The network name is captured by value, because `info` is a loop reference into a list
        // that loadNetworks() may replace while the chip exists.
        connect(chip, &QAbstractButton::clicked, this, [this, network = info.network] {
            _selectedNetwork = network;
            _refresh();
        });
        _chips->addWidget(chip);
    }
}

void WalletFormDialog::_refresh()
{
    // Both segments are set from the one flag, so a click on the segment that is already chosen
    // cannot leave both unchecked.
    _existing->setChecked(!_generateMode);
    _generate->setChecked(_generateMode);
    for (int i = 0; i < _chips->count(); ++i) {
        // The cast relies on _rebuildChips() putting nothing but ChoiceChips in this layout. Each
        // chip is recognised by its object name: with "TRC20" selected, the one named
        // "network-TRC20" is checked. Changing that prefix in one place would leave every chip
        // unchecked.
        auto *chip = static_cast<ChoiceChip *>(_chips->itemAt(i)->widget());
        chip->setChecked(chip->objectName() == QStringLiteral("network-") + _selectedNetwork);
    }
    _generateNote->setVisible(_generateMode);
    _addressBlock->setVisible(!_generateMode);
    // The hint follows the address form of the selected network: "0x…" for EVM networks, "T…" for
    // the others.
    setPlaceholder(_address->edit(),
                   WalletService::isEvm(_selectedNetwork) ? QStringLiteral("0x…") : QStringLiteral("T…"));
    _submitButton->setText(_generateMode ? QStringLiteral("Generate wallet") : QStringLiteral("Add wallet"));
    _submitButton->setAccessibleName(_submitButton->text());
    // Showing the note in place of the address block, or the reverse, changes the height of the
    // content, so the dialog is fitted again at the end.
    refit();
}

QCoro::Task<> WalletFormDialog::loadNetworks()
{
    // The dialog may be closed and deleted while the request runs. The guard is tested before any
    // member is touched after the wait.
    QPointer self(this);
    const QList<NetworkInfo> networks = co_await _service.supportedNetworks();
    // An empty answer leaves the cached or fallback networks in place, and it also means first()
    // below has an element to return.
    if (!self || networks.isEmpty())
        co_return;
    _networks = networks;
    // The user's choice is kept if the service still offers that network; otherwise the first one
    // offered is selected, so that a chip is always there to be checked.
    if (std::none_of(networks.cbegin(), networks.cend(),
                     [this](const NetworkInfo &info) { return info.network == _selectedNetwork; }))
        _selectedNetwork = networks.first().network;
    _rebuildChips();
    _refresh();
}

std::optional<QString> WalletFormDialog::validate() const
{
    if (_generateMode)
        return std::nullopt;
    const QString address = _address->text().trimmed();
    // Tested before the format, so that an empty field gets a plain request for an address and not
    // a complaint about its form.
    if (address.isEmpty())
        return QStringLiteral("Please enter the wallet address.");
    // The check depends on the selected network, so an address accepted for one network can be
    // refused after another chip is clicked. The message names the expected form: 0x and 40 hex
    // characters make 42 characters in all, T and 33 more make 34.
    if (!WalletService::isValidAddress(_selectedNetwork, address)) {
        if (WalletService::isEvm(_selectedNetwork))
            return QStringLiteral("Invalid %1 address — expected 0x followed by 40 hex characters.")
                .arg(_selectedNetwork);
        return QStringLiteral("Invalid TRC20 address — expected T followed by 33 base58 characters.");
    }
    if (_label->text().trimmed().size() > kMaxLabel)
        return kLabelTooLongText;
    return std::nullopt;
}

QCoro::Task<> WalletFormDialog::submit()
{
    const SubmitAttempt go = co_await form().takes();
    if (!go)
        co_return;
    const std::optional<QString> invalid = validate();
    // Invalid input ends here with the message shown and no request made; the dialog stays open
    // for a correction.
    if (invalid) {
        form().showError(invalid);
        co_return;
    }
    // The mode and the trimmed fields are copied before the wait below. The request, the lookup
    // and the final message then all speak of the same wallet, even if the form changes meanwhile.
    const bool generating = _generateMode;
    const QString label = _label->text().trimmed();
    const QString address = _address->text().trimmed();
    const QString network = _selectedNetwork;
    const Reconcile<Accepted> reconcile = walletReconcile(generating, network, address, label);
    const auto saved = [this, generating](const Accepted &) { _saved(generating); };
    // The conditional calls just one of the two service methods. `address` has a part only in
    // create(); in generate mode the lookup ignores it too.
    QCoro::Task<> saving = form().submit(generating ? _service.generate(label, network)
                                                    : _service.create(address, label, network),
                                         reconcile, saved);
    co_await std::move(saving);
}

QCoro::Task<bool> showWalletFormDialog(QWidget *screen)
{
    // A true result comes from closeWith(true) in _saved(), for a wallet added or generated alike.
    return askDialog(screen, new WalletFormDialog);
}

} // namespace talvix
