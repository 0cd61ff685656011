#include <QAbstractButton>
#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "screens/account/forgot-password-screen.h"
#include "screens/account/login-screen.h"
#include "screens/account/register-screen.h"
#include "screens/shell/home-shell.h"
#include "services/account/auth.service.h"
#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"
#include "widgets/form-banner.h"
#include "widgets/text-view.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;
using Step = ForgotPasswordScreen::Step;

namespace {
// These paths serve both to install overrides and to count recorded requests. One that differs
// from what the screens call would leave its override unused and its count at zero.
const QString kRegisterPath = QStringLiteral("/api/3001/auth/register");
const QString kForgotPath = QStringLiteral("/api/3001/auth/forgot-password");
const QString kVerifyOtpPath = QStringLiteral("/api/3001/auth/verify-otp");
const QString kResetPath = QStringLiteral("/api/3001/auth/reset-password");
const QString kDemoEmail = QStringLiteral("demo@talvix.app");
} // namespace

// QObject has to stay the first base, as moc requires. QTest runs the private slots in the order
// declared, with init and cleanup around every data row, so a row cannot count on what the one
// before it left behind.
class SignupTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void looks_data();
    void looks();
    void registrationRules_data();
    void registrationRules();
    void registrationGivesTheUsernameSent();
    void registrationRefused_data();
    void registrationRefused();
    void enterWhileRegisteringSendsNothing();
    void signInLinkChangesNothing();
    void resetInThreeSteps();
    void codeFieldKeepsDigits_data();
    void codeFieldKeepsDigits();
    void resetStepErrors_data();
    void resetStepErrors();
    void refusedResetAsksForANewCode();
    void resetSendsOneRequestAtATime();
    void backWalksTheSteps();
    void resetStartsWithTheIdentifierWhenItIsAnAddress_data();
    void resetStartsWithTheIdentifierWhenItIsAnAddress();

private:
    // The openers return null when the expected screen is not on top, so a test checks the result
    // before it goes on.
    LoginScreen *openLoginScreen(QSize size = {1400, 900});
    RegisterScreen *openRegisterScreen(QSize size = {1400, 900});
    ForgotPasswordScreen *openResetScreen(const QString &identifier = kDemoEmail, QSize size = {1400, 900});
    // Fills the registration form and presses the button.
    void registerWith(const QString &username, const QString &email, const QString &password,
                      const QString &confirmation);
    void type(const QString &field, const QString &text);
    void click(const QString &button);
    QString banner(const QString &name) const;
    // The code the stand-in wrote to its log for the address.
    QString mailedCode(const QString &email);
};

void SignupTest::init()
{
    // An override left by an earlier test would answer this one's calls, and leftover requests
    // would upset the exact counts checked below.
    _service.clearOverrides();
    _service.clearRequests();
    openWindow({1400, 900});
}

void SignupTest::cleanup()
{
    // The account data goes back first: a failed check on tearDown leaves this function at once,
    // and the next test would then start with changed accounts.
    standin::AuthData &auth = _service.data().auth;
    // Drops what registrationGivesTheUsernameSent appends. This works because new accounts go to
    // the end of the list, behind the two that are kept.
    auth.accounts.resize(2); // the demo accounts
    // resetInThreeSteps changes this password. The lookup is dereferenced directly, so the account
    // must be one of the two kept above.
    auth.accountByLogin(QStringLiteral("demo"))->password = QStringLiteral("demo1234");
    QVERIFY(tearDown());
    // Half the rows of looks switch to the light theme; the other tests start from the dark one.
    await(ThemeController::setDark(true));
}

LoginScreen *SignupTest::openLoginScreen(QSize size)
{
    return showPage(new LoginScreen, size);
}

// Goes through the link instead of building the screen directly, so the registration screen lies
// above a sign-in screen that it can return to. The top screen is read right after the click, with
// no wait, so the link has to push its route synchronously; anything else on top makes the cast
// give null.
RegisterScreen *SignupTest::openRegisterScreen(QSize size)
{
    if (!openLoginScreen(size))
        return nullptr;
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("createAccountLink")), Qt::LeftButton);
    return qobject_cast<RegisterScreen *>(top());
}

