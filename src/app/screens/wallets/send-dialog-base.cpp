/*
 * Provides the frame and the sending steps that the wallet's send dialogs share: header, sender
 * line, error banner, asset and amount parts, and the send button. A dialog adds its parts with
 * addPart(), and showing it for the first time loads the assets and takes up an unsettled earlier
 * send. A new send goes through send(). Either way a successful outcome reaches wentThrough(),
 * which closes the dialog with the reply, and open() unpacks that reply for the screen. The
 * selected asset is shared state that decides the symbol shown and sent.
 */
#include "send-dialog-base.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/detach.h"
#include "state/submit.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/choice-chip.h"
#include "widgets/dialog-helpers.h"
#include "widgets/flow-layout.h"
#include "widgets/form-banner.h"
#include "widgets/form-focus.h"
#include "widgets/form-submit.h"
#include "widgets/icon-button.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/progress-ring.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// Keys of the result map that wentThrough() fills and open() reads.
const QString kReply = QStringLiteral("reply");
const QString kNote = QStringLiteral("note");

} // namespace

// Leaves room for the parts between the banner and the send button; they are added afterwards with
// addPart(). The submit key combines wallet and kind, so id "w1" and kind "send" give
// "wallet/w1/send", and different wallets or kinds don't share a pending send.
SendDialogBase::SendDialogBase(const QString &title, const QString &what, Wallet wallet, const QString &from,
                               const QString &sendLabel, QWidget *parent)
    : DialogPanel(420, 0.92, parent), _wallet(std::move(wallet)), _what(what), _form(new FormSubmit(this))
{
    // The wallet's sends of this kind outlive the dialog, so that a dialog opened again finds one whose
    // outcome is not known.
    _form->setSubmit(Submit::of(QStringLiteral("wallet/") + _wallet.id + QLatin1Char('/') + what));
    // The banner changes the height of the content when an error comes or goes, so the panel is
    // fitted again.
    connect(_form, &FormSubmit::errorChanged, this, &DialogPanel::refit);
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    _close = close;
    close->setObjectName(QStringLiteral("sendClose"));
    // Pops without a result, which open() reports as a SendResult without a reply.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    auto *titleView =
        new TextView(title, TextView::font(17, QFont::DemiBold), [](const AppColors &c) { return c.text(); });
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(titleView, 1);
    headerRow->addWidget(close);
    titleView->setObjectName(QStringLiteral("dialogTitle"));
    setHeader(header);

    auto *body = new QWidget;
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    auto *fromLine = new TextView(from, mono, [](const AppColors &c) { return c.text(0.55); });
    fromLine->setObjectName(QStringLiteral("sendFrom"));
    _column->addWidget(fromLine);
    _column->addSpacing(16);
    _errorBanner = new FormBanner(FormBanner::Kind::error, 16);
    _errorBanner->setObjectName(QStringLiteral("sendError"));
    _form->setErrorView(_errorBanner);
    _column->addWidget(_errorBanner);
    // Three items are in the column by now: sender line, spacing and banner. The first part
    // therefore goes in at index 3.
    _partsAt = _column->count();
    _send = new PrimaryButton(sendLabel);
    _send->setObjectName(QStringLiteral("sendButton"));
    _send->setFixedHeight(46);
    connect(_send, &QAbstractButton::clicked, this, [this] { detach(submit()); });
    _form->setButton(_send);
    _column->addSpacing(6);
    _column->addWidget(_send);
    setBody(body);
}

// Waits until the dialog has closed. The SendResult keeps its defaults unless the result map holds
// a reply, so closing or dismissing the dialog can't be mistaken for a send.
QCoro::Task<SendResult> SendDialogBase::open(QWidget *from, SendDialogBase *dialog)
{
    const std::optional<QVariant> result = co_await openDialog(from, dialog);
    SendResult ended;
    if (result && result->toMap().contains(kReply)) {
        ended.reply = result->toMap().value(kReply).toJsonObject();
        ended.note = result->toMap().value(kNote).toString();
    }
    co_return ended;
}

