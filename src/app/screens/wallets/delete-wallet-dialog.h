#pragma once

#include <QCoro/QCoroTask>

#include "services/wallets/wallet-models.h"
#include "widgets/dialog-panel.h"

namespace talvix {

// Asks before one wallet and its stored transactions are deleted; the screen does the deleting.
class DeleteWalletDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit DeleteWalletDialog(const Wallet &wallet, QWidget *parent = nullptr);
};

// Opens the question over `screen`; true on "Delete", false on "Cancel" or when dismissed.
QCoro::Task<bool> showDeleteWalletDialog(QWidget *screen, Wallet wallet);

} // namespace talvix
