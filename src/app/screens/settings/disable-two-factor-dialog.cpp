/*
 * Collects the account password and one code, checks them locally and sends them to
 * AuthService::disableTwoFactor. A single code field serves two modes: _setBackupMode words it,
 * _limitCode bounds its length, and _submit reads the same _backupMode flag to choose the check
 * and the argument that carries the code. The button and both fields' submitted signals lead to
 * _submit. Success closes the dialog with true and Cancel with false, which
 * showDisableTwoFactorDialog hands on to its caller.
 */
#include "disable-two-factor-dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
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
#include "widgets/placeholder.h"
#include "widgets/primary-button.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
constexpr int kCodeLength = 6;
// A backup code may have 8 to 10 characters. _submit tests only the lower bound; the upper one is
// kept by the field's maximum length.
constexpr int kBackupMinLength = 8;
constexpr int kBackupMaxLength = 10;

// The view is made without a parent; the layout it is added to gives it one.
TextView *centred(const QString &text, const QFont &font, TextView::ColourRole colour, int maxLines)
{
    auto *view = new TextView(text, font, std::move(colour), maxLines);
    view->setAlignment(Qt::AlignHCenter);
    return view;
}
} // namespace

DisableTwoFactorDialog::DisableTwoFactorDialog(QWidget *parent) : FormDialog(400, 1.0, parent)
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

    // Left empty here, like the switch link below; _setBackupMode fills in both texts at the end
    // of the constructor.
    _codeCaption = fieldCaption({});
    column->addWidget(_codeCaption);
    column->addSpacing(8);
    _code = codeField(QStringLiteral("disableCodeField"), kCodeLength);
    _code->setDialogLook();
    connect(_code, &InputField::submitted, this, [this] { detach(_submit()); });
    // The limit depends on the text's current length, so it is worked out again after every edit.
    connect(_code->edit(), &QLineEdit::textChanged, this, &DisableTwoFactorDialog::_limitCode);
    column->addWidget(_code);
    column->addSpacing(10);
    _switchMode = new TextLink({}, 13);
    _switchMode->setObjectName(QStringLiteral("switchCodeModeLink"));
    connect(_switchMode, &QAbstractButton::clicked, this, [this] { _setBackupMode(!_backupMode); });
    column->addWidget(_switchMode, 0, Qt::AlignRight);
    column->addSpacing(16);

    auto *error = new FormBanner(FormBanner::Kind::error, 16);
    error->setObjectName(QStringLiteral("disableTwoFactorError"));
    form().setErrorView(error);
    column->addWidget(error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *cancel = new OutlineButton(QStringLiteral("Cancel"), {});
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFixedHeight(46);
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    buttons->addWidget(cancel, 1);
    auto *disable = new PrimaryButton(QStringLiteral("Disable 2FA"));
    disable->setObjectName(QStringLiteral("disableTwoFactorButton"));
    disable->setCompact(46);
    disable->setFill(AppColors::loss());
    form().setButton(disable);
    // Cancel is locked too, so that it cannot report false while the service may be turning the
    // factor off.
    form().disableWhileSending({_password, _code, _switchMode, cancel});
    connect(disable, &QAbstractButton::clicked, this, [this] { detach(_submit()); });
    buttons->addWidget(disable, 2);
    column->addLayout(buttons);
    setBody(body);
    // Has to come after the caption, the code field and the link are created, because it writes to
    // all three and they are null until then.
    _setBackupMode(false);
}

// Changes what the code field asks for but keeps its text, so a code typed before the switch is
// judged by the new mode's rules in _submit.
void DisableTwoFactorDialog::_setBackupMode(bool backup)
{
    _backupMode = backup;
    _codeCaption->setText(backup ? QStringLiteral("BACKUP CODE") : QStringLiteral("AUTHENTICATOR CODE"));
    QLineEdit *edit = _code->edit();
    edit->setAccessibleName(backup ? QStringLiteral("Backup code") : QStringLiteral("Authenticator code"));
    setPlaceholder(edit, backup ? QStringLiteral("Enter backup code") : QStringLiteral("000000"));
    edit->setInputMethodHints(backup ? Qt::ImhNone : Qt::ImhDigitsOnly);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(16);
    // Six digits are set wide apart; a backup code of up to ten characters gets less spacing, 10
    // px in all instead of 40.
    mono.setLetterSpacing(QFont::AbsoluteSpacing, backup ? 1 : 4);
    edit->setFont(mono);
    // Reads _backupMode, so it must run after the flag is set above.
    _limitCode();
    const QString link = backup ? QStringLiteral("Use authenticator code instead")
                                : QStringLiteral("Use a backup code instead");
    _switchMode->setText(link);
    _switchMode->setAccessibleName(link);
    // The two link texts differ in length, so the layout has to ask for the link's size again.
    _switchMode->updateGeometry();
}

void DisableTwoFactorDialog::_limitCode()
{
    // With a 10-character backup code left in authenticator mode the limit is 10; deleting down to
    // 7 makes it 7, and from 6 on it stays 6. The text can therefore shrink to the mode's length
    // but not grow again.
    const int limit = _backupMode ? kBackupMaxLength : kCodeLength;
    // A shorter limit would cut the text already there.
    _code->edit()->setMaxLength(qMax(limit, int(_code->text().size())));
}

QCoro::Task<> DisableTwoFactorDialog::_submit()
{
    // Several signals lead here; a second submit during a request ends without sending again.
    if (form().isSending())
        co_return;
    const QString password = _password->text(); // exactly as typed: blanks at either end are part of it
    if (password.isEmpty()) {
        form().showError(QStringLiteral("Enter your password."));
        co_return;
    }
    // Blanks around the code are dropped before it is measured, so "12345 " counts as 5 characters
    // and is refused in authenticator mode.
    const QString code = _code->text().trimmed();
    if (!_backupMode && code.size() != kCodeLength) {
        form().showError(QStringLiteral("Enter a valid 6-digit code."));
        co_return;
    }
    if (_backupMode && code.size() < kBackupMinLength) {
        form().showError(QStringLiteral("Enter a valid backup code."));
        co_return;
    }
    // Exactly one of the two optionals holds the code; the empty one shows the service which kind
    // was not given.
    const std::optional<QString> backupCode = _backupMode ? std::optional(code) : std::nullopt;
    const std::optional<QString> authenticatorCode = _backupMode ? std::nullopt : std::optional(code);
    // Captures copies, so the request carries the values that passed the checks above.
    const auto turnOff = [password, backupCode, authenticatorCode] {
        return AuthService::disableTwoFactor(password, backupCode, authenticatorCode);
    };
    const auto turnedOff = [this](const Accepted &) { closeWith(true); };
    co_await form().send(turnOff, turnedOff);
}

QCoro::Task<bool> showDisableTwoFactorDialog(QWidget *view)
{
    Navigator *navigator = Navigator::of(view);
    // Without a navigator nothing opens, and the caller gets the same false as after Cancel.
    if (!navigator)
        co_return false;
    // Built outside the co_await: GCC 12 mishandles the temporaries of its arguments.
    auto *route = new DialogRoute(new DisableTwoFactorDialog);
    const std::optional<QVariant> result = co_await navigator->push(route);
    // A route that ends without a result counts as not turned off.
    co_return result && result->toBool();
}

} // namespace talvix
