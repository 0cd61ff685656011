#pragma once

#include <QCoro/QCoroTask>

#include "services/wallets/wallet.service.h"
#include "widgets/dialog-panel.h"

#include <optional>

namespace talvix {

class InputField;
class PrimaryButton;
class TextView;

// Changes the label of one wallet; an empty label is saved as such. Closes with true once saved.
class RenameWalletDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit RenameWalletDialog(Wallet wallet, QWidget *parent = nullptr);

    QCoro::Task<> _submit();

private:
    void _refresh();

    Wallet _wallet;
    WalletService _service;
    bool _busy = false;
    std::optional<QString> _error;
    InputField *_labelField = nullptr;
    TextView *_errorText = nullptr;
    PrimaryButton *_save = nullptr;
};

// Opens the rename dialog over `screen`; true once the label was saved.
QCoro::Task<bool> showRenameWalletDialog(QWidget *screen, Wallet wallet);

} // namespace talvix
