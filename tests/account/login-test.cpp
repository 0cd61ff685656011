/*
 * Drives the signed-out screens and the two-factor dialogs with synthetic key presses and clicks,
 * and checks both what is on screen and what the test service received. Each case starts from
 * `init()`, opens a screen or dialog through a helper, acts on widgets found by object name, then
 * waits with the retrying QTRY macros, because replies and layout arrive through the event loop.
 * The fixture's window, navigator and service are shared by the helpers and the tests. Overrides,
 * delays or a cut connection must be in place before the action that sends the request, and the
 * request log is read after its outcome is visible.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include "core/detach.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "screens/account/login-screen.h"
#include "screens/account/signed-out-layout.h"
#include "screens/account/two-factor-setup-dialog.h"
#include "screens/account/two-factor-verify-dialog.h"
#include "screens/shell/home-shell.h"
#include "services/account/auth.service.h"
#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"
#include "widgets/form-banner.h"
#include "widgets/text-view.h"

#include <optional>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// Used both to replace the reply and to look up logged requests, so the two stay in step.
const QString kLoginPath = QStringLiteral("/api/3001/auth/login");

// A picture of `size` px whose left half is black and right half white, as a data URL.
QString halfBlackPng(int size)
{
    // The split uses integer division: for 60 px, columns 0 to 29 are black and 30 to 59 white; an
    // odd size leaves its middle column white.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size / 2; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    // The buffer owns its byte array, which is read back after the save. The format has to be
    // named, as there is no file suffix to take it from.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.data().toBase64());
}
} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in `_data`, if there is one. QObject has to stay the first base, because moc requires that under
// multiple inheritance.
class LoginTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls this pair around each data row, not just around each test function.
    void init();
    void cleanup();

    void layoutFollowsTheWindowWidth_data();
    void layoutFollowsTheWindowWidth();
    void columnPiecesFollowTheWidth();
    void signIn_data();
    void signIn();
    void signInByKeyboard();
    void formsTakeTheKeyboard_data();
    void formsTakeTheKeyboard();
    void formsStopOnlyOnNamedControls_data();
    void formsStopOnlyOnNamedControls();
    void enterWhileSigningInSendsNothing();
    void secondTryReplacesThePassword();
    void signInWithoutReply();
    void signInPastTheDeadline();
    void codeDialog_data();
    void codeDialog();
    void closingTheCodeDialogEndsSilently();
    void codeDialogIgnoresCloseWhileVerifying();
    void setupDialogShowsTheServicePicture();
    void setupDialog_data();
    void setupDialog();
    void setupDialogLoadFailures_data();
    void setupDialogLoadFailures();

private:
    LoginScreen *openLoginScreen(QSize size = {1400, 900});
    // Opens the sign-in screen, then the form its link `opener` opens (none: the sign-in form).
    bool openForm(const QString &opener);
    // Null when the sign-in fails, the page cannot be shown or the dialog is not on top
    // afterwards, so callers can wrap the call in QVERIFY.
    QWidget *openSetupDialog(bool reachable = true);
    void type(const QString &field, const QString &text);
    // Empty both when there is no banner and when it is hidden, so comparing with an empty string
    // means "no error shown".
    QString bannerText() const;

    // What the set-up dialog gave, once it closed.
    std::optional<bool> _setupResult;
};

void LoginTest::init()
{
    // The timeout is static and signInPastTheDeadline() cuts it to 200 ms; without this reset the
    // short deadline would carry over into later tests.
    AuthService::timeout = 30s;
    _service.clearOverrides();
    // Tests compare exact request counts, so the log must start empty for each row.
    _service.clearRequests();
    // An outcome left from the previous row would let the next wait for `_setupResult` succeed
    // before its own dialog had closed.
    _setupResult.reset();
    openWindow({1400, 900});
}

void LoginTest::cleanup()
{
    QVERIFY(tearDown());
    // Some rows switch to the light theme; going back to dark gives the next test a known start.
    await(ThemeController::setDark(true));
}

// Shows a new sign-in screen at `size` and activates its window, since
// QApplication::focusWidget(), which the keyboard tests rely on, needs an active window. Gives
// null if the page could not be shown.
LoginScreen *LoginTest::openLoginScreen(QSize size)
{
    auto *screen = showPage(new LoginScreen, size);
    if (screen)
        _window->activateWindow();
    return screen;
}

bool LoginTest::openForm(const QString &opener)
{
    if (!openLoginScreen())
        return false;
    if (!opener.isEmpty())
        click(opener);
    // The click only starts the change of page, so this waits until something other than the
    // sign-in screen is on top. With an empty `opener` the condition holds at once.
    return testing::waitFor(
        [this, &opener] { return opener.isEmpty() || !qobject_cast<LoginScreen *>(top()); });
}

// Replaces the field's content by clearing it and then sending one key event per character, so
// reactions to typing, such as submitting at the sixth digit, happen as they would for a user. A
// missing field fails the test, but QVERIFY2 returns from this helper alone and the caller runs
// on.
void LoginTest::type(const QString &field, const QString &text)
{
    auto *edit = find<QLineEdit>(field);
    QVERIFY2(edit, qPrintable(field));
    edit->clear();
    QTest::keyClicks(edit, text);
}

QString LoginTest::bannerText() const
{
    auto *banner = find<FormBanner>(QStringLiteral("errorBanner"));
    // The banner can exist while hidden; its text counts only while it is visible.
    return banner && banner->isVisible() ? banner->text() : QString();
}

// The rows sit on both sides of the two breakpoints: the panel margin goes from 56 to 32 between
// 1200 and 1199, and the layout turns compact between 900 and 899. Row names double as picture
// names, so they must stay distinct.
void LoginTest::layoutFollowsTheWindowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("panelMargin"); // side margin of the brand panel

    QTest::newRow("login-wide-dark") << 1400 << true << false << 56;
    QTest::newRow("login-wide-light") << 1400 << false << false << 56;
    QTest::newRow("login-1200") << 1200 << true << false << 56;
    QTest::newRow("login-1199") << 1199 << true << false << 32;
    QTest::newRow("login-900") << 900 << true << false << 32;
    QTest::newRow("login-899") << 899 << true << true << 32;
    QTest::newRow("login-compact-dark") << 820 << true << true << 32;
    QTest::newRow("login-compact-light") << 820 << false << true << 32;
}

void LoginTest::layoutFollowsTheWindowWidth()
{
    QFETCH(int, width);
    QFETCH(bool, dark);
    QFETCH(bool, compact);
    QFETCH(int, panelMargin);
    // The theme and the window's palette are set separately, and both before the screen is built,
    // so that it opens in the right colours.
    await(ThemeController::setDark(dark));
    _window->setPalette(dark ? AppColors::darkTheme() : AppColors::lightTheme());

    LoginScreen *screen = openLoginScreen({width, 900});
    QVERIFY(screen);
    auto *layout = screen->findChild<SignedOutLayout *>();
    // Waiting here lets the layout settle first; the checks that follow read the brand panel once,
    // without retrying.
    QTRY_COMPARE(layout->isCompact(), compact);
    QWidget *brand = screen->findChild<QWidget *>(QStringLiteral("brandPanel"));
    QCOMPARE(brand->isVisible(), !compact);
    // The margin is checked for the hidden panel too: the compact rows still expect 32.
    QCOMPARE(brand->layout()->contentsMargins().left(), panelMargin);
    testing::saveShot(_window.get(), QString::fromLatin1(QTest::currentDataTag()));
}

// The one-column layout's logo and hero text above the form and figures below it, also once a window opened
// wide narrows; gone again when it widens.
void LoginTest::columnPiecesFollowTheWidth()
{
    LoginScreen *screen = openLoginScreen({1400, 900});
    QVERIFY(screen);
    auto *layout = screen->findChild<SignedOutLayout *>();
    QWidget *brand = screen->findChild<QWidget *>(QStringLiteral("brandPanel"));
    QWidget *form = screen->findChild<QWidget *>(QStringLiteral("loginForm"));
    // The logo, hero text and figures shown outside the brand panel, top to bottom, with the form's place.
    const auto column = [&] {
        // The form goes in first so the list has a fixed reference; the sort below then moves it
        // to its real place among the pieces.
        QList<QWidget *> shown{form};
        for (QWidget *w : layout->findChildren<QWidget *>()) {
            const bool piece =
                qobject_cast<BrandLogo *>(w) || qobject_cast<HeroText *>(w) || qobject_cast<StatsGrid *>(w);
            // The brand panel holds pieces of the same types, so its descendants are left out;
            // otherwise the wide layout would seem to have column pieces.
            if (piece && !brand->isAncestorOf(w) && w->isVisible())
                shown << w;
        }
        // Global positions are compared because the widgets may have different parents, which
        // makes their own y() values incomparable.
        std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) {
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        // The class name from the meta-object includes the namespace, hence "talvix::BrandLogo" in
        // the expected lists.
        QStringList names;
        for (QWidget *w : shown)
            names << (w == form ? QStringLiteral("form") : QString::fromLatin1(w->metaObject()->className()));
        return names;
    };
    // The navigator is given the same size as the window explicitly, so the page gets the new
    // width too.
    const auto resize = [this](QSize size) {
        _window->resize(size);
        _navigator->resize(size);
    };
    // Baseline for the round trip: a wide window has nothing but the form outside the brand panel.
    // The same list must come back after narrowing and widening.
    QCOMPARE(column(), QStringList{QStringLiteral("form")});

    resize({820, 900});
    QTRY_VERIFY(layout->isCompact());
    QTRY_COMPARE(column(),
                 (QStringList{QStringLiteral("talvix::BrandLogo"), QStringLiteral("talvix::HeroText"),
                              QStringLiteral("form"), QStringLiteral("talvix::StatsGrid")}));
    QVERIFY(!brand->isVisible());
    // findChildren() also returns hidden widgets, so this covers every hero text in the layout,
    // whichever column it belongs to.
    for (const HeroText *hero : layout->findChildren<HeroText *>())
        QVERIFY(
            hero->accessibleName().startsWith(QStringLiteral("Your markets, your edge. Professional-grade")));

    resize({1400, 900});
    QTRY_VERIFY(!layout->isCompact());
    QTRY_COMPARE(column(), QStringList{QStringLiteral("form")});
    QVERIFY(brand->isVisible());
}

// An empty `sentIdentifier` means the form must stop the attempt itself, so the test expects no
// request. `accountPassword` is what the service holds for the account in that row, which lets a
// row sign in with an unusual password.
void LoginTest::signIn_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sentIdentifier"); // empty: nothing is sent
    QTest::addColumn<bool>("home");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("accountPassword");

    const QString demo = QStringLiteral("demo1234");
    QTest::newRow("demo account") << QStringLiteral("  demo@talvix.app ") << QStringLiteral("demo1234")
                                  << QStringLiteral("demo@talvix.app") << true << QString() << demo;
    QTest::newRow("by username") << QStringLiteral("demo") << QStringLiteral("demo1234")
                                 << QStringLiteral("demo") << true << QString() << demo;
    // The password is right except for the blanks around it. If the form trimmed it, this sign-in
    // would succeed instead of being refused.
    QTest::newRow("wrong password") << QStringLiteral("demo") << QStringLiteral(" demo1234 ")
                                    << QStringLiteral("demo") << false
                                    << QStringLiteral("Invalid email or password.") << demo;
    QTest::newRow("empty password") << QStringLiteral("demo") << QString() << QString() << false
                                    << QStringLiteral("Please enter email and password.") << demo;
    // Passwords are taken as typed: blanks are part of them, even a password of blanks alone.
    QTest::newRow("trailing blank") << QStringLiteral("demo") << QStringLiteral("demo 1234 ")
                                    << QStringLiteral("demo") << true << QString()
                                    << QStringLiteral("demo 1234 ");
    QTest::newRow("blanks only") << QStringLiteral("demo") << QStringLiteral("        ")
                                 << QStringLiteral("demo") << true << QString() << QStringLiteral("        ");
    QTest::newRow("blank identifier") << QStringLiteral("  ") << QStringLiteral("demo1234") << QString()
                                      << false << QStringLiteral("Please enter email and password.") << demo;
}

void LoginTest::signIn()
{
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QString, sentIdentifier);
    QFETCH(bool, home);
    QFETCH(QString, error);
    QFETCH(QString, accountPassword);
    standin::DemoAccount *account = _service.data().auth.accountByLogin(QStringLiteral("demo"));
    account->password = accountPassword;
    // The account belongs to the service and outlives the row, and `init()` does not restore it.
    // The guard also runs when a failed check returns early, so the next row does not inherit the
    // changed password.
    const auto restore = qScopeGuard([account] { account->password = QStringLiteral("demo1234"); });
    QVERIFY(openLoginScreen());

    type(QStringLiteral("identifierField"), identifier);
    type(QStringLiteral("passwordField"), password);
    click(QStringLiteral("signInButton"));

    if (home) {
        QTRY_VERIFY(qobject_cast<HomeShell *>(top()));
        // A single route means the home took the place of the sign-in screen rather than being put
        // on top of it, so there is nothing to go back to.
        QCOMPARE(_navigator->routes().size(), 1);
    } else {
        QTRY_COMPARE(bannerText(), error);
        QVERIFY(qobject_cast<LoginScreen *>(top()));
        QVERIFY(find<QAbstractButton>(QStringLiteral("signInButton"))->isEnabled());
        // A failed attempt must leave the typed password in its field.
        QCOMPARE(find<QLineEdit>(QStringLiteral("passwordField"))->text(), password);
        // Of the failing rows just the refused one sends something; the condition keeps the rows
        // stopped by the form from overwriting its picture.
        if (!sentIdentifier.isEmpty())
            testing::saveShot(_window.get(), QStringLiteral("login-error"));
    }
    // Read after the outcome is on screen, when a request, if there was one, has already been
    // logged. An attempt stopped by the form must leave the log empty.
    const auto sent = _service.requestsTo(kLoginPath);
    QCOMPARE(sent.size(), sentIdentifier.isEmpty() ? 0 : 1);
    if (!sent.isEmpty()) {
        QCOMPARE(sent.first().body[QStringLiteral("username")].toString(), sentIdentifier);
        QCOMPARE(sent.first().body[QStringLiteral("password")].toString(), password); // as typed
    }
}

// The name, Tab, the password, Enter: the screen opens with the focus in its first field.
void LoginTest::signInByKeyboard()
{
    QVERIFY(openLoginScreen());
    // Retried because focus arrives once the window has become active. Keys then go to whichever
    // widget has the focus, not to a field looked up by name, so a wrong tab order makes the test
    // fail.
    QTRY_COMPARE(QApplication::focusWidget(), find<QWidget>(QStringLiteral("identifierField")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("demo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), find<QWidget>(QStringLiteral("passwordField")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("demo1234"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<HomeShell *>(top()));
    // The home opens with the focus on a named control of its first tab.
    QTRY_VERIFY(QApplication::focusWidget() && qobject_cast<HomeShell *>(top())
                                                   ->tabScreen(Tab::dashboard)
                                                   ->isAncestorOf(QApplication::focusWidget()));
    // The accessible name is what a screen reader reads out; an empty one would leave the user on
    // an unnamed control.
    QVERIFY(!QAccessible::queryAccessibleInterface(QApplication::focusWidget())
                 ->text(QAccessible::Name)
                 .isEmpty());
}

// Also supplies the rows of formsStopOnlyOnNamedControls(), so a form added here gets both tests.
void LoginTest::formsTakeTheKeyboard_data()
{
    QTest::addColumn<QString>("opener"); // the link of the sign-in screen that opens the form; none: sign-in
    QTest::addColumn<QStringList>("fields"); // in the order Tab goes through them from the focused first

    QTest::newRow("sign in") << QString() << QStringList{"identifierField", "passwordField"};
    QTest::newRow("create account") << QStringLiteral("createAccountLink")
                                    << QStringList{"usernameField", "emailField", "passwordField",
                                                   "confirmationField"};
    QTest::newRow("forgot password") << QStringLiteral("forgotPasswordLink") << QStringList{"emailField"};
}

// Each signed-out form opens with the focus in its first field, and Tab goes from a field to the next.
void LoginTest::formsTakeTheKeyboard()
{
    QFETCH(QString, opener);
    QFETCH(QStringList, fields);
    QVERIFY(openForm(opener));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // No Tab before the first field, which must have the focus already. "create account" thus
        // presses Tab three times to go through its four fields.
        if (i > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY2(QApplication::focusWidget() &&
                         QApplication::focusWidget()->objectName() == fields.at(i) &&
                         top()->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(fields.at(i)));
    }
}

void LoginTest::formsStopOnlyOnNamedControls_data()
{
    // Takes over the same rows; of `fields`, the test uses just the first entry.
    formsTakeTheKeyboard_data();
}

// Tab goes round each signed-out form and back to its first field, stopping only where a screen reader has a
// name to read (never on the page's scroll area).
void LoginTest::formsStopOnlyOnNamedControls()
{
    QFETCH(QString, opener);
    QFETCH(QStringList, fields);
    QVERIFY(openForm(opener));
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == fields.first());
    QWidget *first = QApplication::focusWidget();
    // Ends when the focus is back on the first field. The bound allows 39 Tab presses and fails on
    // the 40th round, so a focus cycle that leaves out the first field cannot hang the test.
    for (int stops = 1;; ++stops) {
        QVERIFY2(stops < 40, "Tab never comes back to the first field");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        // The focus must neither get lost nor move to a widget outside the page on top.
        QVERIFY(focused && top()->isAncestorOf(focused));
        if (focused == first)
            break;
        // Trimmed, so a name made of blanks counts as missing; the class name in the failure
        // message tells which control it was.
        QVERIFY2(!QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).trimmed().isEmpty(),
                 focused->metaObject()->className());
    }
}

void LoginTest::enterWhileSigningInSendsNothing()
{
    QVERIFY(openLoginScreen());
    // The delay keeps the first attempt open for 200 ms, so that the second Enter falls within it.
    _service.override("POST", kLoginPath, Reply{.status = 401, .delay = 200ms});
    type(QStringLiteral("identifierField"), QStringLiteral("demo"));
    type(QStringLiteral("passwordField"), QStringLiteral("wrong"));
    auto *password = find<QLineEdit>(QStringLiteral("passwordField"));

    QTest::keyClick(password, Qt::Key_Return);
    // Checked without waiting: the button has to be disabled as soon as Enter is handled, or the
    // next key press would not be testing a sign-in under way.
    QVERIFY(!find<QAbstractButton>(QStringLiteral("signInButton"))->isEnabled());
    QTest::keyClick(password, Qt::Key_Return);

    QTRY_COMPARE(bannerText(), QStringLiteral("Invalid email or password."));
    // Counted after the refusal has shown, so a second request sent by the repeated Enter would be
    // in the log by now.
    QCOMPARE(_service.requestsTo(kLoginPath).size(), 1);
}

// After a refused sign-in the password field has the focus with its text chosen, so the next typing replaces
// it instead of going after it.
void LoginTest::secondTryReplacesThePassword()
{
    QVERIFY(openLoginScreen());
    type(QStringLiteral("identifierField"), QStringLiteral("demo"));
    type(QStringLiteral("passwordField"), QStringLiteral("wrong"));
    auto *password = find<QLineEdit>(QStringLiteral("passwordField"));
    QTest::keyClick(password, Qt::Key_Return);
    QTRY_COMPARE(bannerText(), QStringLiteral("Invalid email or password."));
    // No waiting here: focus and selection must already be in place when the banner is seen.
    QCOMPARE(QApplication::focusWidget(), password);
    QCOMPARE(password->selectedText(), QStringLiteral("wrong"));
    // Typed at the focused widget without using `type()`, which would clear the field and hide a
    // missing selection. If the text were appended, the service would get "wrongdemo1234".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("demo1234"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<HomeShell *>(top()));
    // The last request is the one to look at, since the first carried the refused password.
    QCOMPARE(_service.requestsTo(kLoginPath).last().body[QStringLiteral("password")].toString(),
             QStringLiteral("demo1234"));
}

void LoginTest::signInWithoutReply()
{
    QVERIFY(openLoginScreen());
    // The connection is cut after the screen is up and before the click, so the sign-in request is
    // what fails.
    reachNobody();
    type(QStringLiteral("identifierField"), QStringLiteral("demo"));
    type(QStringLiteral("passwordField"), QStringLiteral("demo1234"));
    click(QStringLiteral("signInButton"));

    QTRY_COMPARE(bannerText(), QStringLiteral("Connection error. Check your server."));
    // The button has to come back, or the user could not try again once the server is reachable.
    QVERIFY(find<QAbstractButton>(QStringLiteral("signInButton"))->isEnabled());
}

// A service that takes the sign-in but never answers: the screen gives up at the deadline.
void LoginTest::signInPastTheDeadline()
{
    QVERIFY(openLoginScreen());
    _service.override("POST", kLoginPath, Reply{.status = 200, .delay = 5s});
    // The deadline of 200 ms passes long before the reply due after 5 s. With the 30 s from
    // `init()`, the reply would arrive first and the deadline would not be tested.
    AuthService::timeout = 200ms;
    type(QStringLiteral("identifierField"), QStringLiteral("demo"));
    type(QStringLiteral("passwordField"), QStringLiteral("demo1234"));
    click(QStringLiteral("signInButton"));

    QTRY_COMPARE(bannerText(), QStringLiteral("Connection error. Check your server."));
    QVERIFY(find<QAbstractButton>(QStringLiteral("signInButton"))->isEnabled());
    QVERIFY(qobject_cast<LoginScreen *>(top()));
    // Giving up must not send the request again by itself.
    QCOMPARE(_service.requestsTo(kLoginPath).size(), 1);
}

// An empty `error` stands for a successful sign-in only where `sent` is true; the row with the
// trailing blank has no error either, but expects the dialog to stay as it is.
void LoginTest::codeDialog_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("error"); // empty: signed in

    QTest::newRow("accepted") << QStringLiteral("123456") << true << true << QString();
    QTest::newRow("refused") << QStringLiteral("000000") << true << true
                             << QStringLiteral("Invalid code. Please try again.");
    QTest::newRow("no reply") << QStringLiteral("123456") << false << true
                              << QStringLiteral("Connection error. Please try again.");
    // Six characters, but just five digits: reaching the length alone must not submit.
    QTest::newRow("trailing blank: not sent") << QStringLiteral("12345 ") << true << false << QString();
}

void LoginTest::codeDialog()
{
    QFETCH(QString, code);
    QFETCH(bool, reachable);
    QFETCH(bool, sent);
    QFETCH(QString, error);
    QVERIFY(openLoginScreen());
    type(QStringLiteral("identifierField"), QStringLiteral("2fa@talvix.app"));
    type(QStringLiteral("passwordField"), QStringLiteral("demo1234"));
    click(QStringLiteral("signInButton"));

    QTRY_VERIFY(qobject_cast<TwoFactorVerifyDialog *>(top()));
    // Kept to check later that this same dialog is still on top, not another one opened in its
    // place.
    QWidget *dialog = top();
    QTRY_COMPARE(QApplication::focusWidget(),
                 dialog->findChild<QWidget *>(QStringLiteral("twoFactorCodeField")));
    testing::saveShot(_window.get(), QStringLiteral("two-factor-verify"));
    // Cut only now, because the password step before it needs a reply for the dialog to open at
    // all.
    if (!reachable)
        reachNobody();

    type(QStringLiteral("twoFactorCodeField"), code); // the sixth character submits

    // Has to come before the check for an empty error, which this row also has and which would
    // take it for a sign-in.
    if (!sent) {
        // A request that must not happen cannot be waited for, so a fixed pause gives a wrongly
        // sent one time to reach the log.
        QTest::qWait(100);
        QCOMPARE(_service.requestsTo(QStringLiteral("/api/3001/auth/2fa/verify")).size(), 0);
        QCOMPARE(top(), dialog);
        return;
    }
    if (error.isEmpty()) {
        QTRY_VERIFY(qobject_cast<HomeShell *>(top()));
        // Both the dialog and the sign-in screen must be gone, leaving the home as the one route.
        QCOMPARE(_navigator->routes().size(), 1);
        // The sign-in is complete only if a token can be read back afterwards.
        QVERIFY(await(AuthService::getToken()));
        return;
    }
    auto *errorText = dialog->findChild<TextView *>(QStringLiteral("twoFactorError"));
    QTRY_COMPARE(errorText->text(), error);
    QVERIFY(errorText->isVisible());
    QCOMPARE(top(), dialog);
    // Closing must be possible again after a failure, so the user is not held in the dialog.
    QVERIFY(dialog->findChild<QAbstractButton *>(QStringLiteral("twoFactorCloseButton"))->isEnabled());
    if (reachable)
        testing::saveShot(_window.get(), QStringLiteral("two-factor-verify-error"));
}

// Giving up at the code step is not an error: the sign-in form becomes usable again, shows no
// banner and leaves no token behind.
void LoginTest::closingTheCodeDialogEndsSilently()
{
    QVERIFY(openLoginScreen());
    type(QStringLiteral("identifierField"), QStringLiteral("2fa@talvix.app"));
    type(QStringLiteral("passwordField"), QStringLiteral("demo1234"));
    click(QStringLiteral("signInButton"));
    QTRY_VERIFY(qobject_cast<TwoFactorVerifyDialog *>(top()));
    // The sign-in waits for its code: the form takes no second one meanwhile.
    QVERIFY(!find<QAbstractButton>(QStringLiteral("signInButton"))->isEnabled());

    click(QStringLiteral("twoFactorCloseButton"));

    QTRY_VERIFY(qobject_cast<LoginScreen *>(top()));
    // Retried separately, as the button may be enabled a little after the dialog has left the top.
    QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("signInButton"))->isEnabled());
    QCOMPARE(bannerText(), QString());
    QVERIFY(!await(AuthService::getToken()));
}

void LoginTest::codeDialogIgnoresCloseWhileVerifying()
{
    QVERIFY(openLoginScreen());
    type(QStringLiteral("identifierField"), QStringLiteral("2fa@talvix.app"));
    type(QStringLiteral("passwordField"), QStringLiteral("demo1234"));
    click(QStringLiteral("signInButton"));
    QTRY_VERIFY(qobject_cast<TwoFactorVerifyDialog *>(top()));
    QWidget *dialog = top();
    // This code would normally be accepted; the delayed refusal keeps the check open for 300 ms,
    // during which both clicks below arrive.
    _service.override("POST", QStringLiteral("/api/3001/auth/2fa/verify"),
                      Reply{.status = 401, .delay = 300ms});

    type(QStringLiteral("twoFactorCodeField"), QStringLiteral("123456"));
    // The sixth character has already started the check. The close click must not end it, and the
    // verify click must not send the code a second time.
    click(QStringLiteral("twoFactorCloseButton"));
    click(QStringLiteral("twoFactorVerifyButton"));

    QTRY_COMPARE(dialog->findChild<TextView *>(QStringLiteral("twoFactorError"))->text(),
                 QStringLiteral("Invalid code. Please try again."));
    // The error shows that the reply arrived, and the dialog being on top shows that the close
    // click was not carried out late.
    QCOMPARE(top(), dialog);
    QCOMPARE(_service.requestsTo(QStringLiteral("/api/3001/auth/2fa/verify")).size(), 1);
}

// Signs in to the demo account without a second factor and opens the set-up dialog over a page; when
// not `reachable`, the service stops answering first.
QWidget *LoginTest::openSetupDialog(bool reachable)
{
    // Signs in through the service class rather than the screen, so these tests do not depend on
    // the form.
    AuthService auth;
    if (!await(auth.login(QStringLiteral("demo"), QStringLiteral("demo1234"), false)))
        return nullptr;
    // Must follow the sign-in, which needs a reply, and come before the dialog, which loads its
    // data as it opens.
    if (!reachable)
        reachNobody();
    auto *page = showPage(new QWidget, {1000, 900});
    if (!page)
        return nullptr;
    // The lambda captures nothing on purpose: captures live in the closure, which is gone once
    // this function returns while the coroutine still waits for the dialog. The page pointer is
    // copied into the coroutine, and `result` refers to a member that outlives the call.
    auto opened = [](QWidget *screen, std::optional<bool> &result) -> QCoro::Task<> {
        const bool enabled = co_await showTwoFactorSetupDialog(screen);
        // Reached when the dialog has closed; until then the result stays empty, which tells
        // "still open" from "closed without enabling".
        result = enabled;
    };
    detach(opened(page, _setupResult));
    // The coroutine runs at once up to its first suspension, so the dialog is expected on top
    // already, without waiting.
    return qobject_cast<TwoFactorSetupDialog *>(top());
}

void LoginTest::setupDialogShowsTheServicePicture()
{
    // A picture with known halves lets the pixel checks prove that the service's image is drawn,
    // and not mirrored or replaced by another.
    _service.override(
        "GET", QStringLiteral("/api/3001/auth/2fa/setup"),
        Reply::json(QJsonObject{{QStringLiteral("qrCode"), halfBlackPng(60)},
                                {QStringLiteral("secret"), QStringLiteral("JBFHX9CSUMMI2IFV")}}));
    QVERIFY(openSetupDialog());

    QWidget *tile = nullptr;
    // The assignment is part of the retried expression, so each attempt looks the tile up again
    // until loading has created it. The inner parentheses mark it as intended.
    QTRY_VERIFY((tile = find<QWidget>(QStringLiteral("twoFactorQrCode"))));
    const QImage shown = tile->grab().toImage();
    // The points are fractions of the grabbed image's own size, so they hold at any tile size or
    // pixel ratio: in one 200 px wide, columns 50 and 150 fall in the black and the white half.
    const int middle = shown.height() / 2;
    QCOMPARE(qGray(shown.pixel(shown.width() / 4, middle)), 0);
    QCOMPARE(qGray(shown.pixel(shown.width() * 3 / 4, middle)), 255);
    QCOMPARE(qGray(shown.pixel(shown.width() / 2, 2)), 255); // the tile around it
}

// Both ways of closing must report success once two-factor sign-in is enabled; the second row also
// covers the light theme.
void LoginTest::setupDialog_data()
{
    QTest::addColumn<QString>("closeWith");
    QTest::addColumn<bool>("dark");
    QTest::newRow("done") << QStringLiteral("twoFactorDoneButton") << true;
    QTest::newRow("close icon, light") << QStringLiteral("twoFactorSetupCloseButton") << false;
}

void LoginTest::setupDialog()
{
    QFETCH(QString, closeWith);
    QFETCH(bool, dark);
    await(ThemeController::setDark(dark));
    _window->setPalette(dark ? AppColors::darkTheme() : AppColors::lightTheme());
    // Keeps the two rows from writing their pictures under the same names.
    const QString look = dark ? QString() : QStringLiteral("-light");
    QVERIFY(openSetupDialog());
    QTRY_VERIFY(find<QWidget>(QStringLiteral("twoFactorQrCode")));
    // Taken from the service's account once the dialog has loaded, to compare with the secret sent
    // back when enabling.
    const QString secret = _service.data().auth.accountByLogin(QStringLiteral("demo"))->pendingSecret;
    QVERIFY(!secret.isEmpty());
    testing::saveShot(_window.get(), QStringLiteral("two-factor-setup") + look);

    auto *enable = find<QAbstractButton>(QStringLiteral("twoFactorEnableButton"));
    type(QStringLiteral("twoFactorSetupCodeField"), QStringLiteral("00000"));
    QVERIFY(!enable->isEnabled()); // five characters are not enough, and typing does not submit
    // Adds the sixth digit with plain key clicks, as `type()` would clear the five already there.
    // Here a full code only enables the button, unlike in the sign-in dialog, where it submits.
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("twoFactorSetupCodeField")), QStringLiteral("0"));
    QVERIFY(enable->isEnabled());
    QTest::mouseClick(enable, Qt::LeftButton);
    QTRY_COMPARE(find<TextView>(QStringLiteral("twoFactorSetupCodeError"))->text(),
                 QStringLiteral("Invalid code. Please try again."));
    testing::saveShot(_window.get(), QStringLiteral("two-factor-setup-error") + look);

    type(QStringLiteral("twoFactorSetupCodeField"), QStringLiteral("123456"));
    QTest::mouseClick(enable, Qt::LeftButton);
    QTRY_VERIFY(find<QWidget>(QStringLiteral("backupCodeList")));
    const auto enableSent = _service.requestsTo(QStringLiteral("/api/3001/auth/2fa/enable"));
    // Exactly the two clicks: the refused 000000 and the accepted 123456. A submit caused by
    // typing would raise the count.
    QCOMPARE(enableSent.size(), 2);
    QCOMPARE(enableSent.last().body[QStringLiteral("secret")].toString(), secret);
    // Asks the service again instead of relying on the dialog, which shows that the setting took
    // effect there.
    QCOMPARE(await(AuthService::twoFactorStatus()).toOptional(), std::optional<bool>(true));
    testing::saveShot(_window.get(), QStringLiteral("two-factor-backup-codes") + look);

    click(closeWith);
    QTRY_COMPARE(_setupResult, std::optional<bool>(true));

    // The account outlives the test, and `init()` clears only overrides and requests. Left on, the
    // second factor would get in the way of later tests that sign in to it with a password alone.
    auto *demo = _service.data().auth.accountByLogin(QStringLiteral("demo"));
    demo->twoFactor = false;
    demo->backupCodes.clear();
}

// A refusal and a picture that cannot be read give the same message, whereas a field of the wrong
// type and a missing reply each have their own.
void LoginTest::setupDialogLoadFailures_data()
{
    QTest::addColumn<int>("status"); // 0: no reply at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    QTest::newRow("refused") << 401 << QByteArray(R"({"message":"Unauthorized"})")
                             << QStringLiteral("Could not generate 2FA setup.");
    QTest::newRow("unreadable picture")
        << 200 << QByteArray(R"({"data":{"qrCode":"data:image/png;base64,AAAA","secret":"S"}})")
        << QStringLiteral("Could not generate 2FA setup.");
    QTest::newRow("secret not text") << 200 << QByteArray(R"({"data":{"qrCode":"x","secret":7}})")
                                     << QStringLiteral("Unexpected response. Please try again.");
    QTest::newRow("no reply") << 0 << QByteArray() << QStringLiteral("Connection error.");
}

void LoginTest::setupDialogLoadFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    if (status)
        _service.override("GET", QStringLiteral("/api/3001/auth/2fa/setup"), Reply{status, body});
    // Status 0 sets no override; the service is made unreachable instead, after the sign-in inside
    // the helper.
    QVERIFY(openSetupDialog(status != 0));

    TextView *shown = nullptr;
    QTRY_VERIFY((shown = find<TextView>(QStringLiteral("twoFactorSetupError"))));
    QCOMPARE(shown->text(), error);
    // currentDataTag() is a plain C string; comparing it with a QByteArray compares the text, not
    // the pointers.
    if (QTest::currentDataTag() == QByteArray("refused"))
        testing::saveShot(_window.get(), QStringLiteral("two-factor-setup-load-error"));

    click(QStringLiteral("twoFactorSetupCloseButton"));
    // Closing after a failed load must report false, not leave the result empty: the caller is
    // still waiting for an answer.
    QTRY_COMPARE(_setupResult, std::optional<bool>(false));
}

} // namespace talvix

// Stands outside the namespace, hence the qualified name. The moc output is included below because
// the Q_OBJECT class is defined in a source file, and it must come after that definition.
TALVIX_TEST(talvix::LoginTest);
#include "login-test.moc"
