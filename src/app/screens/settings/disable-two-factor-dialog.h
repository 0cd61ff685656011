#pragma once

#include <QCoro/QCoroTask>

#include "widgets/form-dialog.h"

namespace talvix {

class InputField;
class TextLink;
class TextView;

// Turns the second factor off after the account password and an authenticator code or a backup code.
// Closes with true once the service turned it off, false on "Cancel".
class DisableTwoFactorDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit DisableTwoFactorDialog(QWidget *parent = nullptr);

private:
    QCoro::Task<> _submit();
    void _setBackupMode(bool backup);
    // Keeps typing within the mode's length while a longer code typed in the other mode stays.
    void _limitCode();

    bool _backupMode = false;
    InputField *_password = nullptr;
    TextView *_codeCaption = nullptr;
    InputField *_code = nullptr;
    TextLink *_switchMode = nullptr;
};

// Opens the dialog over `view`; true when the second factor was turned off.
QCoro::Task<bool> showDisableTwoFactorDialog(QWidget *view);

} // namespace talvix