ForgotPasswordScreen *SignupTest::openResetScreen(const QString &identifier, QSize size)
{
    if (!openLoginScreen(size))
        return nullptr;
    // The identifier must be in the field before the link is clicked, because the reset screen
    // takes its starting address from it.
    find<QLineEdit>(QStringLiteral("identifierField"))->setText(identifier);
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("forgotPasswordLink")), Qt::LeftButton);
    return qobject_cast<ForgotPasswordScreen *>(top());
}

void SignupTest::type(const QString &field, const QString &text)
{
    // The field is looked up on the current top screen on each call, so a pointer from a screen
    // that has since closed is never used here.
    auto *edit = top()->findChild<QLineEdit *>(field);
    QVERIFY2(edit, qPrintable(field));
    // Typing replaces what the field held, so a test can enter a partial value first and the real
    // one later.
    edit->clear();
    bool ascii = true;
    // One character at 0x80 or above is enough to switch the whole text to insert: "néo" goes in
    // at one stroke because é is 0xE9, while "neo" is typed key by key.
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text); // the test's keyboard knows only ASCII
}

void SignupTest::click(const QString &button)
{
    auto *target = top()->findChild<QAbstractButton *>(button);
    QVERIFY2(target, qPrintable(button));
    // A disabled button ignores the click, so this helper does not prove that anything was
    // pressed; the tests check the effect afterwards.
    QTest::mouseClick(target, Qt::LeftButton);
}

QString SignupTest::banner(const QString &name) const
{
    // A missing screen, a missing banner and a hidden banner all give an empty string, so
    // comparing with QString() means that nothing is shown.
    auto *shown = top() ? top()->findChild<FormBanner *>(name) : nullptr;
    return shown && shown->isVisible() ? shown->text() : QString();
}

QString SignupTest::mailedCode(const QString &email)
{
    return _service.data().auth.resetCodes.value(email.toLower());
}

void SignupTest::registerWith(const QString &username, const QString &email, const QString &password,
                              const QString &confirmation)
{
    type(QStringLiteral("usernameField"), username);
    type(QStringLiteral("emailField"), email);
    type(QStringLiteral("passwordField"), password);
    type(QStringLiteral("confirmationField"), confirmation);
    // Returns without waiting for an answer. A message from the form's own rules can be read at
    // once, one from the service has to be polled for.
    click(QStringLiteral("createAccountButton"));
}

void SignupTest::looks_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");

    // Two screens, two widths and two themes make eight rows. The tag, such as
    // "register-compact-dark" for 640 px, is also the name of the saved shot.
    for (const QString &screen : {QStringLiteral("register"), QStringLiteral("reset")}) {
        for (const int width : {1400, 640}) {
            for (const bool dark : {true, false}) {
                const QString name =
                    QStringLiteral("%1-%2-%3")
                        .arg(screen, width < 700 ? QStringLiteral("compact") : QStringLiteral("wide"),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QTest::newRow(qPrintable(name)) << screen << width << dark;
            }
        }
    }
}

// Each screen in both looks, wide and below 700 px; the reset screen in each of its steps. The form
// keeps to its 440 px column.
void SignupTest::looks()
{
    QFETCH(QString, screen);
    QFETCH(int, width);
    QFETCH(bool, dark);
    // Both the controller and the window's palette are switched before the screen is built, so the
    // shot shows one look throughout.
    await(ThemeController::setDark(dark));
    _window->setPalette(dark ? AppColors::darkTheme() : AppColors::lightTheme());
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    if (screen == QLatin1String("register")) {
        QVERIFY(openRegisterScreen({width, 900}));
        // The address has no full stop after the @, so the form refuses it by itself and the shot
        // includes an error banner without a call to the service.
        registerWith(QStringLiteral("neo"), QStringLiteral("neo@example"), QStringLiteral("password1"),
                     QStringLiteral("password1"));
        QCOMPARE(banner(QStringLiteral("errorBanner")),
                 QStringLiteral("Please enter a valid email address."));
        QVERIFY(top()->findChild<QWidget *>(QStringLiteral("registerForm"))->width() <= 440);
        testing::saveShot(_window.get(), name);
        return;
    }
    QVERIFY(openResetScreen(kDemoEmail, {width, 900}));
    QVERIFY(top()->findChild<QWidget *>(QStringLiteral("stepTitle"))->width() <= 440);
    testing::saveShot(_window.get(), name + QStringLiteral("-email"));
    click(QStringLiteral("sendCodeButton"));
    // The step changes only when the service has answered, so it is polled for.
    QTRY_COMPARE(qobject_cast<ForgotPasswordScreen *>(top())->step(), Step::otp);
    // Five digits, just to show a half-filled field in the shot; the real code replaces them
    // below.
    type(QStringLiteral("codeField"), QStringLiteral("12345"));
    testing::saveShot(_window.get(), name + QStringLiteral("-code"));
    type(QStringLiteral("codeField"), mailedCode(kDemoEmail));
    click(QStringLiteral("verifyCodeButton"));
    QTRY_COMPARE(qobject_cast<ForgotPasswordScreen *>(top())->step(), Step::password);
    // Five characters, below the minimum of eight, bring up the error banner for the shot. The
    // confirmation is still empty, so the length message also has to come before the one about a
    // mismatch.
    type(QStringLiteral("newPasswordField"), QStringLiteral("short"));
    click(QStringLiteral("resetPasswordButton"));
    QCOMPARE(banner(QStringLiteral("errorBanner")),
             QStringLiteral("Password must be at least 8 characters."));
    testing::saveShot(_window.get(), name + QStringLiteral("-password"));
}

