#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/account/auth.service.h"

#include <optional>

namespace talvix {

class CheckRow;
class FormBanner;
class FormSubmit;
class InputField;
class PrimaryButton;
class SocialButton;

// The signed-out user's screen: password sign-in, with the second factor when the account has one, or
// Google sign-in in the browser. On success it gives its place to the home shell. It opens registration
// and password reset, and reports what they did in its banner.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);

private:
    QWidget *_buildForm();
    QCoro::Task<> _login();
    QCoro::Task<ApiResult<bool>> _signInSteps(QString identifier, QString password, bool rememberMe);
    QCoro::Task<> _loginWithGoogle();
    QCoro::Task<> _openRegister();
    QCoro::Task<> _openForgotPassword();
    void _openHome();
    void _setSuccess(const std::optional<QString> &text);

    AuthService _auth;
    FormSubmit *_submit = nullptr;
    InputField *_identifier = nullptr;
    InputField *_password = nullptr;
    CheckRow *_rememberMe = nullptr;
    PrimaryButton *_signIn = nullptr;
    SocialButton *_google = nullptr;
    FormBanner *_errorBanner = nullptr;
    FormBanner *_successBanner = nullptr;
};

} // namespace talvix
