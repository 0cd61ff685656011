/*
 * Signs in, opens the home shell in one window and reads it through the accessibility tree, by
 * role and name, as a screen reader would. The dock is checked first, then a press action on a tab
 * switches the page, then a press on the avatar opens the profile dialog, whose contents and focus
 * are checked. The steps build on each other: the dialog checks need the window and the dialog
 * that the earlier presses left behind.
 */
#include <QAccessible>
#include <QTest>

#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/account/profile-dialog.h"
#include "screens/shell/home-shell.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "trading-app.h"
#include "widgets/navigator.h"

using namespace talvix;
using testing::AccessibleNode;

// What a screen reader finds in the home shell.
class ShellAccessibilityTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        // Both settings are reached through static calls rather than an object of this test, so
        // they are put at known values before a window is built.
        SourceMode::set(false);
        await(ThemeController::setDark(true));
    }

    void cleanup() { QVERIFY(tearDown()); }

    // The dock read out: each tab it offers is a named page tab a screen reader can press, the bell with its
    // unread count.
    void homeDock()
    {
        // Set before signing in, so the count is already there when the shell first asks; it comes
        // back below as "4 unread".
        _service.data().notifications.setUnreadCount(QStringLiteral("u-1001"), 4);
        signIn();
        HomeShell *shell = openHome({1400, 900});
        QVERIFY(shell);
        TradingApp &app = *_app;

        for (const char *label : {"Dashboard", "Wallets", "Markets", "Hub", "Notifications", "Settings"})
            QVERIFY(testing::reachesShown(&app, QAccessible::PageTab, QString::fromLatin1(label)));
        // A search without a match hands back a node whose object is null, which is how an absent
        // tab is told.
        QVERIFY(!testing::findAccessible(
                     &app, testing::isShown(QAccessible::PageTab, QStringLiteral("Leaderboard")))
                     .object);
        // The search is repeated on each attempt, so a count that arrives after the tab is shown
        // still passes.
        QTRY_COMPARE(testing::findAccessible(
                         &app, testing::isShown(QAccessible::PageTab, QStringLiteral("Notifications")))
                         .description,
                     QStringLiteral("4 unread"));
        QVERIFY(testing::reachesShown(&app, QAccessible::Button, QStringLiteral("Profile")));

        const AccessibleNode markets =
            testing::findAccessible(&app, testing::isShown(QAccessible::PageTab, QStringLiteral("Markets")));
        // The press goes through the accessible action, not a mouse event, so a tab that answers
        // clicks alone would fail here.
        QAccessibleActionInterface *actions =
            QAccessible::queryAccessibleInterface(markets.object)->actionInterface();
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Compared without a retry: the tab has to change before doAction returns.
        QCOMPARE(shell->currentTab(), Tab::markets);

        // The avatar opens the profile, read out with its actions.
        const AccessibleNode profile =
            testing::findAccessible(&app, testing::isShown(QAccessible::Button, QStringLiteral("Profile")));
        QAccessible::queryAccessibleInterface(profile.object)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(app.findChild<ProfileDialog *>());
        QTRY_VERIFY(
            testing::findAccessible(&app, testing::isShown(QAccessible::Button, QStringLiteral("Sign out")))
                .object);
        QVERIFY(testing::reachesShown(&app, QAccessible::Heading, QStringLiteral("Profile")));
        QVERIFY(testing::reachesShown(&app, QAccessible::Heading, QStringLiteral("Demo Trader")));
        QVERIFY(testing::reachesShown(&app, QAccessible::StaticText, QStringLiteral("demo@talvix.app")));
        QVERIFY(testing::reachesShown(&app, QAccessible::StaticText, QStringLiteral("Verified")));
        QVERIFY(testing::reachesShown(&app, QAccessible::Button, QStringLiteral("Change photo")));
        QVERIFY(testing::reachesShown(&app, QAccessible::Button, QStringLiteral("Close")));
        // Counts visible nodes of every role, so a label repeating the button's name would make 2
        // and be read out twice.
        int changePhoto = 0;
        for (const AccessibleNode &node : testing::accessibleTree(&app))
            changePhoto += node.name == QLatin1String("Change photo") && !node.state.invisible ? 1 : 0;
        QCOMPARE(changePhoto, 1);
        // The dialog opens with the focus on a named control of its own.
        QTRY_VERIFY(_app->focusWidget() &&
                    Navigator::routeOf(_app->focusWidget()) == _app->findChild<Navigator *>()->top());
        // Read again after the wait, since the focus may have moved since the last attempt.
        QWidget *focused = _app->focusWidget();
        QVERIFY(focused && Navigator::routeOf(focused) == _app->findChild<Navigator *>()->top());
        QVERIFY(!QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).isEmpty());
    }
};

TALVIX_TEST(ShellAccessibilityTest);
#include "accessibility-test.moc"
