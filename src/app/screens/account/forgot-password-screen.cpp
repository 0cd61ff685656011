/*
 * Leads the user through three steps on one page: give an address, enter the code sent to it,
 * choose a new password. The steps are built once and stay alive; _show() makes one visible,
 * changes the headings and gives that step's button to the shared FormSubmit. Each step's action
 * checks its input, clears the banners and sends a request, whose success moves on to the next
 * step. The token received for the code is kept in _resetToken and is what the last request sends
 * with the password. Success there closes the screen and hands back the address.
 */
#include "forgot-password-screen.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/account/email-pattern.h"
#include "screens/account/signed-out-layout.h"
#include "services/account/auth.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/back-button.h"
#include "widgets/form-banner.h"
#include "widgets/form-focus.h"
#include "widgets/form-submit.h"
#include "widgets/icon-button.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/scroll-area.h"
#include "widgets/slim-scroll-bar.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kMaxWidth = 440;
// Used both to cut the typed text and to check it before sending, so the two agree.
constexpr int kCodeLength = 6;
const QString kInvalidEmailText = QStringLiteral("Please enter a valid email address.");

QVBoxLayout *stepColumn(QWidget *step)
{
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}
} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(std::optional<QString> initialEmail, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *back = new BackButton;
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QAbstractButton::clicked, this, &ForgotPasswordScreen::_back);
    layout->addWidget(back);
    layout->addSpacing(24);

    _title = new TextView({}, TextView::font(26, QFont::Bold), [](const AppColors &c) { return c.text(); });
    _title->setObjectName(QStringLiteral("stepTitle"));
    setAccessibleRole(_title, QAccessible::Heading);
    layout->addWidget(_title);
    layout->addSpacing(8);
    _subtitle = new TextView(
        {}, TextView::font(14), [](const AppColors &c) { return c.text(0.55); }, 4);
    _subtitle->setObjectName(QStringLiteral("stepSubtitle"));
    layout->addWidget(_subtitle);
    layout->addSpacing(28);

    _errorBanner = new FormBanner(FormBanner::Kind::error, 16);
    _errorBanner->setObjectName(QStringLiteral("errorBanner"));
    layout->addWidget(_errorBanner);
    _infoBanner = new FormBanner(FormBanner::Kind::info, 16);
    _infoBanner->setObjectName(QStringLiteral("infoBanner"));
    layout->addWidget(_infoBanner);
    // Must exist before _show() runs, since that gives it a button. The three steps share it, so
    // while one request runs through it, isSending() stops the actions of the others too.
    _submit = new FormSubmit(this);
    _submit->setErrorView(_errorBanner);

    // The order is a rule: _show() uses the value of Step as an index into _steps and _buttons. A
    // braced list is evaluated from left to right, so the builders append their buttons in this
    // same order; each builder has to add exactly one.
    _steps = {_buildEmailStep(), _buildOtpStep(), _buildPasswordStep()};
    for (QWidget *step : std::as_const(_steps))
        layout->addWidget(step);
    layout->addStretch(1);
    // Only possible now, as _buildEmailStep() creates the field.
    if (initialEmail)
        _emailField->edit()->setText(*initialEmail);

    auto *content = new QWidget;
    auto *frame = new QHBoxLayout(content);
    frame->setContentsMargins(24, 32, 24, 32);
    frame->addStretch(1);
    // The large stretch gives the column nearly all the width until it reaches its maximum; the
    // outer stretches then share the rest and centre it. In a viewport 800 wide, 752 remain inside
    // the margins, the column takes 440 and each side gets 156.
    frame->addWidget(column, 1000);
    frame->addStretch(1);
    auto *scroll = new ScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useSlimScrollBar(scroll);
    scroll->setWidget(content);
    // QScrollArea::setWidget() turns this fill on, so switching it off has to come after that
    // call.
    content->setAutoFillBackground(false); // the screen paints the page
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(scroll);
    _show(Step::email);
}

QWidget *ForgotPasswordScreen::_buildEmailStep()
{
    auto *step = new QWidget;
    QVBoxLayout *column = stepColumn(step);
    _emailField = addCaptionedField(column, QStringLiteral("EMAIL"), QStringLiteral("emailField"),
                                    new InputField(QStringLiteral("Email"), QStringLiteral("mail_outline"),
                                                   QStringLiteral("you@example.com")),
                                    24);
    _emailField->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(_emailField, &InputField::submitted, this, [this] { detach(_sendCode()); });
    focusWhenShown(_emailField->edit());
    auto *send = new PrimaryButton(QStringLiteral("Send code"));
    send->setObjectName(QStringLiteral("sendCodeButton"));
    connect(send, &QAbstractButton::clicked, this, [this] { detach(_sendCode()); });
    column->addWidget(send);
    _buttons << send;
    return step;
}

