#pragma once

#include <QImage>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "services/account/auth.service.h"
#include "state/load.h"
#include "widgets/form-dialog.h"

#include <optional>

namespace talvix {

class InputField;
class PrimaryButton;

// Turns on the second factor: shows the secret as a QR code and as text, checks a first code from the
// authenticator app, then shows the one-time backup codes.
class TwoFactorSetupDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit TwoFactorSetupDialog(QWidget *parent = nullptr);

private:
    QWidget *buildHeader();
    void _buildContent();
    QWidget *_buildSetupForm();
    QWidget *_buildBackupCodes();
    // "Verify & enable" takes a whole code, and no second one while one is checked.
    void _refreshForm();
    void _close();
    void _showSetup(const TwoFactorSetup &setup);
    QCoro::Task<> _enable();

    std::optional<QString> _secret;
    QImage _qrCode;
    std::optional<QStringList> _backupCodes;
    std::optional<QString> _loadError;
    Load<TwoFactorSetup> _setup{[] { return AuthService::setupTwoFactor(); },
                                [this](const TwoFactorSetup &setup) { _showSetup(setup); }};
    InputField *_code = nullptr;
    PrimaryButton *_enableButton = nullptr;
};

// Opens the set-up dialog over `screen`; true when it was closed after the factor was turned on.
QCoro::Task<bool> showTwoFactorSetupDialog(QWidget *screen);

} // namespace talvix
