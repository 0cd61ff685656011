/*
 * Shows a modal window that asks for a password, gives it to the caller's check, and stays open
 * until the check accepts one or the user cancels. ask() creates the prompt, waits for its
 * finished signal and then disposes of it. Meanwhile the confirm button and the field's submit
 * signal both start _confirm(), whose accept() ends that wait. Both coroutines watch the prompt
 * through a QPointer, because it can be destroyed while they are suspended.
 */
#include "owner-password-prompt.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include "core/detach.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/outline-button.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
const QString kWrongPasswordText = QStringLiteral("Wrong password. Try again.");
} // namespace

OwnerPasswordPrompt::OwnerPasswordPrompt(const QString &reason, const QString &userName, Check check,
                                         QWidget *parent)
    : QDialog(parent), _check(std::move(check)),
      _password(new InputField(QStringLiteral("Password"), QStringLiteral("lock_outline"),
                               QStringLiteral("Password"))),
      _confirmButton(new PrimaryButton(QStringLiteral("Confirm"))),
      _error(new TextView(
          {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 2))
{
    setObjectName(QStringLiteral("ownerPasswordPrompt"));
    setWindowTitle(reason); // what the window is named to screen readers and window lists
    // A dialog is a window of its own and does not inherit its parent's palette, so it takes one
    // here, from the theme at this moment.
    setPalette(ThemeController::instance().isDark() ? AppColors::darkTheme() : AppColors::lightTheme());
    setAutoFillBackground(true);
    setMinimumWidth(380);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *title = new TextView(
        reason, TextView::font(17, QFont::DemiBold), [](const AppColors &c) { return c.text(); }, 3);
    title->setObjectName(QStringLiteral("ownerPromptReason"));
    setAccessibleRole(title, QAccessible::Heading);
    column->addWidget(title);
    column->addWidget(new TextView(
        QStringLiteral("Enter the password of %1 to continue.").arg(userName), TextView::font(13),
        [](const AppColors &c) { return c.text(0.55); }, 2));
    _password->setSecret(true);
    _password->edit()->setObjectName(QStringLiteral("ownerPasswordField"));
    column->addWidget(_password);
    _error->setObjectName(QStringLiteral("ownerPromptError"));
    setAccessibleRole(_error, QAccessible::AlertMessage);
    _error->hide();
    column->addWidget(_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = new OutlineButton(QStringLiteral("Cancel"), QStringLiteral("close"));
    cancel->setObjectName(QStringLiteral("ownerPromptCancel"));
    _confirmButton->setObjectName(QStringLiteral("ownerPromptConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(_confirmButton);
    column->addLayout(buttons);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(_confirmButton, &QAbstractButton::clicked, this, [this] { detach(_confirm()); });
    connect(_password, &InputField::submitted, this, [this] { detach(_confirm()); });
    _password->edit()->setFocus();
}

// One try: the button or the field can start it, and a second start while a check runs is dropped.
QCoro::Task<> OwnerPasswordPrompt::_confirm()
{
    if (_checking)
        co_return;
    QPointer self(this);
    _checking = true;
    _confirmButton->setBusy(true);
    QString typed = _password->text();
    QByteArray secret = typed.toUtf8();
    typed.fill(QLatin1Char('\0'));
    // Emptied before the check starts, so that the next try begins with an empty field.
    clear();
    // Moved, not copied: the check scrubs the one copy of the bytes.
    QCoro::Task<bool> checking = _check(std::move(secret));
    const bool right = co_await std::move(checking);
    // The coroutine frame outlives the prompt, so no member may be touched past this point once
    // the prompt is gone.
    if (!self)
        co_return; // cancelled meanwhile
    _checking = false;
    _confirmButton->setBusy(false);
    if (right) {
        // Emits finished with Accepted, which resumes ask().
        accept();
        co_return;
    }
    _error->setText(kWrongPasswordText);
    _error->show();
    AccessibleAlerts::announce(_error, kWrongPasswordText);
    _password->edit()->setFocus(Qt::OtherFocusReason);
}

void OwnerPasswordPrompt::clear()
{
    _password->edit()->clear();
}

QCoro::Task<bool> OwnerPasswordPrompt::ask(QString reason, QString userName, Check check)
{
    // With no navigator the prompt has no parent and stands as a window by itself.
    Navigator *navigator = navigatorKey().current();
    // Deleted here, not on close: the awaiter resumes through the prompt's own queued connection.
    QPointer prompt = new OwnerPasswordPrompt(reason, userName, std::move(check),
                                              navigator ? navigator->window() : nullptr);
    // Set before show(): Qt does not apply a new modality to a window that is already visible.
    prompt->setWindowModality(Qt::ApplicationModal);
    prompt->show();
    const int result = co_await qCoro(prompt.data(), &QDialog::finished);
    // With no prompt left to read from, the answer is the same as for a cancel.
    if (!prompt)
        co_return false;
    // A cancel can leave typed text behind; after an accepted try _confirm() has already emptied
    // the field.
    prompt->clear();
    prompt->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace talvix
