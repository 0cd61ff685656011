#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "account/auth-tokens.h"
#include "core/detach.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "owner-password-authenticator.h"
#include "platform/platform.h"
#include "screens/account/login-screen.h"
#include "screens/dashboard/dashboard-screen.h"
#include "screens/shell/home-shell.h"
#include "screens/shell/lock-screen.h"
#include "screens/shell/owner-password-prompt.h"
#include "screens/support/ticket-detail-screen.h"
#include "services/account/auth.service.h"
#include "services/shared-texts.h"
#include "services/shell/auto-launch.service.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/biometric-lock.h"
#include "state/session.h"
#include "trading-app.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/snack-bar.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
const QString kEnabledKey = QStringLiteral("biometric_lock_enabled");

// What a screen reader finds on screen under `root` outside `allowed`, as "role name" lines.
QStringList shownOutside(QObject *root, const QWidget *allowed)
{
    QStringList shown;
    for (const testing::AccessibleNode &node : testing::accessibleTree(root)) {
        const auto *widget = qobject_cast<QWidget *>(node.object);
        if (node.state.invisible || (widget && (widget == allowed || allowed->isAncestorOf(widget))))
            continue;
        shown << QStringLiteral("%1 %2").arg(int(node.role)).arg(node.name);
    }
    return shown;
}

// Every entry under `root` outside `allowed` that has a name, hidden or not, as "role name" lines.
QStringList namedOutside(QObject *root, const QWidget *allowed)
{
    QStringList named;
    for (const testing::AccessibleNode &node : testing::accessibleTree(root)) {
        const auto *widget = qobject_cast<QWidget *>(node.object);
        if (node.name.isEmpty() || (widget && (widget == allowed || allowed->isAncestorOf(widget))))
            continue;
        named << QStringLiteral("%1 %2").arg(int(node.role)).arg(node.name);
    }
    return named;
}
// What a field holds.
QString typedIn(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    const auto *area = qobject_cast<const QPlainTextEdit *>(field);
    return area ? area->toPlainText() : QString();
}
} // namespace

namespace {
QCoro::Task<bool> answer(bool right)
{
    co_return right;
}
} // namespace

class LockTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        renewPlatform();
        BiometricLock::setLocked(false);
        await(BiometricLock::init());
    }

    void cleanup()
    {
        closeScreens();
        BiometricLock::setLocked(false);
        QVERIFY(tearDown());
    }

    // The lock view asks at once; a failed check says so and offers "Unlock" again; one check at a time.
    void lockViewAsksUntilConfirmed()
    {
        _platform.preferences->setValue(kEnabledKey, true);
        await(BiometricLock::init());
        _platform.authenticator->confirm = false;
        _platform.authenticator->hold = true;
        signIn(); // the splash opens the lock when nobody is signed in
        QVERIFY(openApp({900, 640}));

        auto *lock = _app->findChild<LockScreen *>();
        QVERIFY(lock);
        QCOMPARE(lock->geometry(), _app->rect());
        QTRY_COMPARE(_platform.authenticator->reasons, QStringList{QStringLiteral("Unlock Talvix")});
        QVERIFY(lock->isBusy());
        auto *unlock = lock->findChild<PrimaryButton *>(QStringLiteral("unlockButton"));
        QVERIFY(!unlock->isEnabled());
        unlock->click();
        BiometricLock::lockIfEnabled();
        QCOMPARE(_platform.authenticator->reasons.size(), 1);

        int announced = 0;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, lock,
                [&announced] { ++announced; });
        _platform.authenticator->hold = false;
        _platform.authenticator->release();
        QTRY_VERIFY(lock->hasFailed());
        QCOMPARE(lock->findChild<TextView *>(QStringLiteral("lockMessage"))->text(),
                 QStringLiteral("Authentication failed. Try again."));
        QCOMPARE(announced, 1);
        QVERIFY(BiometricLock::locked());
        testing::saveShot(_app.get(), QStringLiteral("lock-failed"));

        _platform.authenticator->confirm = true;
        QTRY_VERIFY(unlock->isEnabled());
        QTest::mouseClick(unlock, Qt::LeftButton);
        QTRY_VERIFY(!BiometricLock::locked());
        QTRY_VERIFY(!_app->findChild<LockScreen *>());
        QCOMPARE(_platform.authenticator->reasons.size(), 2);
    }

    // However a check ends without opening the lock, the keyboard is on "Unlock" at once, so that a key asks
    // again: after the owner's prompt, a window of its own, is cancelled, and after a check that failed.
    void keyboardBackOnUnlock_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("check failed") << QString("failed");
        QTest::newRow("prompt cancelled") << QString("cancelled");
    }

    void keyboardBackOnUnlock()
    {
        QFETCH(QString, ending);
        const bool prompts = ending != QLatin1String("failed");
        if (prompts)
            Platform::registerLocalAuthenticator(std::make_shared<OwnerPasswordAuthenticator>());
        const auto prompt = [] {
            return qobject_cast<OwnerPasswordPrompt *>(QApplication::activeModalWidget());
        };
        signIn();
        QVERIFY(openHome({1100, 800}));
        QVERIFY(activate(_app.get()));
        QTRY_VERIFY(_shell->isAncestorOf(QApplication::focusWidget()));
        _platform.authenticator->hold = true;
        _platform.authenticator->confirm = false;
        BiometricLock::setLocked(true);
        auto *lock = _app->findChild<LockScreen *>();
        QVERIFY(lock);
        auto *unlock = lock->findChild<PrimaryButton *>(QStringLiteral("unlockButton"));
        for (int round = 0; round < 2; ++round) {
            if (prompts) {
                // The window manager gives the keyboard to a window as it opens, and back as it goes.
                QTRY_VERIFY(prompt());
                prompt()->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(prompt()));
                QTest::mouseClick(prompt()->findChild<QAbstractButton *>(QStringLiteral("ownerPromptCancel")),
                                  Qt::LeftButton);
                QTRY_VERIFY(!prompt());
                QVERIFY(activate(_app.get()));
            } else {
                QTRY_COMPARE(_platform.authenticator->reasons.size(), round + 1);
                _platform.authenticator->release();
            }
            QTRY_VERIFY(lock->hasFailed());
            QTRY_COMPARE(QApplication::focusWidget(), unlock);
            QTest::keyClick(unlock, Qt::Key_Space);
        }
        if (prompts) {
            QTRY_VERIFY(prompt());
            prompt()->reject();
        } else {
            QTRY_COMPARE(_platform.authenticator->reasons.size(), 3);
            _platform.authenticator->release();
        }
        QTRY_VERIFY(!lock->isBusy());
        QVERIFY(BiometricLock::locked());
    }

    // Nobody signed in (a fresh home, or a restart without "Remember me"): the lock never comes on and
    // nothing asks the owner, at start or after signing in.
    void signedOutStartAsksNothing()
    {
        _platform.preferences->setValue(kEnabledKey, true);
        await(BiometricLock::init());
        bool everLocked = false;
        QObject watcher;
        connect(&BiometricLock::instance(), &BiometricLock::changed, &watcher,
                [&everLocked] { everLocked = everLocked || BiometricLock::locked(); });
        QVERIFY(openApp({900, 640}));
        QTRY_VERIFY(_app->findChild<LoginScreen *>());
        BiometricLock::lockIfEnabled(); // a click on a banner, say
        signIn();                       // as the sign-in screen does
        detach(navigatorKey().current()->pushAndRemoveAll(new PageRoute(new HomeShell(Tab::dashboard))));
        QTRY_VERIFY(_app->findChild<HomeShell *>() && _app->findChild<HomeShell *>()->isVisible());
        QVERIFY(!everLocked);
        QVERIFY(!BiometricLock::locked());
        QVERIFY(!_app->findChild<LockScreen *>());
        QCOMPARE(_platform.authenticator->reasons, QStringList());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A locked start builds nothing of the session under the lock view: nothing of it is shown, read out or
    // loaded until the lock opens; then the dashboard is built, shows, loads and has the keyboard.
    void lockedStartShowsAndLoadsNothingBelow()
    {
        _platform.preferences->setValue(kEnabledKey, true);
        await(BiometricLock::init());
        _platform.authenticator->hold = true;
        signIn();
        _service.clearRequests();
        QVERIFY(openApp({900, 640}));
        auto *lock = _app->findChild<LockScreen *>();
        QVERIFY(lock);
        QTRY_VERIFY(lock->isBusy());
        QVERIFY(!_app->findChild<HomeShell *>());
        QTest::qWait(100); // loads started under the lock would have reached the stand-in by now

        QStringList paths;
        for (const standin::RecordedRequest &request : _service.requests())
            paths << request.path;
        QCOMPARE(paths, QStringList());
        QCOMPARE(shownOutside(_app.get(), lock), QStringList());
        QVERIFY(testing::reachesShown(_app.get(), QAccessible::Heading, QStringLiteral("Talvix is locked")));

        _platform.authenticator->hold = false;
        _platform.authenticator->release();
        QTRY_VERIFY(!BiometricLock::locked());
        HomeShell *shell = nullptr;
        QTRY_VERIFY((shell = _app->findChild<HomeShell *>()) && shell->isVisible());
        QVERIFY(shell->tabScreen(Tab::dashboard));
        QTRY_VERIFY(!_service.requestsTo(QStringLiteral("/api/3005/web3/wallets/summary")).isEmpty());
        QTRY_VERIFY(testing::findAccessible(_app.get(), [](const testing::AccessibleNode &node) {
                        return node.name == QStringLiteral("TOTAL NET WORTH") && !node.state.invisible;
                    }).object);
        QTRY_VERIFY(shell->tabScreen(Tab::dashboard)->isAncestorOf(QApplication::focusWidget()));
    }

    // The cover hides everything below it, so nothing there takes the keyboard; in each look.
    void lockCoversEveryLayer()
    {
        signIn();
        QVERIFY(openHome({900, 640}));
        for (const bool dark : {true, false}) {
            await(ThemeController::setDark(dark));
            _platform.authenticator->hold = true;
            BiometricLock::setLocked(true);
            auto *lock = _app->findChild<LockScreen *>();
            QVERIFY(lock && lock->isVisible());
            QVERIFY(!navigatorKey().current()->isVisible());
            QTRY_VERIFY(lock->isBusy());
            const QImage shot = _app->grab().toImage();
            QCOMPARE(shot.pixelColor(3, 3), AppColors::forMode(dark).background());
            testing::saveShot(_app.get(), dark ? QStringLiteral("lock-dark") : QStringLiteral("lock-light"));
            _platform.authenticator->hold = false;
            _platform.authenticator->release();
            QTRY_VERIFY(!BiometricLock::locked());
            QVERIFY(navigatorKey().current()->isVisible());
        }
    }

    // "Lock now" keeps the session's screens as they were, but nothing of them in the tree, even hidden,
    // where any accessibility client could walk it. Unlocking shows them again on the tab that was open.
    void lockKeepsTheScreensOutOfReach()
    {
        signIn();
        QVERIFY(openHome({1100, 800}));
        auto *dashboard = qobject_cast<DashboardScreen *>(_shell->tabScreen(Tab::dashboard));
        QTRY_VERIFY(!dashboard->state().connections().isEmpty());
        const QString connection = dashboard->state().connections().first().id;
        dashboard->state().choose(connection);
        _shell->select(Tab::markets);
        QTRY_COMPARE(_shell->currentTab(), Tab::markets);
        QTRY_VERIFY(testing::findAccessible(_app.get(), [](const testing::AccessibleNode &node) {
                        return node.name == QStringLiteral("TOTAL NET WORTH");
                    }).object);

        const QPointer<HomeShell> shell = _shell;
        _platform.authenticator->hold = true;
        BiometricLock::setLocked(true);
        auto *lock = _app->findChild<LockScreen *>();
        QVERIFY(lock);
        QTRY_VERIFY(lock->isBusy());
        QCOMPARE(namedOutside(_app.get(), lock), QStringList());
        QVERIFY(shell);

        _platform.authenticator->hold = false;
        _platform.authenticator->release();
        QTRY_VERIFY(!BiometricLock::locked());
        QTRY_VERIFY(shell && shell->isVisible());
        QCOMPARE(_app->findChild<HomeShell *>(), shell.data());
        QCOMPARE(shell->currentTab(), Tab::markets);
        shell->select(Tab::dashboard);
        dashboard = qobject_cast<DashboardScreen *>(shell->tabScreen(Tab::dashboard));
        QTRY_COMPARE(dashboard->state().source(), connection);
    }

    // What was typed stays where it was through the app's own actions: the lock, which keeps the screens as
    // they were while nothing of them can be read, reached or typed into, and the tab keys, which belong to
    // the tabs and leave a page opened over one as it is.
    void whatWasTypedStays_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("locks"); // else Ctrl+2
        for (const char *form : {"withdrawal", "reply"}) {
            QTest::addRow("%s, locked and unlocked", form) << QString(form) << true;
            QTest::addRow("%s, Ctrl+2", form) << QString(form) << false;
        }
    }

    void whatWasTypedStays()
    {
        QFETCH(QString, form);
        QFETCH(bool, locks);
        signIn();
        QVERIFY(openHome({1100, 800}));
        QVERIFY(activate(_app.get()));
        QPointer<QWidget> field;
        if (form == QLatin1String("withdrawal")) {
            QLineEdit *address = openWithdrawal();
            QVERIFY(address);
            address->setFocus();
            QTest::keyClicks(address, QStringLiteral("0x1234567890abcdef1234567890abcdef12345678"));
            field = top()->findChild<QLineEdit *>(QStringLiteral("amountField"));
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("0.25"));
        } else {
            QString ticket;
            for (const standin::DemoTicket &each : std::as_const(_service.data().support.tickets)) {
                if (each.status == QLatin1String("open"))
                    ticket = each.id;
            }
            detach(navigator()->push(new PageRoute(new TicketDetailScreen(ticket))));
            QTRY_VERIFY((field = top()->findChild<QPlainTextEdit *>(QStringLiteral("replyField"))) &&
                        field->isVisible());
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("Still there?"));
        }
        const Tab tab = _shell->currentTab();
        const QPointer<QWidget> page = top();
        const QString typed = typedIn(field);
        QVERIFY(!typed.isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), field.data());

        if (locks) {
            _platform.authenticator->hold = true;
            BiometricLock::setLocked(true);
            auto *lock = _app->findChild<LockScreen *>();
            QVERIFY(lock);
            QTRY_VERIFY(lock->isBusy());
            QCOMPARE(namedOutside(_app.get(), lock), QStringList());
            QWidget *keys = QApplication::focusWidget();
            QVERIFY(!navigator()->isAncestorOf(keys));
            QTest::keyClick(keys ? keys : _app.get(), Qt::Key_Escape);
            QTest::keyClicks(keys ? keys : _app.get(), QStringLiteral("9"));
            _platform.authenticator->hold = false;
            _platform.authenticator->release();
            QTRY_VERIFY(!BiometricLock::locked());
        } else {
            QTest::keyClick(field, Qt::Key_2, Qt::ControlModifier);
        }
        QVERIFY(field);
        QCOMPARE(top(), page.data());
        QCOMPARE(typedIn(field), typed);
        QCOMPARE(_shell->currentTab(), tab);
        QTRY_COMPARE(QApplication::focusWidget(), field.data());
    }

    // A session that ends while the app is locked is told once someone can see it: after unlocking.
    void sessionEndingWhileLockedIsToldAfterUnlocking()
    {
        AuthService::setOnSessionExpired(handleSessionExpired);
        signIn();
        QVERIFY(openHome({1000, 700}));
        _platform.authenticator->hold = true;
        BiometricLock::setLocked(true);
        QTRY_VERIFY(_platform.authenticator->reasons.size() == 1);

        await(AuthService::expireSession());
        QVERIFY(BiometricLock::locked());
        QVERIFY(!scaffoldMessengerKey().current()->current());

        _platform.authenticator->hold = false;
        _platform.authenticator->release();
        QTRY_VERIFY(!BiometricLock::locked());
        QTRY_VERIFY(qobject_cast<LoginScreen *>(top()));
        QVERIFY(scaffoldMessengerKey().current()->current());
        QCOMPARE(scaffoldMessengerKey().current()->current()->text(), kYourSessionExpiredText);
        AuthService::setOnSessionExpired({});
    }

    // A remembered session that cannot be renewed, its refresh token empty or refused, is not kept behind the
    // sign-in screen: it ends at start, with the expiry notice, so nothing can lock over the sign-in screen.
    void unrenewableSessionEndsAtStart_data()
    {
        QTest::addColumn<QString>("refreshToken");
        QTest::newRow("empty refresh token") << QString("");
        QTest::newRow("refused refresh token") << QString("r-revoked");
    }

    void unrenewableSessionEndsAtStart()
    {
        QFETCH(QString, refreshToken);
        const auto restore = qScopeGuard([] {
            AuthService::setOnSessionExpired({});
            AuthService::setSessionWatchInterval(std::chrono::seconds(15));
        });
        AuthService::setOnSessionExpired(handleSessionExpired);
        AuthService::setSessionWatchInterval(std::chrono::hours(1)); // not the watch's tick
        // The last session of this run ended as sessions do; the remembered one is another.
        signIn();
        QVERIFY(signOut());
        _platform.preferences->setValue(kEnabledKey, true);
        await(BiometricLock::init());
        _platform.secureStore->items = {{AuthService::kAccessTokenItem, token(now() - 60)},
                                        {AuthService::kRefreshTokenItem, refreshToken}};

        QVERIFY(openApp({900, 640}));
        QTRY_VERIFY(qobject_cast<LoginScreen *>(top()));
        QVERIFY(!Session::instance().isSignedIn());
        QVERIFY(scaffoldMessengerKey().current()->current());
        QCOMPARE(scaffoldMessengerKey().current()->current()->text(), kYourSessionExpiredText);
        QTRY_VERIFY(_platform.secureStore->items.isEmpty());

        BiometricLock::lockIfEnabled(); // the tray's "Lock now", or a click on a banner
        QVERIFY(!BiometricLock::locked());
        QVERIFY(!_app->findChild<LockScreen *>());
    }

    // The prompt is titled with what it is for and checks each password typed: a wrong one keeps it open,
    // saying so, with the field emptied for another try.
    void promptChecksEachTry_data()
    {
        QTest::addColumn<QStringList>("typed"); // each confirmed in turn
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("right") << QStringList{QStringLiteral(" s3cret ")} << true;
        QTest::newRow("wrong, then right")
            << QStringList{QStringLiteral("wrong"), QStringLiteral(" s3cret ")} << true;
        QTest::newRow("wrong, then cancelled") << QStringList{QStringLiteral("wrong")} << false;
        QTest::newRow("cancelled") << QStringList() << false;
    }

    void promptChecksEachTry()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, confirmed);
        QStringList checked;
        const OwnerPasswordPrompt::Check check = [&checked](QByteArray password) {
            checked << QString::fromUtf8(password);
            return answer(password == " s3cret ");
        };
        auto asking =
            OwnerPasswordPrompt::ask(QStringLiteral("Unlock Talvix"), QStringLiteral("owner"), check);
        OwnerPasswordPrompt *prompt = nullptr;
        QTRY_VERIFY((prompt = qobject_cast<OwnerPasswordPrompt *>(QApplication::activeModalWidget())));
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Unlock Talvix"));
        QCOMPARE(QAccessible::queryAccessibleInterface(prompt)->text(QAccessible::Name),
                 QStringLiteral("Unlock Talvix"));
        auto *field = prompt->findChild<QLineEdit *>(QStringLiteral("ownerPasswordField"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        for (const QString &password : std::as_const(typed)) {
            QTest::keyClicks(field, password);
            QTest::mouseClick(prompt->findChild<QAbstractButton *>(QStringLiteral("ownerPromptConfirm")),
                              Qt::LeftButton);
            if (password == QLatin1String(" s3cret "))
                break;
            QTRY_COMPARE(textOf(prompt, QStringLiteral("ownerPromptError")),
                         QStringLiteral("Wrong password. Try again."));
            QVERIFY(prompt->isVisible());
            QVERIFY(field->text().isEmpty());
            QTRY_COMPARE(QApplication::focusWidget(), field);
        }
        if (!confirmed)
            QTest::mouseClick(prompt->findChild<QAbstractButton *>(QStringLiteral("ownerPromptCancel")),
                              Qt::LeftButton);
        QCOMPARE(await(std::move(asking)), confirmed);
        QCOMPARE(checked, typed);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::LockTest);
#include "lock-test.moc"
