#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "core/detach.h"
#include "screens/account/login-screen.h"
#include "screens/account/profile-dialog.h"
#include "screens/shell/home-shell.h"
#include "services/account/auth.service.h"
#include "services/shell/api-config.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "support/accessibility.h"
#include "support/await.h"
#include "support/fakes.h"
#include "trading-app.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/app-fonts.h"
#include "widgets/form-banner.h"
#include "widgets/navigator.h"

#include <memory>

using namespace talvix;
using testing::AccessibleNode;

namespace {

// An entry a screen reader would reach: on screen, with this role and name.
auto shown(QAccessible::Role role, const QString &name)
{
    // The role and name are captured by value, because the returned predicate outlives the
    // arguments it was made from.
    return [role, name](const AccessibleNode &node) {
        return node.role == role && node.name == name && !node.state.invisible;
    };
}

QString describe(const QList<AccessibleNode> &tree)
{
    QStringList lines;
    for (const AccessibleNode &node : tree) {
        // Hidden entries are left out, as in shown(), so the printout matches what a search could
        // have found. Roles are printed in hex: a button, role 0x2b, named "Sign in" becomes 2b
        // "Sign in".
        if (!node.state.invisible)
            lines << QStringLiteral("%1 \"%2\"").arg(int(node.role), 0, 16).arg(node.name);
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the service, so it is constructed first and destroyed last.
    testing::FakePlatform _platform;
    standin::StandIn _service;

    // Finds an entry under `root` the way a screen reader walks the tree, or says what the tree holds.
    static bool reaches(QObject *root, QAccessible::Role role, const QString &name)
    {
        // The tree is gathered and printed just on failure. The result is returned and not
        // verified here, so that QVERIFY stops the calling test and reports its line.
        if (testing::findAccessible(root, shown(role, name)).object)
            return true;
        qWarning().noquote() << "Not found:" << role << name << "\nin:\n"
                             << describe(testing::accessibleTree(root));
        return false;
    }

    // The sign-in screen alone in `window`, on screen.
    static bool showSignIn(QWidget &window)
    {
        window.resize(1400, 900);
        window.setPalette(AppColors::darkTheme());
        auto *navigator = new Navigator(&window);
        // The window has no layout, so the navigator is sized by hand; this has to follow the
        // window's own resize. As a child, the navigator is destroyed with the window.
        navigator->resize(window.size());
        detach(navigator->push(new PageRoute(new LoginScreen)));
        window.show();
        // Gives false if the window is not exposed in time, and callers verify it before they
        // search the tree.
        return QTest::qWaitForWindowExposed(&window);
    }

private slots:
    void initTestCase()
    {
        loadAppFonts();
        // Lets the signal spies record the widget argument of an announcement, which
        // signInScreen() reads back.
        qRegisterMetaType<QWidget *>();
        QVERIFY(_service.listen());
        // Set after listen() has succeeded, when the service has an origin that clients can reach.
        ApiConfig::setOrigin(_service.origin());
    }

    void init()
    {
        SourceMode::set(false);
        await(ThemeController::setDark(true));
    }

    // Qt Test runs this after each test function, failed ones included, so the session stored by
    // homeDock() does not reach the next test.
    void cleanup() { await(AuthService::logout()); }

    // The sign-in screen read out: its heading, each field with its caption and name, the buttons and, after
    // a refused sign-in, the error as an alert that announced itself.
    void signInScreen()
    {
        QWidget window;
        QVERIFY(showSignIn(window));

        QVERIFY(reaches(&window, QAccessible::Heading, QStringLiteral("Sign in")));
        // The captions above the fields are entries of their own, in capitals, apart from the
        // names the fields themselves carry.
        QVERIFY(reaches(&window, QAccessible::StaticText, QStringLiteral("USERNAME")));
        QVERIFY(reaches(&window, QAccessible::StaticText, QStringLiteral("PASSWORD")));
        QVERIFY(reaches(&window, QAccessible::StaticText, QStringLiteral("Don't have an account? ")));
        QVERIFY(reaches(&window, QAccessible::EditableText, QStringLiteral("Username or email")));
        QVERIFY(reaches(&window, QAccessible::EditableText, QStringLiteral("Password")));
        QVERIFY(reaches(&window, QAccessible::Button, QStringLiteral("Sign in")));
        QVERIFY(reaches(&window, QAccessible::Button, QStringLiteral("Continue with Google")));
        QVERIFY(reaches(&window, QAccessible::Button, QStringLiteral("Show password")));
        QVERIFY(reaches(&window, QAccessible::Button, QStringLiteral("Forgot password?")));
        QVERIFY(reaches(&window, QAccessible::Button, QStringLiteral("Create one free")));
        QVERIFY(reaches(&window, QAccessible::CheckBox, QStringLiteral("Remember me for 30 days")));
        QVERIFY(reaches(&window, QAccessible::StaticText, QStringLiteral("or continue with")));
        // Compared as a list and not just tested for emptiness, so a failure shows the texts
        // concerned.
        QCOMPARE(testing::unreachableTexts(&window), QStringList());
        // No alert may be visible before the attempt; otherwise the one found later would not
        // prove that the refused sign-in raised it.
        QVERIFY(!testing::findAccessible(&window, [](const AccessibleNode &node) {
                     return node.role == QAccessible::AlertMessage && !node.state.invisible;
                 }).object);

        // Created before the click, since a spy records just what is emitted after it exists.
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        window.findChild<QLineEdit *>(QStringLiteral("identifierField"))->setText(QStringLiteral("demo"));
        window.findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("wrong"));
        QTest::mouseClick(window.findChild<QAbstractButton *>(QStringLiteral("signInButton")),
                          Qt::LeftButton);

        const QString error = QStringLiteral("Invalid email or password.");
        // The error appears once the service has answered, so the search is repeated until it
        // succeeds or times out.
        QTRY_VERIFY(testing::findAccessible(&window, shown(QAccessible::AlertMessage, error)).object);
        const AccessibleNode banner =
            testing::findAccessible(&window, shown(QAccessible::AlertMessage, error));
        QCOMPARE(banner.object, window.findChild<FormBanner *>(QStringLiteral("errorBanner")));
        QCOMPARE(banner.description, error);
        // Exactly one announcement: a second would have the error read out twice. Its first
        // argument is the banner widget, its second the text.
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().at(0).value<QWidget *>(), banner.object.data());
        QCOMPARE(alerts.first().at(1).toString(), error);
    }

