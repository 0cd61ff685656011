/*
 * Builds the signed-out form and runs what its buttons and links start, each as a detached
 * coroutine. A password sign-in goes from _login through FormSubmit::send into _signInSteps, and
 * ends in _openHome or back on the form. Google sign-in goes round send, so the busy flag of its
 * button holds back a second click, but its error goes to the same FormSubmit. Registration and
 * password reset are pushed as routes whose result, if there is one, leads to the success banner.
 * These three hold a QPointer to the screen, which may be gone after the wait, and test it before
 * they touch members again.
 */
#include "login-screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/account/email-pattern.h"
#include "screens/account/forgot-password-screen.h"
#include "screens/account/google-sign-in.h"
#include "screens/account/register-screen.h"
#include "screens/account/signed-out-layout.h"
#include "screens/account/two-factor-verify-dialog.h"
#include "services/account/auth.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-root.h"
#include "widgets/check-row.h"
#include "widgets/form-banner.h"
#include "widgets/form-focus.h"
#include "widgets/form-submit.h"
#include "widgets/icon-button.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/prompt-row.h"
#include "widgets/social-button.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
const QString kEmptyFieldsText = QStringLiteral("Please enter email and password.");

const HeroCopy kHero{QStringLiteral("Your markets,"),
                     QStringLiteral("your edge."),
                     {QStringLiteral("Professional-grade trading tools with real-time"),
                      QStringLiteral("analytics, portfolio tracking, and smart alerts"),
                      QStringLiteral("— all in one place.")}};
} // namespace

// _buildForm runs in here and fills the widget pointers, which is why the other methods use them
// without a null test.
LoginScreen::LoginScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SignedOutLayout(kHero, _buildForm()));
}

QWidget *LoginScreen::_buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *heading = new TextView(QStringLiteral("Sign in"), TextView::font(26, QFont::Bold),
                                 [](const AppColors &c) { return c.text(); });
    setAccessibleRole(heading, QAccessible::Heading);
    heading->setObjectName(QStringLiteral("loginHeading"));
    column->addWidget(heading);
    column->addSpacing(6);
    auto *createAccount = new TextLink(QStringLiteral("Create one free"), 14);
    createAccount->setObjectName(QStringLiteral("createAccountLink"));
    connect(createAccount, &QAbstractButton::clicked, this, [this] { detach(_openRegister()); });
    column->addWidget(new PromptRow(QStringLiteral("Don't have an account? "), createAccount));
    column->addSpacing(32);

    _successBanner = new FormBanner(FormBanner::Kind::success, 20);
    _successBanner->setObjectName(QStringLiteral("successBanner"));
    column->addWidget(_successBanner);
    _errorBanner = new FormBanner(FormBanner::Kind::error, 20);
    _errorBanner->setObjectName(QStringLiteral("errorBanner"));
    column->addWidget(_errorBanner);
    // The error banner must exist before it is handed over; the button follows further down, once
    // it is made.
    _submit = new FormSubmit(this);
    _submit->setErrorView(_errorBanner);

    column->addWidget(fieldCaption(QStringLiteral("USERNAME")));
    column->addSpacing(8);
    _identifier = new InputField(QStringLiteral("Username or email"), QStringLiteral("mail_outline"),
                                 QStringLiteral("you@example.com"));
    _identifier->edit()->setObjectName(QStringLiteral("identifierField"));
    _identifier->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(_identifier);
    column->addSpacing(20);

    auto *passwordCaption = new QHBoxLayout;
    passwordCaption->setSpacing(12);
    passwordCaption->addWidget(fieldCaption(QStringLiteral("PASSWORD")), 1);
    auto *forgot = new TextLink(QStringLiteral("Forgot password?"), 13);
    forgot->setObjectName(QStringLiteral("forgotPasswordLink"));
    connect(forgot, &QAbstractButton::clicked, this, [this] { detach(_openForgotPassword()); });
    passwordCaption->addWidget(forgot);
    column->addLayout(passwordCaption);
    column->addSpacing(8);
    _password = new InputField(QStringLiteral("Password"), QStringLiteral("lock_outline"),
                               QStringLiteral("••••••••"));
    _password->edit()->setObjectName(QStringLiteral("passwordField"));
    _password->setSecret(true);
    // Enter takes the same path as the button, and _login itself turns away a second start.
    connect(_password, &InputField::submitted, this, [this] { detach(_login()); });
    column->addWidget(_password);
    column->addSpacing(20);

    _rememberMe = new CheckRow(QStringLiteral("Remember me for 30 days"));
    _rememberMe->setObjectName(QStringLiteral("rememberMe"));
    column->addWidget(_rememberMe);
    column->addSpacing(24);

    _signIn = new PrimaryButton(QStringLiteral("Sign in"), QStringLiteral("arrow_forward"));
    _signIn->setObjectName(QStringLiteral("signInButton"));
    _submit->setButton(_signIn);
    connect(_signIn, &QAbstractButton::clicked, this, [this] { detach(_login()); });
    _google = addFormEnd(column, _signIn);
    connect(_google, &QAbstractButton::clicked, this, [this] { detach(_loginWithGoogle()); });

    // The name, Tab, the password, Enter: the links come after the form.
    focusWhenShown(_identifier->edit());
    // In order of creation, "Create one free" would come first and "Forgot password?" would stand
    // between the two fields. The chain is set last because it needs all these widgets to exist.
    chainTabOrder({_identifier->edit(), _password->edit(), _password->visibilityToggle(), _rememberMe,
                   _signIn, _google, forgot, createAccount});
    return form;
}

