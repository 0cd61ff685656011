#include "two-factor-verify-dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/account/auth.service.h"
#include "services/shared-texts.h"
#include "widgets/app-colors.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
const QString kInvalidCodeText = QStringLiteral("Invalid code. Please try again.");
constexpr int kCodeLength = 6;

} // namespace

TwoFactorVerifyDialog::TwoFactorVerifyDialog(QString tempToken, QWidget *parent)
    : DialogPanel(380, 1.0, parent), _tempToken(std::move(tempToken))
{
    setObjectName(QStringLiteral("twoFactorVerifyDialog"));
    setHeader(buildHeader());
    setBody(buildBody());
    _refresh();
}

QWidget *TwoFactorVerifyDialog::buildHeader()
{
    _closeButton = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    _closeButton->setObjectName(QStringLiteral("twoFactorCloseButton"));
    connect(_closeButton, &QAbstractButton::clicked, this, &TwoFactorVerifyDialog::_close);
    auto *shield =
        new TintBadge(TintBadge::Glyph::icon, QStringLiteral("shield"), AppColors::accent(), 36, 20);
    shield->setCorner(10);
    return dialogHeader(shield, QStringLiteral("Two-factor authentication"), _closeButton);
}

QWidget *TwoFactorVerifyDialog::buildBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new TextView(
        QStringLiteral("Enter the 6-digit code from your authenticator app."), TextView::font(14),
        [](const AppColors &c) { return c.text(0.6); }, 3));
    column->addSpacing(20);

    _code = codeField(QStringLiteral("twoFactorCodeField"), kCodeLength);
    focusWhenShown(_code->edit());
    connect(_code->edit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        _refresh();
        if (text.size() == kCodeLength)
            detach(_verify());
    });
    column->addWidget(_code);

    _errorRow = new QWidget;
    auto *errorLine = new QHBoxLayout(_errorRow);
    errorLine->setContentsMargins(0, 12, 0, 0);
    errorLine->setSpacing(6);
    auto *errorIcon = new IconView(QStringLiteral("error_outline"), 16);
    errorIcon->setColor(AppColors::loss());
    _error = new TextView({}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); });
    _error->setObjectName(QStringLiteral("twoFactorError"));
    errorLine->addStretch(1);
    errorLine->addWidget(errorIcon);
    errorLine->addWidget(_error);
    errorLine->addStretch(1);
    _errorRow->hide();
    column->addWidget(_errorRow);
    column->addSpacing(20);

    _verifyButton = new PrimaryButton(QStringLiteral("Verify"));
    _verifyButton->setObjectName(QStringLiteral("twoFactorVerifyButton"));
    connect(_verifyButton, &QAbstractButton::clicked, this, [this] { detach(_verify()); });
    column->addWidget(_verifyButton);
    return body;
}

void TwoFactorVerifyDialog::_refresh()
{
    _verifyButton->setBusy(_verifying);
    _verifyButton->setEnabled(!_verifying && _code->text().size() == kCodeLength);
    _closeButton->setEnabled(!_verifying);
}

void TwoFactorVerifyDialog::_setError(const std::optional<QString> &error)
{
    _error->setText(error.value_or(QString()));
    _errorRow->setVisible(error.has_value());
    refit();
}

void TwoFactorVerifyDialog::_close()
{
    if (_verifying)
        return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->popRoute(Navigator::routeOf(this), false);
}

QCoro::Task<> TwoFactorVerifyDialog::_verify()
{
    const QString code = _code->text().trimmed();
    if (code.size() != kCodeLength || _verifying)
        co_return;
    QPointer self(this);
    _verifying = true;
    _setError(std::nullopt);
    _refresh();
    std::optional<QString> error;
    try {
        const bool verified = co_await AuthService::verifyTwoFactor(_tempToken, code);
        if (!self)
            co_return;
        if (verified) {
            if (Navigator *navigator = Navigator::of(this))
                navigator->popRoute(Navigator::routeOf(this), true);
            co_return;
        }
        error = kInvalidCodeText;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Two-factor check error:" << e.what();
        if (!self)
            co_return;
        error = kConnectionErrorRetryText;
    }
    _verifying = false;
    _setError(error);
    _refresh();
}

QCoro::Task<bool> showTwoFactorVerifyDialog(QWidget *screen, QString tempToken)
{
    Navigator *navigator = Navigator::of(screen);
    if (!navigator)
        co_return false;
    // Built outside the co_await: GCC 12 mishandles the temporaries of its arguments.
    auto *route =
        new DialogRoute(new TwoFactorVerifyDialog(std::move(tempToken)), false, QColor(0, 0, 0, 140));
    const std::optional<QVariant> result = co_await navigator->push(route);
    co_return result && result->toBool();
}

} // namespace talvix
