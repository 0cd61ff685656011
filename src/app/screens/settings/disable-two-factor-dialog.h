#pragma once

#include <QCoro/QCoroTask>

#include "widgets/dialog-panel.h"

namespace talvix {

class FormBanner;
class InputField;
class OutlineButton;
class PrimaryButton;
class TextLink;
class TextView;

// Turns the second factor off after the account password and an authenticator code or a backup code.
// Closes with true once the service turned it off, false on "Cancel".
class DisableTwoFactorDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit DisableTwoFactorDialog(QWidget *parent = nullptr);

private:
    QCoro::Task<> _submit();
    void _setBackupMode(bool backup);
    void _setBusy(bool busy);
    void _setError(const std::optional<QString> &error);
    // Keeps typing within the mode's length while a longer code typed in the other mode stays.
    void _limitCode();

    bool _busy = false;
    bool _backupMode = false;
    InputField *_password = nullptr;
    TextView *_codeCaption = nullptr;
    InputField *_code = nullptr;
    TextLink *_switchMode = nullptr;
    FormBanner *_error = nullptr;
    OutlineButton *_cancel = nullptr;
    PrimaryButton *_disable = nullptr;
};

// Opens the dialog over `view`; true when the second factor was turned off.
QCoro::Task<bool> showDisableTwoFactorDialog(QWidget *view);

} // namespace talvix
