/*
 * Shows one password field and proves the password by a fresh sign-in. The user name is not asked
 * for: the constructor starts loading the profile, which fills _username, and _confirm() sends
 * nothing until a name is there. _confirm() then gives the form helper two steps: signInAgain() as
 * the request, and closing with true as what follows success. Texts from the local checks go
 * through the same form helper.
 */
#include "confirm-password-dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/account/auth.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/form-focus.h"
#include "widgets/input-field.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// Signs in again, remembered; a refusal says the password is wrong.
QCoro::Task<ApiResult<LoginResult>> signInAgain(QString username, QString password)
{
    // A coroutine can outlive the expression that started it, so the name and password are
    // parameters by value, and this service object stays in the coroutine's frame until the login
    // has answered.
    AuthService auth;
    ApiResult<LoginResult> result = co_await auth.login(username, password, true);
    // Only a refusal is reworded, and it keeps its kind and status; another failure passes through
    // with its own text.
    if (result.failedWith(ApiFailureKind::refused))
        co_return ApiFailure{ApiFailureKind::refused, QStringLiteral("Incorrect password."),
                             result.failure().status};
    co_return result;
}
} // namespace

ConfirmPasswordDialog::ConfirmPasswordDialog(QWidget *parent) : FormDialog(380, 1.0, parent)
{
    setObjectName(QStringLiteral("confirmPasswordDialog"));
    setHeader(dialogHeader(nullptr, QStringLiteral("Confirm your password"), nullptr, 18, QFont::Bold));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TextView(
        QStringLiteral("To turn on Touch ID unlock, confirm your password so we can "
                       "keep you signed in on this Mac."),
        TextView::font(13), [](const AppColors &c) { return c.text(0.5); }, 4));
    column->addSpacing(16);
    _password = new InputField(QStringLiteral("Password"), {}, QStringLiteral("Password"));
    _password->edit()->setObjectName(QStringLiteral("confirmPasswordField"));
    focusWhenShown(_password->edit());
    _password->edit()->setEchoMode(QLineEdit::Password);
    _password->setDialogLook();
    connect(_password, &InputField::submitted, this, [this] { detach(_confirm()); });
    column->addWidget(_password);
    auto *error = new TextView(
        {}, TextView::font(12), [](const AppColors &) { return AppColors::loss(); }, 3);
    error->setObjectName(QStringLiteral("confirmPasswordError"));
    setAccessibleRole(error, QAccessible::AlertMessage);
    error->setContentsMargins(0, 8, 0, 0);
    // A hidden widget takes no room in the layout, so no gap is left under the field before there
    // is an error.
    error->hide();
    form().setErrorView(error, error);
    // The field is among the widgets disabled during a request, and a disabled widget loses the
    // keyboard focus. A failure asks for it back so that the user can retype at once.
    connect(&form(), &FormSubmit::failed, _password->edit(), [this] { _password->edit()->setFocus(); });
    column->addWidget(error);
    column->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = new TextButton(QStringLiteral("Cancel"), {}, TextButton::Style::plain);
    cancel->setColourRole([](const AppColors &c) { return c.text(0.6); });
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    buttons->addWidget(cancel);
    auto *confirm = new PrimaryButton(QStringLiteral("Confirm"));
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setCompact(38);
    confirm->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    confirm->setFixedWidth(104);
    form().setButton(confirm);
    form().disableWhileSending({_password, cancel});
    connect(confirm, &QAbstractButton::clicked, this, [this] { detach(_confirm()); });
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    setBody(body);
    // Started last, when the form is complete. The user can type while the name is still on its
    // way.
    _profile.start();
}

QCoro::Task<> ConfirmPasswordDialog::_confirm()
{
    if (form().isSending())
        co_return;
    // An unset name may mean that the profile is still loading or that loading it failed; the user
    // reads the same text for both.
    if (!_username || _username->isEmpty()) {
        form().showError(QStringLiteral("Could not read your account. Try again."));
        co_return;
    }
    const QString password = _password->text(); // exactly as typed
    if (password.isEmpty()) {
        form().showError(QStringLiteral("Enter your password."));
        co_return;
    }
    // Copies go into the request, so it does not read the dialog's members once it is under way.
    const QString username = *_username;
    const auto check = [username, password] { return signInAgain(username, password); };
    const auto confirmed = [this](const LoginResult &) { closeWith(true); };
    co_await form().send(check, confirmed);
}

} // namespace talvix
