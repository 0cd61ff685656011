#pragma once

#include <QJsonObject>
#include <QList>

#include <QCoro/QCoroTask>

#include "services/wallets/wallet.service.h"
#include "widgets/dialog-panel.h"
#include "widgets/load.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class FlowLayout;
class FormBanner;
class InputField;
class PrimaryButton;
class SubmitGate;
class TextView;

// How a send dialog ended: with the service's reply once a send went through, unknown when a send got no
// reply (it may have gone through all the same), else with neither.
struct SendResult
{
    std::optional<QJsonObject> reply;
    bool unknown = false;
};

// What the withdraw and transfer dialogs share: the title and the "From" line, the error banner, the
// asset chips of the wallet's network, the amount field (digits with at most one point), the send button
// with its one send at a time, and closing with the outcome.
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
    SendDialogBase(const QString &title, Wallet wallet, const QString &from, const QString &sendLabel,
                   QWidget *parent);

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
    // Lets a send out: none is on its way, and it is no repeat of the last one's click or Enter.
    SubmitGate *gate() const { return _gate; }
    // A send starts: the button is busy and the banner clears.
    void startSend();
    // The reply once `sending` went through. A refusal shows its text; without a reply the dialog closes,
    // as the outcome shows only in the wallet's transactions.
    QCoro::Task<std::optional<QJsonObject>> outcomeOf(QCoro::Task<ApiResult<QJsonObject>> sending);
    // The symbol label changed: the warnings follow it.
    virtual void symbolChanged() {}
    void closeWith(const QJsonObject &data);

    Wallet _wallet;
    WalletService _service;

private:
    void _applyAssets(const QList<SendAsset> &assets);
    void _refreshAssets();
    void _selectAsset(const SendAsset &asset);
    void _showSymbol();
    QCoro::Task<bool> _closeUnknown();

    QList<SendAsset> _assets;
    std::optional<SendAsset> _selectedAsset;
    // The assets of the wallet's network; none to choose from while they cannot be had.
    Load<QList<SendAsset>> _assetLoad{[this] { return _service.sendAssets(_wallet.network); },
                                      [this](const QList<SendAsset> &assets) { _applyAssets(assets); }};
    SubmitGate *_gate;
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
