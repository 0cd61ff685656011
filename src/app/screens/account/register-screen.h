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
class SocialButton;

// Creates an account from a username, an e-mail address and a password. Closes with the new username
// (the account is not signed in); a Google sign-up signs in and shows the home shell instead.
class RegisterScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget *parent = nullptr);

private:
    // The first rule the form breaks, as the text to show; none when it may be sent.
    static std::optional<QString> _validate(const QString &username, const QString &email,
                                            const QString &password, const QString &confirmation);
    QWidget *_buildForm();
    QCoro::Task<> _register();
    QCoro::Task<> _loginWithGoogle();

    AuthService _auth;
    FormSubmit *_submit = nullptr;
    InputField *_username = nullptr;
    InputField *_email = nullptr;
    InputField *_password = nullptr;
    InputField *_confirmation = nullptr;
    PrimaryButton *_create = nullptr;
    SocialButton *_google = nullptr;
    FormBanner *_errorBanner = nullptr;
};

} // namespace talvix
