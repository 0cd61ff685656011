/*
 * Turns a sign-up form into an account, or into a Google sign-in, and then leaves the page. The
 * constructor places the form from _buildForm() inside the shared signed-out layout. The create
 * button and Enter in the last field both start _register(), which checks the input locally before
 * handing it to the FormSubmit. The Google button starts _loginWithGoogle(), which reports through
 * the same FormSubmit, so both paths show their errors in one banner. Registration pops the page
 * with the username as its result, while Google sign-in replaces the whole route stack.
 */
#include "register-screen.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/account/email-pattern.h"
#include "screens/account/google-sign-in.h"
#include "screens/account/signed-out-layout.h"
#include "services/account/auth.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-root.h"
#include "widgets/form-banner.h"
#include "widgets/form-focus.h"
#include "widgets/form-submit.h"
#include "widgets/icon-button.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/prompt-row.h"
#include "widgets/social-button.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// The layout draws each of these strings as one unwrapped line and elides it when it is too wide,
// so the line breaks of the paragraph are fixed here by hand.
const HeroCopy kHero{QStringLiteral("Start trading"),
                     QStringLiteral("in minutes."),
                     {QStringLiteral("Create a free account and get instant access"),
                      QStringLiteral("to real-time analytics, portfolio tracking, and"),
                      QStringLiteral("smart alerts — all in one place.")}};
} // namespace

RegisterScreen::RegisterScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("registerScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SignedOutLayout(kHero, _buildForm()));
}

// Builds from top to bottom, so the order of the column calls is the order on screen. The widget
// is returned without a parent and belongs to the layout it is given to. The member pointers set
// here are what the two coroutines read later.
QWidget *RegisterScreen::_buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("registerForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *heading = new TextView(QStringLiteral("Create account"), TextView::font(26, QFont::Bold),
                                 [](const AppColors &c) { return c.text(); });
    setAccessibleRole(heading, QAccessible::Heading);
    column->addWidget(heading);
    column->addSpacing(6);
    auto *signIn = new TextLink(QStringLiteral("Sign in"), 14);
    signIn->setObjectName(QStringLiteral("signInLink"));
    // The navigator is looked up at the click because the screen is not yet on a route while it is
    // being built. This pop carries no result, unlike the one after a successful registration,
    // which carries the username.
    connect(signIn, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    column->addWidget(new PromptRow(QStringLiteral("Already have an account? "), signIn));
    column->addSpacing(32);

    _errorBanner = new FormBanner(FormBanner::Kind::error, 20);
    _errorBanner->setObjectName(QStringLiteral("errorBanner"));
    column->addWidget(_errorBanner);
    // Made before the button exists: the banner is attached here and the button further down, and
    // both must be in place before a click can reach _register().
    _submit = new FormSubmit(this);
    _submit->setErrorView(_errorBanner);

    _username = addCaptionedField(column, QStringLiteral("USERNAME"), QStringLiteral("usernameField"),
                                  new InputField(QStringLiteral("Username"), QStringLiteral("person_outline"),
                                                 QStringLiteral("john_doe")));
    _email = addCaptionedField(column, QStringLiteral("EMAIL"), QStringLiteral("emailField"),
                               new InputField(QStringLiteral("Email"), QStringLiteral("mail_outline"),
                                              QStringLiteral("you@example.com")));
    // This only guides on-screen keyboards. It does not stop other characters from being typed or
    // pasted, so _validate() still checks the address.
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _password =
        addCaptionedField(column, QStringLiteral("PASSWORD"), QStringLiteral("passwordField"),
                          passwordField(QStringLiteral("Password"), QStringLiteral("At least 8 characters")));
    _confirmation =
        addCaptionedField(column, QStringLiteral("CONFIRM PASSWORD"), QStringLiteral("confirmationField"),
                          passwordField(QStringLiteral("Confirm password"), QStringLiteral("••••••••")), 24);
    // Enter is connected on this last field only, and runs the same coroutine as the button. A
    // slot cannot await, so the task is detached.
    connect(_confirmation, &InputField::submitted, this, [this] { detach(_register()); });

    _create = new PrimaryButton(QStringLiteral("Create account"), QStringLiteral("arrow_forward"));
    _create->setObjectName(QStringLiteral("createAccountButton"));
    _submit->setButton(_create);
    connect(_create, &QAbstractButton::clicked, this, [this] { detach(_register()); });
    _google = addFormEnd(column, _create);
    connect(_google, &QAbstractButton::clicked, this, [this] { detach(_loginWithGoogle()); });

    focusWhenShown(_username->edit());
    // Tab runs through the four inputs first and reaches the visibility toggles afterwards, so it
    // goes straight from the password to its confirmation. The sign-in link comes last although it
    // stands at the top.
    chainTabOrder({_username->edit(), _email->edit(), _password->edit(), _confirmation->edit(),
                   _password->visibilityToggle(), _confirmation->visibilityToggle(), _create, _google,
                   signIn});
    return form;
}

