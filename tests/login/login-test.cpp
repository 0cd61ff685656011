/*
 * Drives the sign-in screen and the two-factor dialogs with simulated keys and clicks, then checks
 * both what the window shows and what a local StandIn service recorded or stored. The platform
 * fake and the service are made once and live for the whole run, while the window, navigator and
 * session start afresh before each test row. Helpers look widgets up by object name below the
 * current window, so a screen has to be pushed before anything is typed or clicked. Replies arrive
 * through the event loop, hence the polling checks after an action. Connection failures are
 * produced by pointing ApiConfig at a closed port, which the next init() undoes.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

#include "core/detach.h"
#include "screens/home-shell.h"
#include "screens/login-screen.h"
#include "screens/two-factor-setup-screen.h"
#include "screens/two-factor-verify-screen.h"
#include "services/api-config.h"
#include "services/auth.service.h"
#include "stand-in.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/shots.h"
#include "theme.h"
#include "trading-app.h"
#include "widgets/navigator.h"
#include "widgets/qr-code.h"
#include "widgets/signed-out-form.h"
#include "widgets/signed-out-layout.h"
#include "widgets/text-view.h"

#include <memory>

namespace talvix {

using standin::StandIn;

namespace {
const QString kLoginPath = QStringLiteral("/api/3001/auth/login");

// A loopback origin where nothing listens: every request fails without a reply.
QUrl deadOrigin()
{
    // Listening without a port number lets the system pick a free one. It has to be read before
    // close(), after which serverPort() returns 0. With the listener gone, connections to that
    // port are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// Searches all descendants of root and gives nullptr when none has both this name and type T, so a
// QTRY check can call it until the widget appears.
template <typename T> T *find(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}
} // namespace

// Qt Test calls the private slots itself: initTestCase() once, then init() and cleanup() around
// each test, and around each row where a matching _data() slot supplies rows.
class LoginTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutFollowsTheWindowWidth_data();
    void layoutFollowsTheWindowWidth();
    void signIn_data();
    void signIn();
    void codeDialog_data();
    void codeDialog();
    void closingTheCodeDialogEndsSilently();
    void setupDialogShowsTheQrCodeThenBackupCodes();
    void setupDialogWithoutReply();

private:
    LoginScreen *openLoginScreen(QSize size = {1400, 900});
    void type(const QString &field, const QString &text);
    void click(const QString &button);
    QString bannerText() const;
    QWidget *topContent() const;

    std::unique_ptr<testing::FakePlatform> _platform;
    std::unique_ptr<StandIn> _service;
    // Owns the widget tree of the current test. Resetting it in cleanup() also deletes the
    // navigator.
    std::unique_ptr<QWidget> _window;
    // Child of _window, not owned here; usable from init() until cleanup() resets the window.
    Navigator *_navigator = nullptr;
};

void LoginTest::initTestCase()
{
    for (const char *weight : {"Regular", "Medium", "SemiBold", "Bold"})
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/fonts/opentype/inter/Inter-%1.otf").arg(QLatin1String(weight)));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    QApplication::setFont(font);

    _platform = std::make_unique<testing::FakePlatform>();
    _service = std::make_unique<StandIn>();
    // A failure here makes Qt Test skip all the test functions, since none can work without the
    // service.
    QVERIFY(_service->listen() != 0);
}

void LoginTest::init()
{
    // The previous test may have left the origin on a dead port, so it is restored before logout()
    // runs. The request record is cleared after logout, so nothing sent on the way out counts
    // towards the next test.
    ApiConfig::setOrigin(_service->origin());
    await(AuthService::logout());
    _service->clearOverrides();
    _service->clearRequests();
    _window = std::make_unique<QWidget>();
    _window->setPalette(AppColors::of(_window.get()).isDark ? AppColors::darkTheme()
                                                            : AppColors::lightTheme());
    _navigator = new Navigator(_window.get());
    navigatorKey().attach(_navigator);
}

void LoginTest::cleanup()
{
    _window.reset();
    // The key would otherwise keep pointing at the navigator just deleted with the window.
    navigatorKey().attach(nullptr);
    // Light rows change the theme for the whole process; going back to dark gives the next test a
    // known start.
    await(ThemeController::setDark(true));
}

LoginScreen *LoginTest::openLoginScreen(QSize size)
{
    _window->resize(size);
    // No layout is set on the window here, so the navigator has to be given the same size by hand.
    _navigator->resize(size);
    auto *screen = new LoginScreen;
    detach(_navigator->push(new PageRoute(screen)));
    _window->show();
    // Keyboard focus needs an active window; codeDialog() later compares
    // QApplication::focusWidget().
    _window->activateWindow();
    // Null tells the caller that the window never appeared, which is why callers wrap the result
    // in QVERIFY.
    if (!QTest::qWaitForWindowExposed(_window.get()))
        return nullptr;
    return screen;
}

// Replaces the field's content, then sends one key event per character, so handlers that react to
// typing run as they would for a user.
void LoginTest::type(const QString &field, const QString &text)
{
    auto *edit = find<QLineEdit>(_window.get(), field);
    QVERIFY2(edit, qPrintable(field));
    edit->clear();
    QTest::keyClicks(edit, text);
}

void LoginTest::click(const QString &button)
{
    auto *target = find<QAbstractButton>(_window.get(), button);
    QVERIFY2(target, qPrintable(button));
    QTest::mouseClick(target, Qt::LeftButton);
}

// A missing banner and a hidden one both give an empty string, so "no error shown" can be tested
// by comparing with QString().
QString LoginTest::bannerText() const
{
    auto *banner = find<FormBanner>(_window.get(), QStringLiteral("errorBanner"));
    return banner && banner->isVisible() ? banner->text() : QString();
}

QWidget *LoginTest::topContent() const
{
    return _navigator->top() ? _navigator->top()->content() : nullptr;
}

void LoginTest::layoutFollowsTheWindowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("compact");

    QTest::newRow("login-wide-dark") << 1400 << true << false;
    QTest::newRow("login-wide-light") << 1400 << false << false;
    // 900 and 899 sit on either side of the switch: 900 is still wide, one pixel less is compact.
    // The row name also becomes the screenshot name, so it must stay unique.
    QTest::newRow("login-900") << 900 << true << false;
    QTest::newRow("login-899") << 899 << true << true;
    QTest::newRow("login-compact-dark") << 820 << true << true;
    QTest::newRow("login-compact-light") << 820 << false << true;
}

void LoginTest::layoutFollowsTheWindowWidth()
{
    QFETCH(int, width);
    QFETCH(bool, dark);
    QFETCH(bool, compact);
    // The theme is set before the screen is built. The window already exists from init() with the
    // earlier palette, so that is replaced as well.
    await(ThemeController::setDark(dark));
    _window->setPalette(dark ? AppColors::darkTheme() : AppColors::lightTheme());

    LoginScreen *screen = openLoginScreen({width, 900});
    QVERIFY(screen);
    auto *layout = screen->findChild<SignedOutLayout *>();
    QTRY_COMPARE(layout->isCompact(), compact);
    QCOMPARE(find<QWidget>(screen, QStringLiteral("brandPanel"))->isVisible(), !compact);
    testing::saveShot(_window.get(), QString::fromLatin1(QTest::currentDataTag()));
}

void LoginTest::signIn_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sentIdentifier"); // empty: nothing is sent
    QTest::addColumn<bool>("home");
    QTest::addColumn<QString>("error");

    QTest::newRow("demo account") << QStringLiteral("  demo@talvix.app ") << QStringLiteral("demo1234")
                                  << QStringLiteral("demo@talvix.app") << true << QString();
    QTest::newRow("by username") << QStringLiteral("demo") << QStringLiteral("demo1234")
                                 << QStringLiteral("demo") << true << QString();
    // The identifier is trimmed before sending but the password is not: " demo1234 " goes out with
    // both blanks and is refused.
    QTest::newRow("wrong password") << QStringLiteral("demo") << QStringLiteral(" demo1234 ")
                                    << QStringLiteral("demo") << false
                                    << QStringLiteral("Invalid email or password.");
    // A field holding only blanks counts as empty, so the form answers by itself and no request is
    // made.
    QTest::newRow("blank password") << QStringLiteral("demo") << QStringLiteral("   ") << QString() << false
                                    << QStringLiteral("Please enter email and password.");
    QTest::newRow("blank identifier") << QStringLiteral("  ") << QStringLiteral("demo1234") << QString()
                                      << false << QStringLiteral("Please enter email and password.");
}

void LoginTest::signIn()
{
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QString, sentIdentifier);
    QFETCH(bool, home);
    QFETCH(QString, error);
    QVERIFY(openLoginScreen());

    type(QStringLiteral("identifierField"), identifier);
    type(QStringLiteral("passwordField"), password);
    click(QStringLiteral("signInButton"));

    if (home) {
        QTRY_VERIFY(qobject_cast<HomeShell *>(topContent()));
        // One route left means the login screen was replaced, not covered, so there is no way back
        // to it.
        QCOMPARE(_navigator->routes().size(), 1);
    } else {
        QTRY_COMPARE(bannerText(), error);
        QVERIFY(qobject_cast<LoginScreen *>(topContent()));
        // After a failure the form has to be ready for another try, with the password still in
        // place.
        QVERIFY(find<QAbstractButton>(_window.get(), QStringLiteral("signInButton"))->isEnabled());
        QCOMPARE(find<QLineEdit>(_window.get(), QStringLiteral("passwordField"))->text(), password);
        // Only the refused login is saved; the blank rows would overwrite the same picture.
        if (!sentIdentifier.isEmpty())
            testing::saveShot(_window.get(), QStringLiteral("login-error"));
    }
    const auto sent = _service->requestsTo(kLoginPath);
    QCOMPARE(sent.size(), sentIdentifier.isEmpty() ? 0 : 1);
    if (!sent.isEmpty()) {
        QCOMPARE(sent.first().body[QStringLiteral("username")].toString(), sentIdentifier);
        QCOMPARE(sent.first().body[QStringLiteral("password")].toString(), password); // as typed
    }
}

void LoginTest::codeDialog_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("error"); // empty: signed in

    QTest::newRow("accepted") << QStringLiteral("123456") << true << true << QString();
    QTest::newRow("refused") << QStringLiteral("000000") << true << true
                             << QStringLiteral("Invalid code. Please try again.");
    // Here sent means that the client tries; the request never reaches the service, so only the
    // error text is checked.
    QTest::newRow("no reply") << QStringLiteral("123456") << false << true
                              << QStringLiteral("Connection error. Please try again.");
    // Five digits and a blank fill six characters, yet must not count as a complete code.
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

    QTRY_VERIFY(qobject_cast<TwoFactorVerifyDialog *>(topContent()));
    QWidget *dialog = topContent();
    QTRY_COMPARE(QApplication::focusWidget(), find<QWidget>(dialog, QStringLiteral("twoFactorCodeField")));
    testing::saveShot(_window.get(), QStringLiteral("two-factor-verify"));
    // Switched only now because the password step before it needs a working service.
    if (!reachable)
        ApiConfig::setOrigin(deadOrigin());

    type(QStringLiteral("twoFactorCodeField"), code); // the sixth character submits

    // Tested first because this row also has an empty error, which below would be read as signed
    // in. Absence cannot be polled for, so a fixed wait gives an unwanted request time to show up.
    if (!sent) {
        QTest::qWait(100);
        QCOMPARE(_service->requestsTo(QStringLiteral("/api/3001/auth/2fa/verify")).size(), 0);
        QCOMPARE(topContent(), dialog);
        return;
    }
    if (error.isEmpty()) {
        QTRY_VERIFY(qobject_cast<HomeShell *>(topContent()));
        QCOMPARE(_navigator->routes().size(), 1);
        QVERIFY(await(AuthService::getToken()));
        return;
    }
    // The error label has to exist, hidden, before anything goes wrong: it is looked up once and
    // only its text is waited for.
    auto *errorText = find<TextView>(dialog, QStringLiteral("twoFactorError"));
    QTRY_COMPARE(errorText->text(), error);
    QVERIFY(errorText->isVisible());
    QCOMPARE(topContent(), dialog);
    QVERIFY(find<QAbstractButton>(dialog, QStringLiteral("twoFactorCloseButton"))->isEnabled());
    if (reachable)
        testing::saveShot(_window.get(), QStringLiteral("two-factor-verify-error"));
}

void LoginTest::closingTheCodeDialogEndsSilently()
{
    QVERIFY(openLoginScreen());
    type(QStringLiteral("identifierField"), QStringLiteral("2fa@talvix.app"));
    type(QStringLiteral("passwordField"), QStringLiteral("demo1234"));
    click(QStringLiteral("signInButton"));
    QTRY_VERIFY(qobject_cast<TwoFactorVerifyDialog *>(topContent()));

    click(QStringLiteral("twoFactorCloseButton"));

    QTRY_VERIFY(qobject_cast<LoginScreen *>(topContent()));
    // The button comes back only when the pending sign-in has ended, so waiting for it makes the
    // banner and token checks below meaningful.
    QTRY_VERIFY(find<QAbstractButton>(_window.get(), QStringLiteral("signInButton"))->isEnabled());
    QCOMPARE(bannerText(), QString());
    // A correct password alone must not leave a token behind when the code step is abandoned.
    QVERIFY(!await(AuthService::getToken()));
}

void LoginTest::setupDialogShowsTheQrCodeThenBackupCodes()
{
    // The setup dialog needs a session, obtained directly from the service class; a plain page
    // then serves as its host.
    AuthService auth;
    QVERIFY(await(auth.login(QStringLiteral("demo"), QStringLiteral("demo1234"), false)).success);
    _window->resize(1000, 900);
    _navigator->resize(_window->size());
    auto *page = new QWidget;
    detach(_navigator->push(new PageRoute(page)));
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));

    // Two flags, because a false result alone could not be told from a dialog that is still open.
    // The coroutine lambda captures nothing and gets them as reference parameters, so it does not
    // depend on the lambda object's lifetime.
    bool closedWith = false;
    bool closed = false;
    auto opened = [](QWidget *screen, bool &result, bool &done) -> QCoro::Task<> {
        result = co_await showTwoFactorSetupDialog(screen);
        done = true;
    };
    detach(opened(page, closedWith, closed));

    QrCodeView *qr = nullptr;
    QTRY_VERIFY((qr = find<QrCodeView>(_window.get(), QStringLiteral("twoFactorQrCode"))));
    // Read from the service's own data, so the QR text is compared with what was really issued,
    // not with something else on the screen.
    const QString secret = _service->data().auth.accountByLogin(QStringLiteral("demo"))->pendingSecret;
    QVERIFY(!secret.isEmpty());
    QCOMPARE(qr->text(), TwoFactorSetupDialog::otpauthUri(secret));
    QVERIFY(qr->text().contains("secret=" + secret.toLatin1()));
    // The smallest QR code has 21 modules per side.
    QVERIFY(qr->code() && qr->code()->size() >= 21);
    // Dark modules on a white tile.
    const QImage shot = qr->grab().toImage();
    QCOMPARE(QColor(shot.pixel(qr->width() / 2, 2)), QColor(Qt::white));
    // Counts nearly black pixels, grey below 40 of 255. More than a fifth must be dark: a 200 by
    // 200 image has 40000 pixels and needs over 8000, which a blank tile fails.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 40;
    QVERIFY(dark > shot.width() * shot.height() / 5);
    testing::saveShot(_window.get(), QStringLiteral("two-factor-setup"));

    auto *enable = find<QAbstractButton>(_window.get(), QStringLiteral("twoFactorEnableButton"));
    type(QStringLiteral("twoFactorSetupCodeField"), QStringLiteral("12345"));
    QVERIFY(!enable->isEnabled()); // five characters are not enough, and typing does not submit
    // Sent directly because type() clears the field first and would leave just "6".
    QTest::keyClicks(find<QLineEdit>(_window.get(), QStringLiteral("twoFactorSetupCodeField")),
                     QStringLiteral("6"));
    QVERIFY(enable->isEnabled());
    QTest::mouseClick(enable, Qt::LeftButton);

    QTRY_VERIFY(find<QWidget>(_window.get(), QStringLiteral("backupCodeList")));
    // Enabling is checked on both sides: the account stored in the service, then the status the
    // client reads back.
    QCOMPARE(_service->data().auth.accountByLogin(QStringLiteral("demo"))->backupCodes.size(), 8);
    QVERIFY(_service->data().auth.accountByLogin(QStringLiteral("demo"))->twoFactor);
    QVERIFY(await(AuthService::twoFactorStatus()));
    testing::saveShot(_window.get(), QStringLiteral("two-factor-backup-codes"));

    click(QStringLiteral("twoFactorDoneButton"));
    QTRY_VERIFY(closed);
    QVERIFY(closedWith);

    // The service outlives this test and other tests sign in as demo without a code, so the
    // account is put back as it was.
    auto *demo = _service->data().auth.accountByLogin(QStringLiteral("demo"));
    demo->twoFactor = false;
    demo->backupCodes.clear();
}

void LoginTest::setupDialogWithoutReply()
{
    AuthService auth;
    QVERIFY(await(auth.login(QStringLiteral("demo"), QStringLiteral("demo1234"), false)).success);
    _window->resize(1000, 900);
    _navigator->resize(_window->size());
    auto *page = new QWidget;
    detach(_navigator->push(new PageRoute(page)));
    _window->show();
    // Changed after the login and before the dialog opens, so the login succeeds and the dialog's
    // own request fails.
    ApiConfig::setOrigin(deadOrigin());

    detach(showTwoFactorSetupDialog(page));

    QTRY_VERIFY(find<TextView>(_window.get(), QStringLiteral("twoFactorSetupError")));
    QCOMPARE(find<TextView>(_window.get(), QStringLiteral("twoFactorSetupError"))->text(),
             QStringLiteral("Connection error."));
}

} // namespace talvix

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(talvix::LoginTest)
#include "login-test.moc"
