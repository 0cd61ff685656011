#include "owner-password-prompt.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include "services/shell/theme-controller.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/outline-button.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

namespace talvix {

OwnerPasswordPrompt::OwnerPasswordPrompt(const QString &reason, const QString &userName, QWidget *parent)
    : QDialog(parent), _password(new InputField(QStringLiteral("Password"), QStringLiteral("lock_outline"),
                                                QStringLiteral("Password")))
{
    setObjectName(QStringLiteral("ownerPasswordPrompt"));
    setWindowTitle(QStringLiteral("Talvix"));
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

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = new OutlineButton(QStringLiteral("Cancel"), QStringLiteral("close"));
    cancel->setObjectName(QStringLiteral("ownerPromptCancel"));
    auto *confirm = new PrimaryButton(QStringLiteral("Confirm"));
    confirm->setObjectName(QStringLiteral("ownerPromptConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(_password, &InputField::submitted, this, &QDialog::accept);
    _password->edit()->setFocus();
}

QString OwnerPasswordPrompt::password() const
{
    return _password->text();
}

void OwnerPasswordPrompt::clear()
{
    _password->edit()->clear();
}

QCoro::Task<std::optional<QString>> OwnerPasswordPrompt::ask(QString reason, QString userName)
{
    Navigator *navigator = navigatorKey().current();
    // Deleted here, not on close: the awaiter resumes through the prompt's own queued connection.
    QPointer prompt = new OwnerPasswordPrompt(reason, userName, navigator ? navigator->window() : nullptr);
    prompt->setWindowModality(Qt::ApplicationModal);
    prompt->show();
    const int result = co_await qCoro(prompt.data(), &QDialog::finished);
    if (!prompt)
        co_return std::nullopt;
    std::optional<QString> password;
    if (result == QDialog::Accepted)
        password = prompt->password();
    prompt->clear();
    prompt->deleteLater();
    co_return password;
}

} // namespace talvix