void SignupTest::registrationRules_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error"); // empty: sent

    const QString ok = QStringLiteral("password1");
    const QString mail = QStringLiteral("neo@example.com");
    const auto row = [](const char *tag, const QString &username, const QString &email,
                        const QString &password, const QString &confirmation, const char *error) {
        QTest::newRow(tag) << username << email << password << confirmation << QString::fromUtf8(error);
    };
    // Breaks several rules at once, with an empty username, a bad address, a short password and a
    // different confirmation. The expected text shows that the check for empty fields comes first.
    row("all empty but one wrong", QString(), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("2"),
        "Please fill in all fields.");
    row("no confirmation", QStringLiteral("neo"), mail, ok, QString(), "Please fill in all fields.");
    row("username of blanks", QStringLiteral("   "), mail, ok, ok, "Please fill in all fields.");
    row("username 2", QStringLiteral("ne"), mail, ok, ok, "Username must be between 3 and 30 characters.");
    // Four characters are typed but two are left after trimming, so the length is taken from the
    // trimmed name.
    row("username 2 after trimming", QStringLiteral(" ne "), mail, ok, ok,
        "Username must be between 3 and 30 characters.");
    // The rows for 3 and 30 pass while 2 and 31 fail: both limits are inclusive.
    row("username 3", QStringLiteral("neo"), mail, ok, ok, "");
    row("username 30", QString(30, QLatin1Char('n')), mail, ok, ok, "");
    row("username 31", QString(31, QLatin1Char('n')), mail, ok, ok,
        "Username must be between 3 and 30 characters.");
    row("underscore", QStringLiteral("neo_trader"), mail, ok, ok, "");
    row("hyphen", QStringLiteral("neo-trader"), mail, ok, ok,
        "Username can only contain letters, numbers, and underscores.");
    row("inner blank", QStringLiteral("neo trader"), mail, ok, ok,
        "Username can only contain letters, numbers, and underscores.");
    // Only unaccented letters count as letters here. The name has three characters, so the length
    // rule does not catch it first.
    row("accented letter", QStringLiteral("néo"), mail, ok, ok,
        "Username can only contain letters, numbers, and underscores.");
    // One character in each part is enough for an address.
    row("shortest address", QStringLiteral("neo"), QStringLiteral("a@b.c"), ok, ok, "");
    row("no full stop after @", QStringLiteral("neo"), QStringLiteral("neo@example"), ok, ok,
        "Please enter a valid email address.");
    row("blank before @", QStringLiteral("neo"), QStringLiteral("ne o@example.com"), ok, ok,
        "Please enter a valid email address.");
    row("two @", QStringLiteral("neo"), QStringLiteral("neo@x@example.com"), ok, ok,
        "Please enter a valid email address.");
    // The password limits are inclusive as well: 8 and 128 pass, 7 and 129 are refused. The
    // confirmation is the same in these rows, so only the length can fail.
    row("password 7", QStringLiteral("neo"), mail, QString(7, QLatin1Char('p')), QString(7, QLatin1Char('p')),
        "Password must be at least 8 characters.");
    row("password 8", QStringLiteral("neo"), mail, QString(8, QLatin1Char('p')), QString(8, QLatin1Char('p')),
        "");
    row("password 128", QStringLiteral("neo"), mail, QString(128, QLatin1Char('p')),
        QString(128, QLatin1Char('p')), "");
    row("password 129", QStringLiteral("neo"), mail, QString(129, QLatin1Char('p')),
        QString(129, QLatin1Char('p')), "Password must be at most 128 characters.");
    // A password is not trimmed: eight blanks count as eight characters, not as an empty field,
    // unlike the username of blanks above.
    row("password of blanks", QStringLiteral("neo"), mail, QString(8, QLatin1Char(' ')),
        QString(8, QLatin1Char(' ')), "");
    // The two entries differ only by the final blank, which shows that they are compared as typed.
    row("trailing blank in the confirmation", QStringLiteral("neo"), mail, ok, ok + QLatin1Char(' '),
        "Passwords do not match.");
}

