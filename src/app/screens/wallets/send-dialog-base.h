#pragma once

#include <QJsonObject>
#include <QList>

#include <QCoro/QCoroTask>

#include "services/wallets/wallet-send.h"
#include "services/wallets/wallet.service.h"
#include "state/load.h"
#include "widgets/dialog-panel.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class FlowLayout;
class FormBanner;
class FormSubmit;
class InputField;
class PrimaryButton;
class TextView;

// How a send dialog ended: with the service's reply (its `txHash`) once a send went through, and the note
// to show with it when its reply was lost; with neither when it was closed.
struct SendResult
{
    std::optional<QJsonObject> reply;
    QString note;
};

// What the withdraw and transfer dialogs share: the title and the "From" line, the error banner, the
// asset chips of the wallet's network, the amount field (digits with at most one point), and the send
// button. A send goes through the wallet's Submit for its kind, which outlives the dialog: when its reply is
// lost it is looked for among the wallet's transactions, and a dialog opened again over one whose outcome is
// not known looks for it first. The dialog closes with the outcome.
class SendDialogBase : public DialogPanel
{
    Q_OBJECT
public:
    const QList<SendAsset> &assets() const { return _assets; }
    const std::optional<SendAsset> &selectedAsset() const { return _selectedAsset; }
    // The selected asset's symbol, else the network's native one.
    QString symbol() const;
    virtual QCoro::Task<> submit() = 0;

    // Opens `dialog` over `from`; how it ended.
    static QCoro::Task<SendResult> open(QWidget *from, SendDialogBase *dialog);

    // The longest leading part of `text` made of digits with at most one "." among them.
    static QString amountFormatters(const QString &text);

protected:
    // `what` is the send in the user's words ("transfer"), `sendLabel` its button.
    SendDialogBase(const QString &title, const QString &what, Wallet wallet, const QString &from,
                   const QString &sendLabel, QWidget *parent);

    void showEvent(QShowEvent *event) override;

    // Adds a part between the error banner and the send button.
    void addPart(QWidget *part, int gapAfter = 16);
    QWidget *assetPart();
    QWidget *amountPart();
    PrimaryButton *sendButton() const { return _send; }
    InputField *amountField() const { return _amount; }

    // The amount as typed, trimmed, and its number (none when it is not one).
    QString amountText() const;
    std::optional<double> amountValue() const;

    void setError(const std::optional<QString> &error);
    FormSubmit &form() const { return *_form; }
    // Sends `intent` through the wallet's Submit for this kind of send, which moves `amount` of the symbol
    // shown to the address `to`.
    QCoro::Task<> send(Intent<QJsonObject> intent, QString to, double amount);
    // A send went through, after its reply or found after the reply was lost (then `reply` holds its `txHash`
    // and `to`), also one a dialog closed before it settled had sent: the dialog closes with the reply.
    virtual void wentThrough(const QJsonObject &reply);
    // The symbol label changed: the warnings follow it.
    virtual void symbolChanged() {}

    Wallet _wallet;
    WalletService _service;

private:
    void _applyAssets(const QList<SendAsset> &assets);
    void _refreshAssets();
    void _selectAsset(const SendAsset &asset);
    void _showSymbol();

    QList<SendAsset> _assets;
    std::optional<SendAsset> _selectedAsset;
    // The assets of the wallet's network; none to choose from while they cannot be had.
    Load<QList<SendAsset>> _assetLoad{[this] { return _service.sendAssets(_wallet.network); },
                                      [this](const QList<SendAsset> &assets) { _applyAssets(assets); }};
    QString _what;
    FormSubmit *_form;
    bool _started = false;
    QVBoxLayout *_column = nullptr;
    int _partsAt = 0;
    FormBanner *_errorBanner = nullptr;
    QWidget *_assetsLoading = nullptr;
    QWidget *_chipBox = nullptr;
    FlowLayout *_chips = nullptr;
    InputField *_amount = nullptr;
    TextView *_amountSuffix = nullptr;
    PrimaryButton *_send = nullptr;
    QWidget *_close = nullptr;
};

} // namespace talvix
