#pragma once

#include <QImage>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "widgets/dialog-panel.h"

#include <optional>

namespace talvix {

class InputField;
class PrimaryButton;
class TextView;

// Turns on the second factor: shows the secret as a QR code and as text, checks a first code from the
// authenticator app, then shows the one-time backup codes.
class TwoFactorSetupDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit TwoFactorSetupDialog(QWidget *parent = nullptr);

private:
    QWidget *buildHeader();
    void _buildContent();
    QWidget *_buildSetupForm();
    QWidget *_buildBackupCodes();
    void _refreshForm();
    void _close();
    QCoro::Task<> _loadSetup();
    QCoro::Task<> _enable();

    std::optional<QString> _secret;
    QImage _qrCode;
    std::optional<QStringList> _backupCodes;
    bool _loading = true;
    bool _enabling = false;
    std::optional<QString> _error;
    std::optional<QString> _loadError;
    InputField *_code = nullptr;
    TextView *_codeError = nullptr;
    PrimaryButton *_enableButton = nullptr;
};

// Opens the set-up dialog over `screen`; true when it was closed after the factor was turned on.
QCoro::Task<bool> showTwoFactorSetupDialog(QWidget *screen);

} // namespace talvix