void SignupTest::registrationRules()
{
    QFETCH(QString, username);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    QVERIFY(openRegisterScreen());
    // The refusal is a marker: an accepted entry ends with the "taken" banner, which proves that
    // the call went out, while the screen stays open and no account is created.
    _service.override("POST", kRegisterPath, Reply::message(409, QStringLiteral("taken")));

    registerWith(username, email, password, confirmation);

    if (!error.isEmpty()) {
        QCOMPARE(banner(QStringLiteral("errorBanner")), error);
        // Gives a request sent against the rules time to reach the service before its absence is
        // checked.
        QTest::qWait(50);
        QVERIFY(_service.requestsTo(kRegisterPath).isEmpty());
        return;
    }
    QTRY_COMPARE(banner(QStringLiteral("errorBanner")), QStringLiteral("taken"));
    const auto sent = _service.requestsTo(kRegisterPath);
    QCOMPARE(sent.size(), 1);
    // Username and address go out trimmed, so " ne " style blanks never reach the service, but the
    // password must arrive unchanged.
    QCOMPARE(sent.first().body[QStringLiteral("username")].toString(), username.trimmed());
    QCOMPARE(sent.first().body[QStringLiteral("email")].toString(), email.trimmed());
    QCOMPARE(sent.first().body[QStringLiteral("password")].toString(), password); // as typed
}

// The sign-in screen gets the username that was registered, even when the field changed meanwhile, and
// the new account signs in.
void SignupTest::registrationGivesTheUsernameSent()
{
    QVERIFY(openRegisterScreen());
    // The account is created, and the answer comes while the user edits the field.
    _service.override("POST", kRegisterPath, [this](const standin::RecordedRequest &request) {
        // The account is built from the request body alone, so the sign-in at the end succeeds
        // only if the screen sent the right values.
        const QJsonObject body = request.body.toObject();
        standin::DemoAccount account;
        account.id = QStringLiteral("u-2001");
        account.username = body[QStringLiteral("username")].toString();
        account.email = body[QStringLiteral("email")].toString();
        account.password = body[QStringLiteral("password")].toString();
        _service.data().auth.accounts.append(account);
        // The delay keeps the request open long enough for the username field to be edited below;
        // the account already exists by then.
        return Reply{.status = 201, .body = "{}", .delay = 1500ms};
    });
    // The blanks at both ends belong to the password. If either screen trimmed it, the final
    // sign-in would fail.
    const QString password = QStringLiteral(" neo pass ");
    registerWith(QStringLiteral("  neo_trader "), QStringLiteral(" neo@example.com "), password, password);
    type(QStringLiteral("usernameField"), QStringLiteral("somebody_else"));

    QTRY_VERIFY(qobject_cast<LoginScreen *>(top()));
    // The sign-in screen takes the username when its wait for the route resumes, from the event loop.
    QTRY_COMPARE(banner(QStringLiteral("successBanner")),
                 QStringLiteral("Account created successfully! Please sign in."));
    // The name as it was sent, trimmed, and not "somebody_else", which was in the field when the
    // answer came.
    QCOMPARE(find<QLineEdit>(QStringLiteral("identifierField"))->text(), QStringLiteral("neo_trader"));
    // A single route means that the registration screen was closed, not covered by a second
    // sign-in screen.
    QCOMPARE(_navigator->routes().size(), 1);
    testing::saveShot(_window.get(), QStringLiteral("login-after-registration"));

    // Only the password is typed, so the sign-in depends on the username the screen filled in
    // itself.
    type(QStringLiteral("passwordField"), password);
    click(QStringLiteral("signInButton"));
    QTRY_VERIFY(qobject_cast<HomeShell *>(top()));
}