// Each part takes two places, the widget and the gap after it: the first goes to 3 and 4, the
// second to 5 and 6. Parts thus stand in the order of the calls, above the send button.
void SendDialogBase::addPart(QWidget *part, int gapAfter)
{
    _column->insertWidget(_partsAt++, part);
    _column->insertSpacing(_partsAt++, gapAfter);
}

// Creates both the loading row and the chip box; _refreshAssets() shows one of them, depending on
// whether there are assets. It may run before amountPart(), as _showSymbol() copes with a missing
// suffix.
QWidget *SendDialogBase::assetPart()
{
    auto *part = new QWidget;
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(fieldCaption(QStringLiteral("ASSET")));
    _assetsLoading = new QWidget;
    auto *loading = new QHBoxLayout(_assetsLoading);
    loading->setContentsMargins(0, 4, 0, 4);
    loading->setSpacing(8);
    loading->addWidget(new ProgressRing(14, 2));
    auto *loadingText = new TextView(QStringLiteral("Loading assets…"), TextView::font(13),
                                     [](const AppColors &c) { return c.text(0.5); });
    loadingText->setObjectName(QStringLiteral("assetsLoading"));
    loading->addWidget(loadingText, 1);
    column->addWidget(_assetsLoading);
    _chipBox = new QWidget;
    _chips = new FlowLayout(8, 8, _chipBox);
    column->addWidget(_chipBox);
    _refreshAssets();
    return part;
}

// Creates the field that amountText() and amountValue() read, so it has to be called before either
// of them.
QWidget *SendDialogBase::amountPart()
{
    auto *part = new QWidget;
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(fieldCaption(QStringLiteral("AMOUNT")));
    _amount = new InputField(QStringLiteral("Amount"), {}, QStringLiteral("0.0"));
    _amount->edit()->setObjectName(QStringLiteral("amountField"));
    _form->disableWhileSending({_amount->edit()});
    _amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Before an asset is selected this is the native symbol of the wallet's network; _showSymbol()
    // updates it later.
    _amountSuffix = new TextView(symbol(), TextView::font(13, QFont::DemiBold),
                                 [](const AppColors &c) { return c.text(0.5); });
    _amountSuffix->setObjectName(QStringLiteral("amountSuffix"));
    _amount->addTrailing(_amountSuffix);
    // textEdited is emitted for the user's edits but not for setText(), so putting back the
    // filtered text does not call this again.
    connect(_amount->edit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString kept = amountFormatters(text);
        if (kept != text) {
            // setText() moves the cursor to the end, so its position is read first and limited to
            // the shorter text. With "12a" and the cursor at 3, "12" is kept and the cursor goes
            // to 2.
            const int cursor = qMin(_amount->edit()->cursorPosition(), int(kept.size()));
            _amount->edit()->setText(kept);
            _amount->edit()->setCursorPosition(cursor);
        }
    });
    connect(_amount, &InputField::submitted, this, [this] { detach(submit()); });
    column->addWidget(_amount);
    return part;
}

// A widget can be shown more than once; _started makes sure that the assets are loaded and the
// earlier send is resumed only the first time.
void SendDialogBase::showEvent(QShowEvent *event)
{
    DialogPanel::showEvent(event);
    if (_started)
        return;
    _started = true;
    _assetLoad.start();
    // A send of this kind that a dialog closed before its outcome was known is settled first.
    _form->resume<QJsonObject>([this](const QJsonObject &reply) { wentThrough(reply); });
}

QString SendDialogBase::symbol() const
{
    return _selectedAsset ? _selectedAsset->symbol : WalletService::nativeSymbol(_wallet.network);
}

// Keeps the longest valid start of the text: digits with at most one point. "1.2.3" becomes "1.2",
// "1,5" becomes "1" and "a5" becomes empty. A lone "." is let through, so that ".5" can be typed.
QString SendDialogBase::amountFormatters(const QString &text)
{
    static const QRegularExpression allowed(QStringLiteral("^\\d*\\.?\\d*"));
    return allowed.match(text).captured(0);
}