    // The dock read out: each tab it offers is a named button a screen reader can press, the bell with its
    // unread count.
    void homeDock()
    {
        // Set before the app starts, so the unread count it loads for this account is already 4.
        _service.data().notifications.setUnreadCount(QStringLiteral("u-1001"), 4);
        standin::AuthData &auth = _service.data().auth;
        // Issues the tokens directly in the service's data and stores them as a session, so the
        // app opens signed in without going through the sign-in screen. Storing is awaited before
        // TradingApp is created.
        const auto tokens = auth.signIn(*auth.accountByLogin(QStringLiteral("demo")), QStringLiteral("test"));
        await(AuthService::_storeSession(tokens.accessToken, tokens.refreshToken, false));
        TradingApp app;
        app.resize(1400, 900);
        app.show();
        HomeShell *shell = nullptr;
        // The extra parentheses let the macro repeat the assignment until the shell exists; the
        // pointer is used again below to read the current tab.
        QTRY_VERIFY((shell = app.findChild<HomeShell *>()));
        QVERIFY(QTest::qWaitForWindowExposed(&app));

        for (const char *label : {"Dashboard", "Wallets", "Markets", "Hub", "Notifications", "Settings"})
            QVERIFY(reaches(&app, QAccessible::Button, QString::fromLatin1(label)));
        // The dock must not offer this entry. The check comes after the other tabs were found, so
        // it cannot pass merely because the dock is not built yet.
        QVERIFY(
            !testing::findAccessible(&app, shown(QAccessible::Button, QStringLiteral("Leaderboard"))).object);
        // The button can exist before its count has arrived, so the description is compared
        // repeatedly.
        QTRY_COMPARE(
            testing::findAccessible(&app, shown(QAccessible::Button, QStringLiteral("Notifications")))
                .description,
            QStringLiteral("4 unread"));
        QVERIFY(reaches(&app, QAccessible::Button, QStringLiteral("Profile")));

        const AccessibleNode markets =
            testing::findAccessible(&app, shown(QAccessible::Button, QStringLiteral("Markets")));
        // Pressed through the action interface, as assistive technology does it, and not by mouse.
        // The tab is compared right after without waiting, so the press has to take effect
        // immediately.
        QAccessibleActionInterface *actions =
            QAccessible::queryAccessibleInterface(markets.object)->actionInterface();
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(shell->currentTab(), Tab::markets);

        // The avatar opens the profile, read out with its actions.
        const AccessibleNode profile =
            testing::findAccessible(&app, shown(QAccessible::Button, QStringLiteral("Profile")));
        QAccessible::queryAccessibleInterface(profile.object)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(app.findChild<ProfileDialog *>());
        // Waits for a visible button inside the dialog, since the dialog object can exist before
        // its content is shown. The checks that follow do not wait.
        QTRY_VERIFY(
            testing::findAccessible(&app, shown(QAccessible::Button, QStringLiteral("Sign out"))).object);
        QVERIFY(reaches(&app, QAccessible::Heading, QStringLiteral("Profile")));
        QVERIFY(reaches(&app, QAccessible::Heading, QStringLiteral("Demo Trader")));
        QVERIFY(reaches(&app, QAccessible::StaticText, QStringLiteral("demo@talvix.app")));
        QVERIFY(reaches(&app, QAccessible::StaticText, QStringLiteral("Verified")));
        QVERIFY(reaches(&app, QAccessible::Button, QStringLiteral("Change photo")));
        QVERIFY(reaches(&app, QAccessible::Button, QStringLiteral("Close")));
    }

