#pragma once

#include <QCoro/QCoroTask>

#include "widgets/form-dialog.h"

#include <optional>

namespace talvix {

class InputField;
class PrimaryButton;

// Asks for the authenticator code during a two-factor sign-in and stores the session when the service
// accepts it.
class TwoFactorVerifyDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit TwoFactorVerifyDialog(QString tempToken, QWidget *parent = nullptr);

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    // "Verify" takes a whole code, and no second one while one is checked.
    void _refresh();
    void _close();
    QCoro::Task<> _verify();

    QString _tempToken;
    InputField *_code = nullptr;
    PrimaryButton *_verifyButton = nullptr;
};

// Opens the code dialog over `screen`; true once the code was accepted and the session stored, false when
// the user closed it.
QCoro::Task<bool> showTwoFactorVerifyDialog(QWidget *screen, QString tempToken);

} // namespace talvix