void SignupTest::registrationRefused_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("error");
    QTest::newRow("taken") << true << QStringLiteral("Username or email already exists");
    QTest::newRow("no reply") << false << QStringLiteral("Connection error. Check your server.");
}

void SignupTest::registrationRefused()
{
    QFETCH(bool, reachable);
    QFETCH(QString, error);
    QVERIFY(openRegisterScreen());
    if (!reachable)
        reachNobody();

    registerWith(QStringLiteral("demo"), QStringLiteral("someone@example.com"), QStringLiteral("password1"),
                 QStringLiteral("password1"));

    QTRY_COMPARE(banner(QStringLiteral("errorBanner")), error);
    QVERIFY(qobject_cast<RegisterScreen *>(top()));
    // After a failure the form can be sent again: the button is enabled and the entries are still
    // there.
    QVERIFY(top()->findChild<QAbstractButton *>(QStringLiteral("createAccountButton"))->isEnabled());
    QCOMPARE(top()->findChild<QLineEdit *>(QStringLiteral("usernameField"))->text(), QStringLiteral("demo"));
}

void SignupTest::enterWhileRegisteringSendsNothing()
{
    QVERIFY(openRegisterScreen());
    // The reply carries no message, so the screen has to fall back on its own text, checked below.
    // The delay leaves time to press Enter while the call is open.
    _service.override("POST", kRegisterPath, Reply{.status = 409, .delay = 200ms});
    registerWith(QStringLiteral("neo"), QStringLiteral("neo@example.com"), QStringLiteral("password1"),
                 QStringLiteral("password1"));
    auto *confirmation = top()->findChild<QLineEdit *>(QStringLiteral("confirmationField"));
    QVERIFY(!top()->findChild<QAbstractButton *>(QStringLiteral("createAccountButton"))->isEnabled());

    // Enter reaches the form through the field and not through the button, so a disabled button
    // alone would not hold these back.
    QTest::keyClick(confirmation, Qt::Key_Return);
    QTest::keyClick(confirmation, Qt::Key_Return);

    QTRY_COMPARE(banner(QStringLiteral("errorBanner")),
                 QStringLiteral("Registration failed. Please try again."));
    // Counted after the answer has come, when a request started by either Enter would have raised
    // the number.
    QCOMPARE(_service.requestsTo(kRegisterPath).size(), 1);
}

void SignupTest::signInLinkChangesNothing()
{
    QVERIFY(openRegisterScreen());
    type(QStringLiteral("usernameField"), QStringLiteral("neo"));
    click(QStringLiteral("signInLink"));

    QTRY_VERIFY(qobject_cast<LoginScreen *>(top()));
    // The half-typed "neo" is not carried over; a username is handed back only by a completed
    // registration.
    QCOMPARE(find<QLineEdit>(QStringLiteral("identifierField"))->text(), QString());
    QCOMPARE(banner(QStringLiteral("successBanner")), QString());
}

