#pragma once

#include <QJsonObject>

#include <QCoro/QCoroTask>

#include "screens/wallets/send-dialog-base.h"

#include <optional>

namespace talvix {

class IconView;
class InputField;
class NoteBox;
class TextView;

// Sends an amount of one asset from a deposit wallet to any address on its network: the address is
// checked while it is typed (an address of the other network family is flagged, as funds sent there are
// lost), and the send is confirmed in a review first. Closes with the service's reply.
class WithdrawDialog : public SendDialogBase
{
    Q_OBJECT
public:
    enum class AddrStatus
    {
        empty,
        valid,
        wrongNetwork,
        invalid,
    };
    struct AddrCheck
    {
        AddrStatus status = AddrStatus::empty;
        QString label; // the family recognised when the status is wrongNetwork
        bool operator==(const AddrCheck &other) const = default;
    };

    explicit WithdrawDialog(Wallet wallet, QWidget *parent = nullptr);

    static AddrCheck checkAddress(const QString &address, const QString &network);
    AddrCheck addressCheck() const { return _check; }
    QCoro::Task<> submit() override;

protected:
    void symbolChanged() override;
    void wentThrough(const QJsonObject &reply) override;

private:
    void _onAddressChanged(const QString &text);
    void _showFeedback();

    AddrCheck _check;
    InputField *_address = nullptr;
    QWidget *_feedback = nullptr;
    IconView *_feedbackIcon = nullptr;
    TextView *_feedbackText = nullptr;
    NoteBox *_warning = nullptr;
};

// Opens the withdraw dialog over `screen`; how it ended.
QCoro::Task<SendResult> showWithdrawDialog(QWidget *screen, Wallet wallet);

} // namespace talvix
