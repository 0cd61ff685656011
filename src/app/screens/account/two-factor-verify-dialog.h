#pragma once

#include <QCoro/QCoroTask>

#include "widgets/dialog-panel.h"

#include <optional>

namespace talvix {

class IconButton;
class InputField;
class PrimaryButton;
class TextView;

// Asks for the authenticator code during a two-factor sign-in and stores the session when the service
// accepts it.
class TwoFactorVerifyDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit TwoFactorVerifyDialog(QString tempToken, QWidget *parent = nullptr);

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    void _refresh();
    void _close();
    QCoro::Task<> _verify();
    void _setError(const std::optional<QString> &error);

    QString _tempToken;
    bool _verifying = false;
    IconButton *_closeButton = nullptr;
    InputField *_code = nullptr;
    QWidget *_errorRow = nullptr;
    TextView *_error = nullptr;
    PrimaryButton *_verifyButton = nullptr;
};

// Opens the code dialog over `screen`; true once the code was accepted and the session stored, false when
// the user closed it.
QCoro::Task<bool> showTwoFactorVerifyDialog(QWidget *screen, QString tempToken);

} // namespace talvix