// Address, mailed code, new password; the sign-in screen reports it, and the new password signs in.
void SignupTest::resetInThreeSteps()
{
    // Blanks and capitals test two things: the blanks are trimmed, while the capitals are kept in
    // the request and in the texts shown.
    auto *screen = openResetScreen(QStringLiteral("  DEMO@talvix.app "));
    QVERIFY(screen);
    QCOMPARE(screen->step(), Step::email);
    click(QStringLiteral("sendCodeButton"));

    QTRY_COMPARE(screen->step(), Step::otp);
    QCOMPARE(_service.requestsTo(kForgotPath).first().body[QStringLiteral("email")].toString(),
             QStringLiteral("DEMO@talvix.app"));
    QCOMPARE(banner(QStringLiteral("infoBanner")),
             QStringLiteral("If an account exists for DEMO@talvix.app, a 6-digit code is on its way."));
    QCOMPARE(screen->findChild<TextView *>(QStringLiteral("stepSubtitle"))->text(),
             QStringLiteral("We sent a 6-digit code to DEMO@talvix.app. It expires in 10 minutes."));
    const QString code = mailedCode(kDemoEmail);
    QCOMPARE(code.size(), 6);

    type(QStringLiteral("codeField"), code);
    // Sends the code with Enter, where the other tests press the button, so both ways are covered.
    QTest::keyClick(screen->findChild<QLineEdit *>(QStringLiteral("codeField")), Qt::Key_Return);
    QTRY_COMPARE(screen->step(), Step::password);
    // The notice about the mailed code belongs to the code step and must be gone on the next one.
    QCOMPARE(banner(QStringLiteral("infoBanner")), QString());

    const QString password = QStringLiteral(" new pass ");
    type(QStringLiteral("newPasswordField"), password);
    type(QStringLiteral("confirmationField"), password);
    click(QStringLiteral("resetPasswordButton"));

    QTRY_VERIFY(qobject_cast<LoginScreen *>(top()));
    QCOMPARE(_service.requestsTo(kResetPath).first().body[QStringLiteral("newPassword")].toString(),
             password);
    QTRY_COMPARE(banner(QStringLiteral("successBanner")),
                 QStringLiteral("Password reset! Sign in with your new password."));
    // The identifier is not typed again, so the sign-in screen must still hold one that the
    // service accepts.
    type(QStringLiteral("passwordField"), password);
    click(QStringLiteral("signInButton"));
    QTRY_VERIFY(qobject_cast<HomeShell *>(top()));
}

void SignupTest::codeFieldKeepsDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits") << QStringLiteral("123456") << QStringLiteral("123456");
    QTest::newRow("dash and blank") << QStringLiteral("12-3 45 6") << QStringLiteral("123456");
    // The surplus digit at the end is dropped; the first six stay.
    QTest::newRow("seven digits") << QStringLiteral("1234567") << QStringLiteral("123456");
    QTest::newRow("letters") << QStringLiteral("abc") << QString();
}

void SignupTest::codeFieldKeepsDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QVERIFY(openResetScreen());
    click(QStringLiteral("sendCodeButton"));
    QTRY_COMPARE(qobject_cast<ForgotPasswordScreen *>(top())->step(), Step::otp);
    auto *code = top()->findChild<QLineEdit *>(QStringLiteral("codeField"));

    QTest::keyClicks(code, typed);
    QCOMPARE(code->text(), kept);
    code->clear();
    code->selectAll();
    // Inserting the whole text at once tests the order of filtering and shortening. If "12-3 45 6"
    // were cut to six characters first, "12-3 4" would leave only 1234; removing the dash and
    // blanks first keeps all six digits.
    code->insert(typed); // a paste
    QCOMPARE(code->text(), kept);
}

void SignupTest::resetStepErrors_data()
{
    QTest::addColumn<int>("step");      // where the error is made
    QTest::addColumn<QString>("value"); // the address, the code, or the new password
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("sent");

    QTest::newRow("address without @") << int(Step::email) << QStringLiteral("demo") << QString() << true
                                       << QStringLiteral("Please enter a valid email address.") << false;
    // The last column says whether the form lets the call go, not whether it arrives. With nobody
    // to reach, the expected count is still zero.
    QTest::newRow("sending without reply") << int(Step::email) << kDemoEmail << QString() << false
                                           << QStringLiteral("Connection error. Check your server.") << true;
    QTest::newRow("five digits") << int(Step::otp) << QStringLiteral("12345") << QString() << true
                                 << QStringLiteral("Enter the 6-digit code from your email.") << false;
    // Six digits satisfy the form, so this refusal comes from the service.
    QTest::newRow("wrong code") << int(Step::otp) << QStringLiteral("000000") << QString() << true
                                << QStringLiteral("Invalid or expired code") << true;
    QTest::newRow("checking without reply")
        << int(Step::otp) << QStringLiteral("000000") << QString() << false
        << QStringLiteral("Connection error. Check your server.") << true;
    QTest::newRow("password of 7") << int(Step::password) << QStringLiteral("1234567")
                                   << QStringLiteral("1234567") << true
                                   << QStringLiteral("Password must be at least 8 characters.") << false;
    // Eight characters against nine: both are long enough, so only the comparison can fail.
    QTest::newRow("trailing blank") << int(Step::password) << QStringLiteral("12345678")
                                    << QStringLiteral("12345678 ") << true
                                    << QStringLiteral("Passwords do not match.") << false;
    QTest::newRow("resetting without reply")
        << int(Step::password) << QStringLiteral("12345678") << QStringLiteral("12345678") << false
        << QStringLiteral("Connection error. Check your server.") << true;
}

