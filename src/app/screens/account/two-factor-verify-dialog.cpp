/*
 * Asks for the second-factor code in a dialog with one fixed body. Each change of the field
 * refreshes the button, and a whole code is sent at once through _verify(), which the button calls
 * as well. The shared form object tells whether a code is being sent, and that state holds back a
 * second request and the closing of the dialog. An accepted code closes with true, the close
 * button with false, and showTwoFactorVerifyDialog() hands that value to its caller.
 */
#include "two-factor-verify-dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/account/auth.service.h"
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
constexpr int kCodeLength = 6;

} // namespace

// _refresh() uses _code and _verifyButton without a test, so it may run only after buildBody() has
// made them.
TwoFactorVerifyDialog::TwoFactorVerifyDialog(QString tempToken, QWidget *parent)
    : FormDialog(380, 1.0, parent), _tempToken(std::move(tempToken))
{
    setObjectName(QStringLiteral("twoFactorVerifyDialog"));
    setHeader(buildHeader());
    setBody(buildBody());
    connect(&form(), &FormSubmit::failed, this, &TwoFactorVerifyDialog::_refresh);
    _refresh();
}

QWidget *TwoFactorVerifyDialog::buildHeader()
{
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("twoFactorCloseButton"));
    // The close button is switched off while a code is sent; _close() tests the same state again
    // for itself.
    form().disableWhileSending({close});
    connect(close, &QAbstractButton::clicked, this, &TwoFactorVerifyDialog::_close);
    auto *shield =
        new TintBadge(TintBadge::Glyph::icon, QStringLiteral("shield"), AppColors::accent(), 36, 20);
    shield->setCorner(10);
    return dialogHeader(shield, QStringLiteral("Two-factor authentication"), close);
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
    // Typing 123456 only refreshes the button for the first five digits and sends on the sixth.
    // After a refusal, deleting a digit and typing another sends again.
    connect(_code->edit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        _refresh();
        if (text.size() == kCodeLength)
            detach(_verify());
    });
    column->addWidget(_code);

    // Icon and message sit in one row so that they appear together. The 12 px above them are the
    // row's own margin and vanish with it, and the stretches on both sides keep the pair centred.
    auto *errorRow = new QWidget;
    auto *errorLine = new QHBoxLayout(errorRow);
    errorLine->setContentsMargins(0, 12, 0, 0);
    errorLine->setSpacing(6);
    auto *errorIcon = new IconView(QStringLiteral("error_outline"), 16);
    errorIcon->setColor(AppColors::loss());
    auto *error = new TextView({}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); });
    error->setObjectName(QStringLiteral("twoFactorError"));
    errorLine->addStretch(1);
    errorLine->addWidget(errorIcon);
    errorLine->addWidget(error);
    errorLine->addStretch(1);
    errorRow->hide();
    form().setErrorView(error, errorRow);
    column->addWidget(errorRow);
    column->addSpacing(20);

    _verifyButton = new PrimaryButton(QStringLiteral("Verify"));
    _verifyButton->setObjectName(QStringLiteral("twoFactorVerifyButton"));
    form().setButton(_verifyButton);
    // Lets the user send the same code again after a failure, when no change of text would start
    // it.
    connect(_verifyButton, &QAbstractButton::clicked, this, [this] { detach(_verify()); });
    column->addWidget(_verifyButton);
    return body;
}

void TwoFactorVerifyDialog::_refresh()
{
    _verifyButton->setEnabled(!form().isSending() && _code->text().size() == kCodeLength);
}

void TwoFactorVerifyDialog::_close()
{
    if (!form().isSending())
        closeWith(false);
}

QCoro::Task<> TwoFactorVerifyDialog::_verify()
{
    const QString code = _code->text().trimmed();
    // Typing and the button both lead here, so this test is what stops a second request while the
    // first is under way.
    if (code.size() != kCodeLength || form().isSending())
        co_return;
    // The token and the code are copied into the request, which then needs nothing from the
    // dialog's fields.
    const QString tempToken = _tempToken;
    const auto verify = [tempToken, code] { return AuthService::verifyTwoFactor(tempToken, code); };
    // The answer's content isn't used: being accepted is enough to close with true.
    const auto verified = [this](const Accepted &) { closeWith(true); };
    co_await form().send(verify, verified);
}

// `tempToken` is taken by value, so the coroutine owns it and can move it into the dialog. Without
// a navigator nothing opens and the result is false.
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