void LoginScreen::_setSuccess(const std::optional<QString> &text)
{
    _successBanner->setMessage(text);
}

void LoginScreen::_openHome()
{
    // The home shell replaces this route instead of covering it, so going back does not lead to
    // the sign-in form. Without a navigator nothing happens.
    if (Navigator *navigator = Navigator::of(this))
        detach(navigator->pushReplacement(new PageRoute(AppRoot::instance().makeHome())));
}

QCoro::Task<> LoginScreen::_login()
{
    if (_submit->isSending())
        co_return; // Enter while a sign-in is under way
    // Blanks around the name are dropped: " ana " is sent as "ana", and a name of blanks alone
    // counts as empty below.
    const QString identifier = _identifier->text().trimmed();
    // The password goes out exactly as typed, and a password of blanks is a password.
    const QString password = _password->text();
    // Stops here without a request. Three blanks as the password pass this test, three blanks as
    // the name do not.
    if (identifier.isEmpty() || password.isEmpty()) {
        _submit->showError(kEmptyFieldsText);
        co_return;
    }
    // A message left from registration or a reset would otherwise stand beside the outcome of this
    // attempt.
    _setSuccess(std::nullopt);
    // The values are copied at this moment, so edits to the form during the request do not change
    // what is sent. _signInSteps takes its strings by value too, which keeps them alive in the
    // coroutine across its waits.
    const auto signIn = [this, identifier, password, rememberMe = _rememberMe->isChecked()] {
        return _signInSteps(identifier, password, rememberMe);
    };
    // False is no failure: the code dialog was closed, so the form stays as it is and no error is
    // shown.
    const auto signedIn = [this](bool verified) {
        if (verified)
            _openHome();
    };
    // The password field keeps what was typed, chosen, so that the next try replaces it (a password field
    // reads as empty, and typing after its hidden text would add to it).
    const auto refused = [this](const ApiFailure &) {
        _password->edit()->setFocus(Qt::OtherFocusReason);
        _password->edit()->selectAll();
    };
    co_await _submit->send(signIn, signedIn, refused);
}

// The sign-in and, for an account with a second factor, the code asked in a dialog: the form stays busy
// until both are over. True once signed in; false when the code dialog was closed.
QCoro::Task<ApiResult<bool>> LoginScreen::_signInSteps(QString identifier, QString password, bool rememberMe)
{
    // Taken before the first wait, since afterwards it is the only way to learn whether the screen
    // still exists.
    QPointer self(this);
    const ApiResult<LoginResult> result = co_await _auth.login(identifier, password, rememberMe);
    if (!result)
        co_return result.failure();
    // Without a temporary token there is no second step and the sign-in is complete. This comes
    // before the test of self because it needs nothing from the screen.
    if (!result->tempToken)
        co_return true;
    if (!self)
        co_return false; // the screen was closed while waiting: nothing to ask the code on
    // The screen is the dialog's parent, hence the test just above. The token from the first step
    // ties the code to this sign-in.
    const bool verified = co_await showTwoFactorVerifyDialog(this, *result->tempToken);
    co_return verified;
}

QCoro::Task<> LoginScreen::_loginWithGoogle()
{
    if (_google->isBusy())
        co_return; // the browser is already waiting for this sign-in
    QPointer self(this);
    // Both banners are emptied before the wait, so that an earlier message does not seem to belong
    // to this attempt.
    _submit->showError(std::nullopt);
    _setSuccess(std::nullopt);
    const std::optional<QString> error = co_await signInWithGoogle(_google);
    if (!self)
        co_return;
    // An empty optional means success here, the reverse of the routes below, where an empty result
    // means that nothing was done.
    if (error)
        _submit->showError(error);
    else
        _openHome();
}

QCoro::Task<> LoginScreen::_openRegister()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // The pushed screen can stay open for long, and this one may be destroyed in the meantime.
    QPointer self(this);
    auto *route = new PageRoute(new RegisterScreen);
    const std::optional<QVariant> username = co_await navigator->push(route);
    // Closed without a new account, the route gives no value, and the fields and banners stay as
    // they were.
    if (!self || !username)
        co_return;
    // The new name is filled in so that only the password is left to type.
    _identifier->edit()->setText(username->toString());
    _submit->showError(std::nullopt);
    _setSuccess(QStringLiteral("Account created successfully! Please sign in."));
}

QCoro::Task<> LoginScreen::_openForgotPassword()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer self(this);
    const QString identifier = _identifier->text().trimmed();
    // The field takes a user name or an address, but the reset starts from an address. Text that
    // isEmailAddress accepts is passed on; a plain name such as "ana" is not, and the reset screen
    // then starts without one.
    const std::optional<QString> initialEmail =
        isEmailAddress(identifier) ? std::optional<QString>(identifier) : std::nullopt;
    auto *route = new PageRoute(new ForgotPasswordScreen(initialEmail));
    const std::optional<QVariant> email = co_await navigator->push(route);
    // No value means that the reset was not finished, so no success may be reported.
    if (!self || !email)
        co_return;
    _submit->showError(std::nullopt);
    _setSuccess(QStringLiteral("Password reset! Sign in with your new password."));
}

} // namespace talvix
