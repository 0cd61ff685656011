/*
 * Builds a form of three masked password fields and sends the change through the form helper of
 * the base dialog. Both the button and a submit from the last field lead to _submit(), which
 * checks the texts with _validate() and sends them only when no rule is broken. A broken rule is
 * shown through the same form helper that runs the request. On success a toast appears and the
 * dialog closes with true.
 */
#include "change-password-dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/account/user.service.h"
#include "widgets/app-toast.h"
#include "widgets/form-banner.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// A caption over a masked dialog field with its own eye.
InputField *addPasswordField(QVBoxLayout *column, const QString &caption, const QString &objectName,
                             const QString &placeholder)
{
    // Capitals serve the visible caption only: "NEW PASSWORD" is handed to the field as "New
    // password".
    auto *field = new InputField(caption.left(1) + caption.mid(1).toLower(), {}, placeholder);
    field->edit()->setObjectName(objectName);
    field->setDialogLook();
    field->setSecret(true);
    column->addWidget(fieldCaption(caption));
    column->addSpacing(8);
    column->addWidget(field);
    column->addSpacing(16);
    return field;
}
} // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget *parent) : FormDialog(400, 1.0, parent)
{
    setObjectName(QStringLiteral("changePasswordDialog"));
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("changePasswordCloseButton"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        // Leaving by this button pops the route without a result, unlike the true given after a
        // successful change.
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    setHeader(dialogHeader(nullptr, QStringLiteral("Change password"), close, 18, QFont::Bold));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *error = new FormBanner(FormBanner::Kind::error, 16);
    error->setObjectName(QStringLiteral("changePasswordError"));
    form().setErrorView(error);
    column->addWidget(error);
    // The column is the layout of body, so adding a field makes body its parent; the three members
    // only point at the fields and must not delete them.
    _current = addPasswordField(column, QStringLiteral("CURRENT PASSWORD"),
                                QStringLiteral("currentPasswordField"), QStringLiteral("••••••••"));
    _new = addPasswordField(column, QStringLiteral("NEW PASSWORD"), QStringLiteral("newPasswordField"),
                            QStringLiteral("At least 8 characters"));
    _confirmation = addPasswordField(column, QStringLiteral("CONFIRM NEW PASSWORD"),
                                     QStringLiteral("confirmPasswordField"), QStringLiteral("••••••••"));
    connect(_confirmation, &InputField::submitted, this, [this] { detach(_submit()); });
    column->addSpacing(8);
    auto *update = new PrimaryButton(QStringLiteral("Update password"));
    update->setObjectName(QStringLiteral("updatePasswordButton"));
    update->setCompact(46);
    form().setButton(update);
    connect(update, &QAbstractButton::clicked, this, [this] { detach(_submit()); });
    column->addWidget(update);
    focusWhenShown(_current->edit());
    // Tab goes through the three fields first and reaches their eyes afterwards, so typing all the
    // passwords is not interrupted by the toggles.
    chainTabOrder({_current->edit(), _new->edit(), _confirmation->edit(), _current->visibilityToggle(),
                   _new->visibilityToggle(), _confirmation->visibilityToggle(), update});
    setBody(body);
}

// The order of the checks decides which text appears when several rules are broken. With
// "abcdefgh" as both current and new password and "x" as confirmation, the user reads that the new
// one must differ, not that the two do not match.
std::optional<QString> ChangePasswordDialog::_validate(const QString &current, const QString &next,
                                                       const QString &confirmation)
{
    if (current.isEmpty() || next.isEmpty() || confirmation.isEmpty())
        return QStringLiteral("Please fill in all fields.");
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts
    // as two. Lengths 8 and 128 pass; 7 and 129 do not.
    if (next.size() < 8)
        return QStringLiteral("New password must be at least 8 characters.");
    if (next.size() > 128)
        return QStringLiteral("New password must be at most 128 characters.");
    if (next == current)
        return QStringLiteral("The new password must be different from the current one.");
    if (confirmation != next)
        return QStringLiteral("New passwords do not match.");
    return std::nullopt;
}

QCoro::Task<> ChangePasswordDialog::_submit()
{
    // The submit signal of the last field does not pass through the button, so a second request
    // has to be stopped here.
    if (form().isSending())
        co_return;
    // Exactly as typed: blanks at either end are part of a password.
    const QString current = _current->text();
    const QString next = _new->text();
    if (const auto problem = _validate(current, next, _confirmation->text())) {
        form().showError(problem);
        co_return;
    }
    // The texts are captured by value, so what is sent is what was checked, even if a field is
    // edited meanwhile.
    const auto change = [this, current, next] { return _users.changePassword(current, next); };
    const auto changed = [this](const Accepted &) {
        AppToast::success(QStringLiteral("Password changed successfully"));
        closeWith(true);
    };
    co_await form().send(change, changed);
}

} // namespace talvix