// Returns at the first broken rule, so the order decides which text is shown. Empty fields come
// first: a missing username asks to fill in the fields instead of complaining about its length.
// With username "ab" and a malformed address, only the username length is reported.
std::optional<QString> RegisterScreen::_validate(const QString &username, const QString &email,
                                                 const QString &password, const QString &confirmation)
{
    // The anchors \A and \z make the whole name match; a "$" would also accept a trailing line
    // break. Only ASCII letters count, so "josé" is refused. Being static, the pattern is compiled
    // once.
    static const QRegularExpression usernamePattern(QStringLiteral(R"(\A[a-zA-Z0-9_]+\z)"));
    if (username.isEmpty() || email.isEmpty() || password.isEmpty() || confirmation.isEmpty())
        return QStringLiteral("Please fill in all fields.");
    if (username.size() < 3 || username.size() > 30)
        return QStringLiteral("Username must be between 3 and 30 characters.");
    if (!usernamePattern.match(username).hasMatch())
        return QStringLiteral("Username can only contain letters, numbers, and underscores.");
    if (!isEmailAddress(email))
        return QStringLiteral("Please enter a valid email address.");
    // size() counts UTF-16 units, not visible characters: 8 and 128 are both accepted, 7 and 129
    // are not, and an emoji outside the basic plane counts as two.
    if (password.size() < 8)
        return QStringLiteral("Password must be at least 8 characters.");
    if (password.size() > 128)
        return QStringLiteral("Password must be at most 128 characters.");
    if (confirmation != password)
        return QStringLiteral("Passwords do not match.");
    return std::nullopt;
}

QCoro::Task<> RegisterScreen::_register()
{
    if (_submit->isSending())
        co_return; // Enter while the account is being created
    // The names are trimmed; the passwords go out exactly as typed.
    const QString username = _username->text().trimmed();
    const QString email = _email->text().trimmed();
    const QString password = _password->text();
    // Checks the trimmed names, so a username of spaces counts as empty, while a password of eight
    // spaces passes. Nothing is sent while a rule is broken.
    if (const auto problem = _validate(username, email, password, _confirmation->text())) {
        _submit->showError(problem);
        co_return;
    }
    // The values are copied, so the request carries what was validated even if the fields are
    // edited before it goes out.
    const auto create = [this, username, email, password] {
        return _auth.registerAccount(username, email, password);
    };
    // The account that was created, whatever the field holds by now.
    const auto created = [this, username](const Accepted &) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), username);
    };
    co_await _submit->send(create, created);
}

QCoro::Task<> RegisterScreen::_loginWithGoogle()
{
    if (_google->isBusy())
        co_return; // the browser is already waiting for this sign-in
    // The wait below can last as long as the user stays in the browser, and this page may be
    // destroyed meanwhile. No member may be touched after the wait until this pointer has been
    // tested.
    QPointer self(this);
    // Clears the message of an earlier attempt on either path, so it does not stand there while
    // the browser is open.
    _submit->showError(std::nullopt);
    const std::optional<QString> error = co_await signInWithGoogle(_google);
    if (!self)
        co_return;
    if (error) {
        _submit->showError(error);
        co_return;
    }
    // Signed in: nothing of the signed-out pages stays behind the home shell.
    if (Navigator *navigator = Navigator::of(this))
        detach(navigator->pushAndRemoveAll(new PageRoute(AppRoot::instance().makeHome())));
}
} // namespace talvix