    // The registration and password-reset screens read out, and a broken rule announced as an alert.
    void signedOutScreens()
    {
        QWidget window;
        QVERIFY(showSignIn(window));
        // Presses a visible button by name. The button has to be in the tree already, because the
        // interface is used without a null check; that is why each page change is awaited before
        // the next press.
        const auto press = [&](const QString &name) {
            const AccessibleNode node = testing::findAccessible(&window, shown(QAccessible::Button, name));
            QAccessible::queryAccessibleInterface(node.object)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
        };

        press(QStringLiteral("Create one free"));
        QTRY_VERIFY(
            testing::findAccessible(&window, shown(QAccessible::Heading, QStringLiteral("Create account")))
                .object);
        for (const char *field : {"Username", "Email", "Password", "Confirm password"})
            QVERIFY(reaches(&window, QAccessible::EditableText, QString::fromLatin1(field)));
        QVERIFY(reaches(&window, QAccessible::StaticText, QStringLiteral("CONFIRM PASSWORD")));
        QVERIFY(reaches(&window, QAccessible::Button, QStringLiteral("Continue with Google")));
        // Created after the page change and before the press, so it counts just what submitting
        // the empty form announces.
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        press(QStringLiteral("Create account"));
        const QString error = QStringLiteral("Please fill in all fields.");
        QTRY_VERIFY(testing::findAccessible(&window, shown(QAccessible::AlertMessage, error)).object);
        QCOMPARE(alerts.size(), 1);

        press(QStringLiteral("Sign in"));
        // This button belongs to the sign-in page, so finding it shows that the way back from
        // registration is complete.
        QTRY_VERIFY(
            testing::findAccessible(&window, shown(QAccessible::Button, QStringLiteral("Forgot password?")))
                .object);
        press(QStringLiteral("Forgot password?"));
        // The heading has the same text as the button just pressed; the role is what tells the
        // reset page from the sign-in page.
        QTRY_VERIFY(
            testing::findAccessible(&window, shown(QAccessible::Heading, QStringLiteral("Forgot password?")))
                .object);
        QVERIFY(reaches(&window, QAccessible::Button, QStringLiteral("Back")));
        QVERIFY(reaches(&window, QAccessible::EditableText, QStringLiteral("Email")));
        QVERIFY(reaches(&window, QAccessible::Button, QStringLiteral("Send code")));
    }
};

// Provides main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AccessibilityTest)
#include "accessibility-test.moc"
