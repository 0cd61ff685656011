#pragma once

#include <QCoro/QCoroTask>

#include "widgets/dialog-panel.h"

#include <optional>

namespace talvix {

class InputField;
class PrimaryButton;
class TextButton;
class TextView;

// Asks for the account password before unlocking by the device owner's check is turned on, and proves it
// by signing in again with it (remembered). Closes with true once confirmed, false on "Cancel".
class ConfirmPasswordDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit ConfirmPasswordDialog(QWidget *parent = nullptr);

private:
    QCoro::Task<> _loadUsername();
    QCoro::Task<> _confirm();
    void _setBusy(bool busy);
    void _setError(const std::optional<QString> &error);

    std::optional<QString> _username;
    bool _busy = false;
    InputField *_password = nullptr;
    TextView *_error = nullptr;
    TextButton *_cancel = nullptr;
    PrimaryButton *_confirmButton = nullptr;
};

} // namespace talvix