// Selects the network's native asset, or the first one if none is marked native. The early return
// is what makes first() valid, and with an empty list the earlier selection stays.
void SendDialogBase::_applyAssets(const QList<SendAsset> &assets)
{
    if (assets.isEmpty())
        return;
    _assets = assets;
    const auto native =
        std::find_if(assets.cbegin(), assets.cend(), [](const SendAsset &a) { return a.isNative; });
    _selectedAsset = native != assets.cend() ? *native : assets.first();
    _refreshAssets();
}

void SendDialogBase::_refreshAssets()
{
    // A dialog that never called assetPart() has no chips or loading row to update.
    if (!_chips)
        return;
    _assetsLoading->setVisible(_assets.isEmpty());
    _chipBox->setVisible(!_assets.isEmpty());
    _chips->clear();
    // Made after the rest of the form, the chips are put in its Tab order where they show: at its top.
    QList<QWidget *> tabOrder{_close};
    for (const SendAsset &asset : std::as_const(_assets)) {
        auto *chip = new ChoiceChip(asset.symbol);
        chip->setObjectName(QStringLiteral("asset-") + asset.symbol);
        chip->setChecked(_selectedAsset && _selectedAsset->symbol == asset.symbol);
        // The asset is captured by value, so the chip doesn't depend on _assets staying unchanged.
        connect(chip, &QAbstractButton::clicked, this, [this, asset] { _selectAsset(asset); });
        _chips->addWidget(chip);
        tabOrder << chip;
    }
    chainTabOrder(tabOrder);
    _showSymbol();
    refit();
}

// Switches the existing chips instead of building them again. They are found by object name, so
// the "asset-" prefix has to match the one in _refreshAssets(), and the cast relies on _chips
// holding nothing but ChoiceChips.
void SendDialogBase::_selectAsset(const SendAsset &asset)
{
    _selectedAsset = asset;
    for (int i = 0; i < _chips->count(); ++i) {
        QWidget *chip = _chips->itemAt(i)->widget();
        static_cast<ChoiceChip *>(chip)->setChecked(chip->objectName() ==
                                                    QStringLiteral("asset-") + asset.symbol);
    }
    _showSymbol();
}

// The suffix exists only after amountPart(); symbolChanged() is called with or without it.
void SendDialogBase::_showSymbol()
{
    if (_amountSuffix)
        _amountSuffix->setText(symbol());
    symbolChanged();
}

QString SendDialogBase::amountText() const
{
    return _amount->text().trimmed();
}

// Nothing for an empty field or a lone ".", which don't parse. Zero does come back as a value, so
// a caller that needs a positive amount has to test for it.
std::optional<double> SendDialogBase::amountValue() const
{
    bool ok = false;
    const double value = amountText().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

void SendDialogBase::setError(const std::optional<QString> &error)
{
    _form->showError(error);
}

// Symbol and typed amount are recorded together with the address before submitting, so the
// reconcile describes this send even if the selection changes later.
QCoro::Task<> SendDialogBase::send(Intent<QJsonObject> intent, QString to, double amount)
{
    const WalletSend sent{_what, _wallet.id, to, amount, symbol(), amountText()};
    const Reconcile<QJsonObject> reconcile = sent.reconcile();
    const auto done = [this](const QJsonObject &reply) { wentThrough(reply); };
    // The task is kept in a local and then moved into the co_await, which leaves no arguments to
    // be built inside that expression.
    QCoro::Task<> sending = _form->submit(std::move(intent), reconcile, done);
    co_await std::move(sending);
}

// Reached from send() and from the resume in showEvent(), so a send settled later closes the
// dialog in the same way as a fresh one.
void SendDialogBase::wentThrough(const QJsonObject &reply)
{
    // The screen below announces the send once the dialog is gone, with the note when its reply was lost.
    const QVariantMap result{{kReply, reply}, {kNote, AppToast::takeNote()}};
    if (Navigator *navigator = Navigator::of(this))
        navigator->popRoute(Navigator::routeOf(this), result);
}

} // namespace talvix
