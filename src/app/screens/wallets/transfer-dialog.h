#pragma once

#include <QJsonObject>
#include <QList>

#include <QCoro/QCoroTask>

#include "screens/wallets/send-dialog-base.h"

#include <optional>

namespace talvix {

class DropDownButton;
class NoteBox;

// Moves an amount from a deposit wallet to another of the user's wallets on the same network (watched
// ones included), without a review. Closes with the service's reply.
class TransferDialog : public SendDialogBase
{
    Q_OBJECT
public:
    TransferDialog(Wallet wallet, const QList<Wallet> &wallets, QWidget *parent = nullptr);

    const QList<Wallet> &candidates() const { return _targets; }
    const std::optional<Wallet> &destination() const { return _destination; }
    QCoro::Task<> submit() override;

protected:
    void symbolChanged() override;

private:
    void _showDestination();

    QList<Wallet> _targets;
    std::optional<Wallet> _destination;
    DropDownButton *_picker = nullptr;
    NoteBox *_warning = nullptr;
};

// Opens the transfer dialog over `screen`; how it ended.
QCoro::Task<SendResult> showTransferDialog(QWidget *screen, Wallet wallet, QList<Wallet> wallets);

} // namespace talvix