// A wrong entry or a call without reply shows its text and leaves the step as it is.
void SignupTest::resetStepErrors()
{
    QFETCH(int, step);
    QFETCH(QString, value);
    QFETCH(QString, confirmation);
    QFETCH(bool, reachable);
    QFETCH(QString, error);
    QFETCH(bool, sent);
    auto *screen = openResetScreen();
    QVERIFY(screen);
    // Indexed by step, like the button names below, so both lists have to follow the order of the
    // enum: address, code, password.
    const QStringList paths{kForgotPath, kVerifyOtpPath, kResetPath};
    // Walks to the step under test with real answers, including the real mailed code. The first
    // step needs no walk, the last needs both parts.
    if (step > int(Step::email)) {
        click(QStringLiteral("sendCodeButton"));
        QTRY_COMPARE(screen->step(), Step::otp);
    }
    if (step > int(Step::otp)) {
        type(QStringLiteral("codeField"), mailedCode(kDemoEmail));
        click(QStringLiteral("verifyCodeButton"));
        QTRY_COMPARE(screen->step(), Step::password);
    }
    // Forgets the requests of the walk, so that the count below covers only the step under test.
    _service.clearRequests();
    // The connection may be cut only now, since the walk above needs the service to answer.
    if (!reachable)
        reachNobody();

    switch (Step(step)) {
    case Step::email:
        type(QStringLiteral("emailField"), value);
        click(QStringLiteral("sendCodeButton"));
        break;
    case Step::otp:
        type(QStringLiteral("codeField"), value);
        click(QStringLiteral("verifyCodeButton"));
        break;
    case Step::password:
        type(QStringLiteral("newPasswordField"), value);
        type(QStringLiteral("confirmationField"), confirmation);
        click(QStringLiteral("resetPasswordButton"));
        break;
    }

    QTRY_COMPARE(banner(QStringLiteral("errorBanner")), error);
    QCOMPARE(screen->step(), Step(step));
    // A call that reaches nobody is never recorded, so one request is expected only when the form
    // sends it and the service is there.
    QCOMPARE(_service.requestsTo(paths.at(step)).size(), sent && reachable ? 1 : 0);
    const QStringList buttons{QStringLiteral("sendCodeButton"), QStringLiteral("verifyCodeButton"),
                              QStringLiteral("resetPasswordButton")};
    QVERIFY(screen->findChild<QAbstractButton *>(buttons.at(step))->isEnabled());
}

// A reset the service refuses shows its text on the first step, with the address kept: a new code is
// needed.
void SignupTest::refusedResetAsksForANewCode()
{
    auto *screen = openResetScreen();
    QVERIFY(screen);
    click(QStringLiteral("sendCodeButton"));
    QTRY_COMPARE(screen->step(), Step::otp);
    type(QStringLiteral("codeField"), mailedCode(kDemoEmail));
    click(QStringLiteral("verifyCodeButton"));
    QTRY_COMPARE(screen->step(), Step::password);
    _service.override("POST", kResetPath,
                      Reply::message(400, QStringLiteral("Invalid or expired reset token")));

    // Eight characters, twice the same, pass the form's rules, so the refusal can only come from
    // the service.
    type(QStringLiteral("newPasswordField"), QStringLiteral("12345678"));
    type(QStringLiteral("confirmationField"), QStringLiteral("12345678"));
    click(QStringLiteral("resetPasswordButton"));

    // Unlike the errors in resetStepErrors, which leave the step alone, this one goes back two
    // steps.
    QTRY_COMPARE(screen->step(), Step::email);
    QCOMPARE(banner(QStringLiteral("errorBanner")), QStringLiteral("Invalid or expired reset token"));
    QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("emailField"))->text(), kDemoEmail);
    QVERIFY(screen->findChild<QAbstractButton *>(QStringLiteral("sendCodeButton"))->isEnabled());
}

