#include "disable-two-factor-dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "services/account/auth.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/form-banner.h"
#include "widgets/form-focus.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/outline-button.h"
#include "widgets/primary-button.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
constexpr int kCodeLength = 6;
constexpr int kBackupMinLength = 8;
constexpr int kBackupMaxLength = 10;

TextView *centred(const QString &text, const QFont &font, TextView::ColourRole colour, int maxLines)
{
    auto *view = new TextView(text, font, std::move(colour), maxLines);
    view->setAlignment(Qt::AlignHCenter);
    return view;
}
} // namespace

DisableTwoFactorDialog::DisableTwoFactorDialog(QWidget *parent) : DialogPanel(400, 1.0, parent)
{
    setObjectName(QStringLiteral("disableTwoFactorDialog"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The shield on a red tint: this makes the account less safe.
    column->addWidget(
        new TintBadge(TintBadge::Glyph::icon, QStringLiteral("shield"), AppColors::loss(), 56, 28), 0,
        Qt::AlignHCenter);
    column->addSpacing(16);
    TextView *title = centred(
        QStringLiteral("Disable two-factor authentication"), TextView::font(18, QFont::Bold),
        [](const AppColors &c) { return c.text(); }, 2);
    title->setObjectName(QStringLiteral("dialogTitle"));
    setAccessibleRole(title, QAccessible::Heading);
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(centred(
        QStringLiteral("Your account will be less secure without 2FA. Confirm your "
                       "password and enter an authenticator code to continue."),
        TextView::font(13), [](const AppColors &c) { return c.text(0.55); }, 4));
    column->addSpacing(22);

    column->addWidget(fieldCaption(QStringLiteral("CURRENT PASSWORD")));
    column->addSpacing(8);
    _password = new InputField(QStringLiteral("Current password"), {}, QStringLiteral("Enter your password"));
    _password->edit()->setObjectName(QStringLiteral("disablePasswordField"));
    focusWhenShown(_password->edit());
    _password->edit()->setEchoMode(QLineEdit::Password);
    _password->setDialogLook();
    connect(_password, &InputField::submitted, this, [this] { detach(_submit()); });
    column->addWidget(_password);
    column->addSpacing(16);

    _codeCaption = fieldCaption({});
    column->addWidget(_codeCaption);
    column->addSpacing(8);
    _code = codeField(QStringLiteral("disableCodeField"), kCodeLength);
    _code->setDialogLook();
    connect(_code, &InputField::submitted, this, [this] { detach(_submit()); });
    connect(_code->edit(), &QLineEdit::textChanged, this, &DisableTwoFactorDialog::_limitCode);
    column->addWidget(_code);
    column->addSpacing(10);
    _switchMode = new TextLink({}, 13);
    _switchMode->setObjectName(QStringLiteral("switchCodeModeLink"));
    connect(_switchMode, &QAbstractButton::clicked, this, [this] { _setBackupMode(!_backupMode); });
    column->addWidget(_switchMode, 0, Qt::AlignRight);
    column->addSpacing(16);

    _error = new FormBanner(FormBanner::Kind::error, 16);
    _error->setObjectName(QStringLiteral("disableTwoFactorError"));
    column->addWidget(_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    _cancel = new OutlineButton(QStringLiteral("Cancel"), {});
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _cancel->setFixedHeight(46);
    connect(_cancel, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), false);
    });
    buttons->addWidget(_cancel, 1);
    _disable = new PrimaryButton(QStringLiteral("Disable 2FA"));
    _disable->setObjectName(QStringLiteral("disableTwoFactorButton"));
    _disable->setCompact(46);
    _disable->setFill(AppColors::loss());
    connect(_disable, &QAbstractButton::clicked, this, [this] { detach(_submit()); });
    buttons->addWidget(_disable, 2);
    column->addLayout(buttons);
    setBody(body);
    _setBackupMode(false);
}

void DisableTwoFactorDialog::_setBackupMode(bool backup)
{
    _backupMode = backup;
    _codeCaption->setText(backup ? QStringLiteral("BACKUP CODE") : QStringLiteral("AUTHENTICATOR CODE"));
    QLineEdit *edit = _code->edit();
    edit->setPlaceholderText(backup ? QStringLiteral("Enter backup code") : QStringLiteral("000000"));
    edit->setAccessibleName(backup ? QStringLiteral("Backup code") : QStringLiteral("Authenticator code"));
    edit->setInputMethodHints(backup ? Qt::ImhNone : Qt::ImhDigitsOnly);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(16);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, backup ? 1 : 4);
    edit->setFont(mono);
    _limitCode();
    const QString link = backup ? QStringLiteral("Use authenticator code instead")
                                : QStringLiteral("Use a backup code instead");
    _switchMode->setText(link);
    _switchMode->setAccessibleName(link);
    _switchMode->updateGeometry();
}

void DisableTwoFactorDialog::_limitCode()
{
    const int limit = _backupMode ? kBackupMaxLength : kCodeLength;
    // A shorter limit would cut the text already there.
    _code->edit()->setMaxLength(qMax(limit, int(_code->text().size())));
}

void DisableTwoFactorDialog::_setBusy(bool busy)
{
    _busy = busy;
    for (QWidget *control : {static_cast<QWidget *>(_password), static_cast<QWidget *>(_code),
                             static_cast<QWidget *>(_switchMode), static_cast<QWidget *>(_cancel)})
        control->setEnabled(!busy);
    _disable->setBusy(busy);
}

void DisableTwoFactorDialog::_setError(const std::optional<QString> &error)
{
    _error->setMessage(error);
    refit();
}

QCoro::Task<> DisableTwoFactorDialog::_submit()
{
    if (_busy)
        co_return;
    const QString password = _password->text(); // exactly as typed: blanks at either end are part of it
    if (password.isEmpty()) {
        _setError(QStringLiteral("Enter your password."));
        co_return;
    }
    const QString code = _code->text().trimmed();
    if (!_backupMode && code.size() != kCodeLength) {
        _setError(QStringLiteral("Enter a valid 6-digit code."));
        co_return;
    }
    if (_backupMode && code.size() < kBackupMinLength) {
        _setError(QStringLiteral("Enter a valid backup code."));
        co_return;
    }
    QPointer self(this);
    _setBusy(true);
    _setError(std::nullopt);
    const std::optional<QString> backupCode = _backupMode ? std::optional(code) : std::nullopt;
    const std::optional<QString> authenticatorCode = _backupMode ? std::nullopt : std::optional(code);
    const ApiResult<> off = co_await AuthService::disableTwoFactor(password, backupCode, authenticatorCode);
    if (!self)
        co_return;
    if (off) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), true);
        co_return;
    }
    _setBusy(false);
    _setError(off.error());
}

QCoro::Task<bool> showDisableTwoFactorDialog(QWidget *view)
{
    Navigator *navigator = Navigator::of(view);
    if (!navigator)
        co_return false;
    // Built outside the co_await: GCC 12 mishandles the temporaries of its arguments.
    auto *route = new DialogRoute(new DisableTwoFactorDialog);
    const std::optional<QVariant> result = co_await navigator->push(route);
    co_return result && result->toBool();
}

} // namespace talvix