QWidget *ForgotPasswordScreen::_buildOtpStep()
{
    auto *step = new QWidget;
    QVBoxLayout *column = stepColumn(step);
    _code = addCaptionedField(
        column, QStringLiteral("6-DIGIT CODE"), QStringLiteral("codeField"),
        new InputField(QStringLiteral("6-digit code"), QStringLiteral("dialpad"), QStringLiteral("••••••")),
        24);
    QLineEdit *edit = _code->edit();
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont spaced = edit->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    edit->setFont(spaced);
    // Typed or pasted, only the digits stay, at most six of them ("123-456" gives "123456").
    connect(edit, &QLineEdit::textEdited, this, [edit](const QString &text) {
        // Digits are compared with the plain characters 0 to 9, so digits of other scripts are
        // dropped as well. Typing or pasting "12a34567" leaves "123456".
        QString digits;
        for (const QChar c : text) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < kCodeLength)
                digits += c;
        }
        // setText() emits no textEdited, so this handler does not call itself. It does move the
        // cursor to the end, hence it is called only when something was dropped.
        if (digits != text)
            edit->setText(digits);
    });
    connect(_code, &InputField::submitted, this, [this] { detach(_verifyCode()); });
    focusWhenShown(_code->edit());
    auto *verify = new PrimaryButton(QStringLiteral("Verify code"));
    verify->setObjectName(QStringLiteral("verifyCodeButton"));
    connect(verify, &QAbstractButton::clicked, this, [this] { detach(_verifyCode()); });
    column->addWidget(verify);
    _buttons << verify;
    column->addSpacing(16);
    auto *resend = new TextLink(QStringLiteral("Didn't get it? Resend code"), 14);
    resend->setObjectName(QStringLiteral("resendCodeLink"));
    connect(resend, &QAbstractButton::clicked, this, [this] { detach(_resendCode()); });
    column->addWidget(resend, 0, Qt::AlignHCenter);
    return step;
}

QWidget *ForgotPasswordScreen::_buildPasswordStep()
{
    auto *step = new QWidget;
    QVBoxLayout *column = stepColumn(step);
    _newPassword = addCaptionedField(
        column, QStringLiteral("NEW PASSWORD"), QStringLiteral("newPasswordField"),
        passwordField(QStringLiteral("New password"), QStringLiteral("At least 8 characters")));
    _confirmation =
        addCaptionedField(column, QStringLiteral("CONFIRM PASSWORD"), QStringLiteral("confirmationField"),
                          passwordField(QStringLiteral("Confirm password"), QStringLiteral("••••••••")), 24);
    connect(_confirmation, &InputField::submitted, this, [this] { detach(_resetPassword()); });
    auto *reset = new PrimaryButton(QStringLiteral("Reset password"));
    reset->setObjectName(QStringLiteral("resetPasswordButton"));
    connect(reset, &QAbstractButton::clicked, this, [this] { detach(_resetPassword()); });
    column->addWidget(reset);
    _buttons << reset;
    focusWhenShown(_newPassword->edit());
    // As with the fields' reading order, Tab visits both passwords before the eyes, and the button
    // comes last.
    chainTabOrder({_newPassword->edit(), _confirmation->edit(), _newPassword->visibilityToggle(),
                   _confirmation->visibilityToggle(), reset});
    return step;
}

void ForgotPasswordScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::of(this).background());
}

QString ForgotPasswordScreen::_email() const
{
    // Blanks around a pasted address are dropped here, in one place, so the check, the requests,
    // the texts and the result handed back use the same form of it. Passwords, by contrast, are
    // not trimmed.
    return _emailField->text().trimmed();
}

// Switches the page to a step without touching banners, field contents or the token; callers set
// or clear the banners themselves. The code step puts the address into its subtitle at this
// moment, while the email field is hidden along with its step, so the two stay in accord.
void ForgotPasswordScreen::_show(Step step)
{
    _step = step;
    for (qsizetype i = 0; i < _steps.size(); ++i)
        _steps[i]->setVisible(i == qsizetype(step));
    // Only the shown step's button shows that a request is under way; a step's button takes that state
    // when its step shows again.
    _submit->setButton(_buttons.at(qsizetype(step)));
    switch (step) {
    case Step::email:
        _title->setText(QStringLiteral("Forgot password?"));
        _subtitle->setText(
            QStringLiteral("Enter your account email and we'll send you a 6-digit code to reset it."));
        break;
    case Step::otp:
        _title->setText(QStringLiteral("Enter the code"));
        _subtitle->setText(
            QStringLiteral("We sent a 6-digit code to %1. It expires in 10 minutes.").arg(_email()));
        break;
    case Step::password:
        _title->setText(QStringLiteral("Set a new password"));
        _subtitle->setText(QStringLiteral("Choose a strong password you haven't used before."));
        break;
    }
}

