#pragma once

#include <QList>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "services/wallets/wallet.service.h"
#include "widgets/form-dialog.h"

#include <optional>

namespace talvix {

class ChoiceChip;
class FlowLayout;
class InputField;
class NoteBox;
class PrimaryButton;
class TextView;

// Adds a wallet: an address the user owns, watched ("Add existing"), or a deposit wallet the service makes
// and keeps the key of ("Generate new"). Closes with true once the service took it. A wallet whose reply was
// lost is one among the user's wallets that was not there before it.
class WalletFormDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit WalletFormDialog(QWidget *parent = nullptr);

    QString selectedNetwork() const { return _selectedNetwork; }
    bool isGenerateMode() const { return _generateMode; }

    QCoro::Task<> loadNetworks();
    std::optional<QString> validate() const;
    QCoro::Task<> submit();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildBody();
    void _setMode(bool generate);
    void _rebuildChips();
    void _refresh();
    void _saved(bool generated);

    WalletService _service;
    bool _generateMode = false;
    QList<NetworkInfo> _networks;
    QString _selectedNetwork = QStringLiteral("TRC20");
    bool _started = false;

    ChoiceChip *_existing = nullptr;
    ChoiceChip *_generate = nullptr;
    FlowLayout *_chips = nullptr;
    NoteBox *_generateNote = nullptr;
    QWidget *_addressBlock = nullptr;
    InputField *_address = nullptr;
    InputField *_label = nullptr;
    PrimaryButton *_submitButton = nullptr;
};

// Opens the add-wallet dialog over `screen`; true once a wallet was added or generated.
QCoro::Task<bool> showWalletFormDialog(QWidget *screen);

} // namespace talvix
