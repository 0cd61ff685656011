#pragma once

#include <QCoro/QCoroTask>

#include "services/wallets/wallet.service.h"
#include "widgets/form-dialog.h"

namespace talvix {

class InputField;

// Changes the label of one wallet; an empty label is saved as such. Closes with true once saved.
class RenameWalletDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit RenameWalletDialog(Wallet wallet, QWidget *parent = nullptr);

    QCoro::Task<> submit();

private:
    Wallet _wallet;
    WalletService _service;
    InputField *_labelField = nullptr;
};

// Opens the rename dialog over `screen`; true once the label was saved.
QCoro::Task<bool> showRenameWalletDialog(QWidget *screen, Wallet wallet);

} // namespace talvix