// Writes both banners at each call, so a notice from an earlier action does not stay beside a new
// error, or the reverse.
void ForgotPasswordScreen::_setBanners(const std::optional<QString> &error,
                                       const std::optional<QString> &info)
{
    _submit->showError(error);
    _infoBanner->setMessage(info);
}

QCoro::Task<> ForgotPasswordScreen::_sendCode()
{
    if (_submit->isSending())
        co_return; // Enter while a request is under way
    const QString email = _email();
    if (!isEmailAddress(email)) {
        // The check is made before anything is sent, so a mistyped address costs no request and
        // the user stays on this step.
        _setBanners(kInvalidEmailText);
        co_return;
    }
    _setBanners(std::nullopt);
    // The address is captured by value: the request and the notice that follows name the one that
    // was checked.
    const auto send = [this, email] { return _auth.forgotPassword(email); };
    const auto sent = [this, email](const Accepted &) {
        // The step changes first and the notice is set after it. Its wording fits both an address
        // with an account and one without.
        _show(Step::otp);
        _setBanners(std::nullopt,
                    QStringLiteral("If an account exists for %1, a 6-digit code is on its way.").arg(email));
    };
    co_await _submit->send(send, sent);
}

QCoro::Task<> ForgotPasswordScreen::_verifyCode()
{
    if (_submit->isSending())
        co_return;
    const QString code = _code->text().trimmed();
    // The edit handler limits the length from above only, so a shorter code such as "12345" has to
    // be stopped here.
    if (code.size() != kCodeLength) {
        _setBanners(QStringLiteral("Enter the 6-digit code from your email."));
        co_return;
    }
    _setBanners(std::nullopt);
    // The address is read again from the hidden email field, so the code is checked against the
    // address the first step used.
    const auto verify = [this, email = _email(), code] { return _auth.verifyResetOtp(email, code); };
    const auto verified = [this](const QString &token) {
        // Stored before the password step appears, because _resetPassword() takes the token from
        // here.
        _resetToken = token;
        _show(Step::password);
    };
    co_await _submit->send(verify, verified);
}

// A resend neither makes the step's button wait nor waits for an earlier resend.
QCoro::Task<> ForgotPasswordScreen::_resendCode()
{
    if (_submit->isSending())
        co_return;
    // The screen may be closed while the request is under way. This request does not go through
    // FormSubmit, so the coroutine itself has to see whether the screen still exists before it
    // touches a banner.
    QPointer self(this);
    _setBanners(std::nullopt);
    const ApiResult<> sent = co_await _auth.forgotPassword(_email());
    if (!self)
        co_return;
    if (!sent)
        _setBanners(sent.error());
    else
        _setBanners(std::nullopt, QStringLiteral("A new code has been sent."));
}

QCoro::Task<> ForgotPasswordScreen::_resetPassword()
{
    if (_submit->isSending())
        co_return;
    const QString password = _newPassword->text(); // exactly as typed
    // Length comes before the match: "abc" with a different confirmation is reported as too short.
    // Exactly 8 is accepted.
    if (password.size() < 8) {
        _setBanners(QStringLiteral("Password must be at least 8 characters."));
        co_return;
    }
    if (_confirmation->text() != password) {
        _setBanners(QStringLiteral("Passwords do not match."));
        co_return;
    }
    _setBanners(std::nullopt);
    // Token and password are copied into the request, so it does not depend on later changes to
    // the member or the field.
    const auto reset = [this, token = _resetToken, password] { return _auth.resetPassword(token, password); };
    const auto done = [this](const Accepted &) {
        // The address goes back as the result of the route, which lets the opener tell a finished
        // reset from leaving by the back button, where no result is given.
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), _email());
    };
    // A refused reset needs a new code.
    const auto refused = [this](const ApiFailure &failure) {
        // After another kind of failure the password step stays, with its fields and token, so the
        // user can simply try again.
        if (failure.kind == ApiFailureKind::refused)
            _show(Step::email);
    };
    co_await _submit->send(reset, done, refused);
}

void ForgotPasswordScreen::_back()
{
    // From the first step, back closes the screen. Otherwise it goes one step down: password to
    // code, code to address. What was typed stays in the fields, and old banners are cleared
    // because they spoke of the step being left.
    if (_step == Step::email) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
        return;
    }
    _setBanners(std::nullopt);
    _show(_step == Step::password ? Step::otp : Step::email);
}
} // namespace talvix
