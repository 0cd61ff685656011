#include "confirm-password-dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/account/auth.service.h"
#include "services/account/user.service.h"
#include "services/shared-texts.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/form-focus.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

ConfirmPasswordDialog::ConfirmPasswordDialog(QWidget *parent) : DialogPanel(380, 1.0, parent)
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
    _error = new TextView(
        {}, TextView::font(12), [](const AppColors &) { return AppColors::loss(); }, 3);
    _error->setObjectName(QStringLiteral("confirmPasswordError"));
    setAccessibleRole(_error, QAccessible::AlertMessage);
    _error->setContentsMargins(0, 8, 0, 0);
    _error->hide();
    column->addWidget(_error);
    column->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    _cancel = new TextButton(QStringLiteral("Cancel"), {}, TextButton::Style::plain);
    _cancel->setColourRole([](const AppColors &c) { return c.text(0.6); });
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(_cancel, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), false);
    });
    buttons->addWidget(_cancel);
    _confirmButton = new PrimaryButton(QStringLiteral("Confirm"));
    _confirmButton->setObjectName(QStringLiteral("confirmButton"));
    _confirmButton->setCompact(38);
    _confirmButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _confirmButton->setFixedWidth(104);
    connect(_confirmButton, &QAbstractButton::clicked, this, [this] { detach(_confirm()); });
    buttons->addWidget(_confirmButton);
    column->addLayout(buttons);
    setBody(body);
    detach(_loadUsername());
}

QCoro::Task<> ConfirmPasswordDialog::_loadUsername()
{
    QPointer self(this);
    try {
        UserService users;
        const std::optional<UserProfile> profile = co_await users.fetchMe();
        if (self && profile)
            _username = profile->username;
    } catch (const std::exception &e) {
        // Shown only when the user confirms without it.
        qWarning().noquote() << "❌ Profile load error:" << e.what();
    }
}

void ConfirmPasswordDialog::_setBusy(bool busy)
{
    _busy = busy;
    _password->setEnabled(!busy);
    _cancel->setEnabled(!busy);
    _confirmButton->setBusy(busy);
}

void ConfirmPasswordDialog::_setError(const std::optional<QString> &error)
{
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    refit();
    if (error)
        AccessibleAlerts::announce(_error, *error);
}

QCoro::Task<> ConfirmPasswordDialog::_confirm()
{
    if (_busy)
        co_return;
    if (!_username || _username->isEmpty()) {
        _setError(QStringLiteral("Could not read your account. Try again."));
        co_return;
    }
    const QString password = _password->text(); // exactly as typed
    if (password.isEmpty()) {
        _setError(QStringLiteral("Enter your password."));
        co_return;
    }
    QPointer self(this);
    _setBusy(true);
    _setError(std::nullopt);
    std::optional<QString> error;
    try {
        AuthService auth;
        const LoginResult result = co_await auth.login(*_username, password, true);
        if (!self)
            co_return;
        if (result.success) {
            if (Navigator *navigator = Navigator::of(this))
                navigator->popRoute(Navigator::routeOf(this), true);
            co_return;
        }
        error = QStringLiteral("Incorrect password.");
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Confirm password error:" << e.what();
        if (!self)
            co_return;
        error = kConnectionErrorText;
    }
    _setBusy(false);
    _setError(error);
    _password->edit()->setFocus();
}

} // namespace talvix
