#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "core/detach.h"
#include "screens/account/login-screen.h"
#include "services/account/auth.service.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "support/accessibility.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/test-run.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/app-fonts.h"
#include "widgets/form-banner.h"
#include "widgets/navigator.h"

#include <memory>

using namespace talvix;
using testing::AccessibleNode;

class AccessibilityTest : public QObject
{
    Q_OBJECT

private:
    testing::FakePlatform _platform;
    standin::StandIn _service;

    // The sign-in screen alone in `window`, on screen.
    static bool showSignIn(QWidget &window)
    {
        window.resize(1400, 900);
        window.setPalette(AppColors::darkTheme());
        auto *navigator = new Navigator(&window);
        navigator->resize(window.size());
        detach(navigator->push(new PageRoute(new LoginScreen)));
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

private slots:
    void initTestCase()
    {
        loadAppFonts();
        qRegisterMetaType<QWidget *>();
        QVERIFY(_service.listen());
        ApiConfig::setOrigin(_service.origin());
    }

    void init()
    {
        SourceMode::set(false);
        await(ThemeController::setDark(true));
    }

    void cleanup() { await(AuthService::logout()); }

    // The sign-in screen read out: its heading, each field with its caption and name, the buttons and, after
    // a refused sign-in, the error as an alert that announced itself.
    void signInScreen()
    {
        QWidget window;
        QVERIFY(showSignIn(window));

        QVERIFY(testing::reachesShown(&window, QAccessible::Heading, QStringLiteral("Sign in")));
        QVERIFY(testing::reachesShown(&window, QAccessible::StaticText, QStringLiteral("USERNAME")));
        QVERIFY(testing::reachesShown(&window, QAccessible::StaticText, QStringLiteral("PASSWORD")));
        QVERIFY(testing::reachesShown(&window, QAccessible::StaticText,
                                      QStringLiteral("Don't have an account? ")));
        QVERIFY(
            testing::reachesShown(&window, QAccessible::EditableText, QStringLiteral("Username or email")));
        QVERIFY(testing::reachesShown(&window, QAccessible::EditableText, QStringLiteral("Password")));
        QVERIFY(testing::reachesShown(&window, QAccessible::Button, QStringLiteral("Sign in")));
        QVERIFY(testing::reachesShown(&window, QAccessible::Button, QStringLiteral("Continue with Google")));
        QVERIFY(testing::reachesShown(&window, QAccessible::Button, QStringLiteral("Show password")));
        QVERIFY(testing::reachesShown(&window, QAccessible::Button, QStringLiteral("Forgot password?")));
        QVERIFY(testing::reachesShown(&window, QAccessible::Button, QStringLiteral("Create one free")));
        QVERIFY(
            testing::reachesShown(&window, QAccessible::CheckBox, QStringLiteral("Remember me for 30 days")));
        QVERIFY(testing::reachesShown(&window, QAccessible::StaticText, QStringLiteral("or continue with")));
        QCOMPARE(testing::unreachableTexts(&window), QStringList());
        QVERIFY(!testing::findAccessible(&window, [](const AccessibleNode &node) {
                     return node.role == QAccessible::AlertMessage && !node.state.invisible;
                 }).object);

        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        window.findChild<QLineEdit *>(QStringLiteral("identifierField"))->setText(QStringLiteral("demo"));
        window.findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(QStringLiteral("wrong"));
        QTest::mouseClick(window.findChild<QAbstractButton *>(QStringLiteral("signInButton")),
                          Qt::LeftButton);

        const QString error = QStringLiteral("Invalid email or password.");
        QTRY_VERIFY(
            testing::findAccessible(&window, testing::isShown(QAccessible::AlertMessage, error)).object);
        const AccessibleNode banner =
            testing::findAccessible(&window, testing::isShown(QAccessible::AlertMessage, error));
        QCOMPARE(banner.object, window.findChild<FormBanner *>(QStringLiteral("errorBanner")));
        QCOMPARE(banner.description, error);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().at(0).value<QWidget *>(), banner.object.data());
        QCOMPARE(alerts.first().at(1).toString(), error);
    }

    // The registration and password-reset screens read out, and a broken rule announced as an alert.
    void signedOutScreens()
    {
        QWidget window;
        QVERIFY(showSignIn(window));
        const auto press = [&](const QString &name) {
            const AccessibleNode node =
                testing::findAccessible(&window, testing::isShown(QAccessible::Button, name));
            QAccessible::queryAccessibleInterface(node.object)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
        };

        press(QStringLiteral("Create one free"));
        QTRY_VERIFY(testing::findAccessible(
                        &window, testing::isShown(QAccessible::Heading, QStringLiteral("Create account")))
                        .object);
        for (const char *field : {"Username", "Email", "Password", "Confirm password"})
            QVERIFY(testing::reachesShown(&window, QAccessible::EditableText, QString::fromLatin1(field)));
        QVERIFY(testing::reachesShown(&window, QAccessible::StaticText, QStringLiteral("CONFIRM PASSWORD")));
        QVERIFY(testing::reachesShown(&window, QAccessible::Button, QStringLiteral("Continue with Google")));
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        press(QStringLiteral("Create account"));
        const QString error = QStringLiteral("Please fill in all fields.");
        QTRY_VERIFY(
            testing::findAccessible(&window, testing::isShown(QAccessible::AlertMessage, error)).object);
        QCOMPARE(alerts.size(), 1);

        press(QStringLiteral("Sign in"));
        QTRY_VERIFY(testing::findAccessible(
                        &window, testing::isShown(QAccessible::Button, QStringLiteral("Forgot password?")))
                        .object);
        press(QStringLiteral("Forgot password?"));
        QTRY_VERIFY(testing::findAccessible(
                        &window, testing::isShown(QAccessible::Heading, QStringLiteral("Forgot password?")))
                        .object);
        QVERIFY(testing::reachesShown(&window, QAccessible::Button, QStringLiteral("Back")));
        QVERIFY(testing::reachesShown(&window, QAccessible::EditableText, QStringLiteral("Email")));
        QVERIFY(testing::reachesShown(&window, QAccessible::Button, QStringLiteral("Send code")));
    }
};

TALVIX_TEST(AccessibilityTest);
#include "accessibility-test.moc"
