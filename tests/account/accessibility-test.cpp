/*
 * Reads screens the way an assistive tool does, by searching the accessibility tree for a node
 * with a given role and name, and fails when a text or control can't be reached there. Each test
 * starts on the sign-in screen in a window of its own, and buttons lead on to the other signed-out
 * screens. A refused sign-in and an incomplete registration must each raise one alert, which is
 * checked both in the tree and through the signal of the shared AccessibleAlerts object. Spies on
 * that signal are created just before the step they observe, so their counts start at zero there.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/account/login-screen.h"
#include "services/account/auth.service.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/form-banner.h"

using namespace talvix;
using testing::AccessibleNode;

class AccessibilityTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // The sign-in screen alone in the window, on screen, in the dark look init() sets.
    bool showSignIn() { return showPage(new LoginScreen, {1400, 900}); }

private slots:
    // QSignalSpy keeps signal arguments as QVariant, so the pointer type has to be registered
    // before a spy records it; signInScreen() reads it back with value<QWidget *>().
    void initTestCase() { qRegisterMetaType<QWidget *>(); }

    // Runs before each test. The look is awaited, so the screen is built only after the dark theme
    // has been set.
    void init()
    {
        SourceMode::set(false);
        await(ThemeController::setDark(true));
    }

    void cleanup() { QVERIFY(tearDown()); }

    // The sign-in screen read out: its heading, each field with its caption and name, the buttons and, after
    // a refused sign-in, the error as an alert that announced itself.
    void signInScreen()
    {
        QVERIFY(showSignIn());
        QWidget *window = _window.get();

        // The role is part of each lookup because names repeat: "Sign in" must be found once as a
        // heading and once as a button.
        QVERIFY(testing::reachesShown(window, QAccessible::Heading, QStringLiteral("Sign in")));
        QVERIFY(testing::reachesShown(window, QAccessible::StaticText, QStringLiteral("USERNAME")));
        QVERIFY(testing::reachesShown(window, QAccessible::StaticText, QStringLiteral("PASSWORD")));
        QVERIFY(testing::reachesShown(window, QAccessible::StaticText,
                                      QStringLiteral("Don't have an account? ")));
        // A field's own name differs from the caption above it: the caption reads "USERNAME" as
        // static text, while the field itself is announced as "Username or email".
        QVERIFY(
            testing::reachesShown(window, QAccessible::EditableText, QStringLiteral("Username or email")));
        QVERIFY(testing::reachesShown(window, QAccessible::EditableText, QStringLiteral("Password")));
        QVERIFY(testing::reachesShown(window, QAccessible::Button, QStringLiteral("Sign in")));
        QVERIFY(testing::reachesShown(window, QAccessible::Button, QStringLiteral("Continue with Google")));
        QVERIFY(testing::reachesShown(window, QAccessible::Button, QStringLiteral("Show password")));
        QVERIFY(testing::reachesShown(window, QAccessible::Button, QStringLiteral("Forgot password?")));
        QVERIFY(testing::reachesShown(window, QAccessible::Button, QStringLiteral("Create one free")));
        QVERIFY(
            testing::reachesShown(window, QAccessible::CheckBox, QStringLiteral("Remember me for 30 days")));
        QVERIFY(testing::reachesShown(window, QAccessible::StaticText, QStringLiteral("or continue with")));
        // Comparing with an empty list, rather than checking for emptiness, makes a failure print
        // the differing texts.
        QCOMPARE(testing::unreachableTexts(window), QStringList());
        // No alert may be showing before the sign-in is tried, or the later search could find an
        // old one. Invisible alert nodes are allowed, since the predicate skips them.
        QVERIFY(!testing::findAccessible(window, [](const AccessibleNode &node) {
                     return node.role == QAccessible::AlertMessage && !node.state.invisible;
                 }).object);

        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        find<QLineEdit>(QStringLiteral("identifierField"))->setText(QStringLiteral("demo"));
        find<QLineEdit>(QStringLiteral("passwordField"))->setText(QStringLiteral("wrong"));
        QTest::mouseClick(find<QAbstractButton>(QStringLiteral("signInButton")), Qt::LeftButton);

        const QString error = QStringLiteral("Invalid email or password.");
        // The refusal arrives asynchronously, so the tree is searched again until the alert shows.
        // The macro keeps no result, hence the second search that fetches the node.
        QTRY_VERIFY(
            testing::findAccessible(window, testing::isShown(QAccessible::AlertMessage, error)).object);
        const AccessibleNode banner =
            testing::findAccessible(window, testing::isShown(QAccessible::AlertMessage, error));
        // The alert node has to be the banner widget itself, not some child of it, and must carry
        // the message as its description too.
        QCOMPARE(banner.object, find<FormBanner>(QStringLiteral("errorBanner")));
        QCOMPARE(banner.description, error);
        // One refusal gives exactly one announcement, whose first argument is the widget and whose
        // second is the text.
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().at(0).value<QWidget *>(), banner.object.data());
        QCOMPARE(alerts.first().at(1).toString(), error);
    }

    // The registration and password-reset screens read out, and a broken rule announced as an alert.
    void signedOutScreens()
    {
        QVERIFY(showSignIn());
        QWidget *window = _window.get();
        // Presses a button through its accessible action instead of a mouse click, so the action
        // itself is tested as well. The node is used without a check, so the button must already
        // be on screen when this is called; that is why the test waits after each change of
        // screen.
        const auto press = [&](const QString &name) {
            const AccessibleNode node =
                testing::findAccessible(window, testing::isShown(QAccessible::Button, name));
            QAccessible::queryAccessibleInterface(node.object)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
        };

        press(QStringLiteral("Create one free"));
        // Waits for the heading, not just the name, because "Create account" is also the caption
        // of the button pressed further down.
        QTRY_VERIFY(testing::findAccessible(
                        window, testing::isShown(QAccessible::Heading, QStringLiteral("Create account")))
                        .object);
        for (const char *field : {"Username", "Email", "Password", "Confirm password"})
            QVERIFY(testing::reachesShown(window, QAccessible::EditableText, QString::fromLatin1(field)));
        QVERIFY(testing::reachesShown(window, QAccessible::StaticText, QStringLiteral("CONFIRM PASSWORD")));
        QVERIFY(testing::reachesShown(window, QAccessible::Button, QStringLiteral("Continue with Google")));
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        // All fields are still empty here, which is the broken rule that must be announced.
        press(QStringLiteral("Create account"));
        const QString error = QStringLiteral("Please fill in all fields.");
        QTRY_VERIFY(
            testing::findAccessible(window, testing::isShown(QAccessible::AlertMessage, error)).object);
        QCOMPARE(alerts.size(), 1);

        press(QStringLiteral("Sign in"));
        // "Forgot password?" as a button means the sign-in screen is back; as a heading, a few
        // lines on, it means the reset screen has opened.
        QTRY_VERIFY(testing::findAccessible(
                        window, testing::isShown(QAccessible::Button, QStringLiteral("Forgot password?")))
                        .object);
        press(QStringLiteral("Forgot password?"));
        QTRY_VERIFY(testing::findAccessible(
                        window, testing::isShown(QAccessible::Heading, QStringLiteral("Forgot password?")))
                        .object);
        QVERIFY(testing::reachesShown(window, QAccessible::Button, QStringLiteral("Back")));
        QVERIFY(testing::reachesShown(window, QAccessible::EditableText, QStringLiteral("Email")));
        QVERIFY(testing::reachesShown(window, QAccessible::Button, QStringLiteral("Send code")));
    }
};

// A class with Q_OBJECT that is defined in a .cpp file needs its moc output included in that same
// file, after the class.
TALVIX_TEST(AccessibilityTest);
#include "accessibility-test.moc"