// While a step's request is on its way its button waits, and neither Enter nor a resend sends another.
void SignupTest::resetSendsOneRequestAtATime()
{
    auto *screen = openResetScreen();
    QVERIFY(screen);
    _service.override("POST", kForgotPath, Reply{.status = 200, .delay = 200ms});
    click(QStringLiteral("sendCodeButton"));
    // Read without waiting: the button has to be disabled in the same click that sends the
    // request.
    QVERIFY(!screen->findChild<QAbstractButton *>(QStringLiteral("sendCodeButton"))->isEnabled());
    QTest::keyClick(screen->findChild<QLineEdit *>(QStringLiteral("emailField")), Qt::Key_Return);
    QTRY_COMPARE(screen->step(), Step::otp);
    QCOMPARE(_service.requestsTo(kForgotPath).size(), 1);

    Reply refused = Reply::message(400, QStringLiteral("Invalid or expired code"));
    refused.delay = 200ms;
    _service.override("POST", kVerifyOtpPath, refused);
    // Any six digits will do, because the override refuses whatever is sent.
    type(QStringLiteral("codeField"), QStringLiteral("123456"));
    click(QStringLiteral("verifyCodeButton"));
    auto *verify = screen->findChild<QAbstractButton *>(QStringLiteral("verifyCodeButton"));
    QVERIFY(!verify->isEnabled());
    QTest::keyClick(screen->findChild<QLineEdit *>(QStringLiteral("codeField")), Qt::Key_Return);
    // A resend goes to another path than the check that is still open, so it would show up in the
    // last count below.
    click(QStringLiteral("resendCodeLink"));

    QTRY_COMPARE(banner(QStringLiteral("errorBanner")), QStringLiteral("Invalid or expired code"));
    QVERIFY(verify->isEnabled());
    QCOMPARE(_service.requestsTo(kVerifyOtpPath).size(), 1);
    // Still the one request from the first step: the resend above sent nothing.
    QCOMPARE(_service.requestsTo(kForgotPath).size(), 1);
}

// "Back" walks the steps backwards with what was typed kept, and from the first step returns to the
// sign-in screen without a banner. A resend while on the code step says so.
void SignupTest::backWalksTheSteps()
{
    auto *screen = openResetScreen();
    QVERIFY(screen);
    click(QStringLiteral("sendCodeButton"));
    QTRY_COMPARE(screen->step(), Step::otp);
    click(QStringLiteral("resendCodeLink"));
    QTRY_COMPARE(banner(QStringLiteral("infoBanner")), QStringLiteral("A new code has been sent."));
    // The first code and the resend, one request each.
    QCOMPARE(_service.requestsTo(kForgotPath).size(), 2);
    const QString code = mailedCode(kDemoEmail);
    type(QStringLiteral("codeField"), code);
    click(QStringLiteral("verifyCodeButton"));
    QTRY_COMPARE(screen->step(), Step::password);

    click(QStringLiteral("backButton"));
    // Checked without polling: going back asks nothing of the service, so the step changes at
    // once.
    QCOMPARE(screen->step(), Step::otp);
    QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("codeField"))->text(), code);
    click(QStringLiteral("backButton"));
    QCOMPARE(screen->step(), Step::email);
    // The notice about the resent code does not follow the user back to the address step.
    QCOMPARE(banner(QStringLiteral("infoBanner")), QString());
    click(QStringLiteral("backButton"));

    QTRY_VERIFY(qobject_cast<LoginScreen *>(top()));
    QCOMPARE(banner(QStringLiteral("successBanner")), QString());
    QCOMPARE(banner(QStringLiteral("errorBanner")), QString());
}

void SignupTest::resetStartsWithTheIdentifierWhenItIsAnAddress_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("email");
    // The blanks are trimmed before the address is put in the field.
    QTest::newRow("address") << QStringLiteral(" demo@talvix.app ") << kDemoEmail;
    // A username is not an address, so the field starts empty instead of holding a value that the
    // form would refuse.
    QTest::newRow("username") << QStringLiteral("demo") << QString();
}

void SignupTest::resetStartsWithTheIdentifierWhenItIsAnAddress()
{
    QFETCH(QString, identifier);
    QFETCH(QString, email);
    auto *screen = openResetScreen(identifier);
    QVERIFY(screen);
    QCOMPARE(screen->step(), Step::email);
    QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("emailField"))->text(), email);
}

} // namespace talvix

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
TALVIX_TEST(talvix::SignupTest);
#include "signup-test.moc"
