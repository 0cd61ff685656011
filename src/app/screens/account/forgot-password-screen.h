#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/account/auth.service.h"

#include <optional>

namespace talvix {

class FormBanner;
class FormSubmit;
class InputField;
class PrimaryButton;
class TextView;

// Sets a new password in three steps: the account's e-mail address, the 6-digit code mailed to it, the new
// password. Closes with the address once the password is reset; the user is not signed in.
class ForgotPasswordScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Step
    {
        email,
        otp,
        password,
    };

    explicit ForgotPasswordScreen(std::optional<QString> initialEmail = {}, QWidget *parent = nullptr);

    Step step() const { return _step; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_buildEmailStep();
    QWidget *_buildOtpStep();
    QWidget *_buildPasswordStep();
    void _show(Step step);
    void _setBanners(const std::optional<QString> &error, const std::optional<QString> &info = {});
    QString _email() const;
    QCoro::Task<> _sendCode();
    QCoro::Task<> _verifyCode();
    QCoro::Task<> _resendCode();
    QCoro::Task<> _resetPassword();
    void _back();

    Step _step = Step::email;
    AuthService _auth;
    FormSubmit *_submit = nullptr;
    QString _resetToken;
    TextView *_title = nullptr;
    TextView *_subtitle = nullptr;
    FormBanner *_errorBanner = nullptr;
    FormBanner *_infoBanner = nullptr;
    QList<QWidget *> _steps;
    QList<PrimaryButton *> _buttons;
    InputField *_emailField = nullptr;
    InputField *_code = nullptr;
    InputField *_newPassword = nullptr;
    InputField *_confirmation = nullptr;
};

} // namespace talvix
