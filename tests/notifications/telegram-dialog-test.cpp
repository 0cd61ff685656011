#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include "core/detach.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "notifications-tests.h"
#include "platform/platform.h"
#include "platform/url-opener.h"
#include "screens/notifications/telegram-dialog.h"
#include "screens/shell/home-shell.h"
#include "services/notifications/telegram.service.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "state/poller.h"
#include "trading-app.h"
#include "widgets/snack-bar.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// The browser of these tests: keeps each address it is asked to open.
class RecordingUrlOpener : public UrlOpener
{
public:
    // Being a coroutine with nothing to await, it records the address and finishes without
    // starting a real browser.
    QCoro::Task<> open(QUrl url) override
    {
        opened << url;
        co_return;
    }

    QList<QUrl> opened;
};
} // namespace

// Qt Test finds the test functions through the private slots, so the class needs Q_OBJECT; as it
// is defined in a .cpp file, its moc output is included at the end.
class TelegramTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Shared with the platform registry in init(), so the tests can still read the list after
    // handing the opener over.
    std::shared_ptr<RecordingUrlOpener> _browser = std::make_shared<RecordingUrlOpener>();
    // The app signed in, with the dialog open over the home shell.
    TelegramDialog *openDialog()
    {
        if (!openHome({1100, 760}))
            return nullptr;
        // The dialog's task is not awaited, as it may last as long as the dialog; the lookup on
        // the next line therefore expects the dialog to exist as soon as the call returns.
        detach(showTelegramDialog(_shell));
        auto *dialog = _app->findChild<TelegramDialog *>();
        // Once the loading widget is gone the first body is in place, so callers can check it
        // directly, without a QTRY. A null result means the home shell, the dialog or its first
        // load did not come up.
        if (!dialog ||
            !testing::waitFor([dialog] { return !dialog->findChild<QWidget *>("telegramLoading"); }))
            return nullptr;
        return dialog;
    }

    // The body on show; bodies replaced go later.
    bool shows(const QString &name) const
    {
        // A widget that was replaced but not yet deleted can still be found by name, so finding it
        // is not enough and visibility is checked too.
        const QWidget *body = find(name);
        return body && body->isVisible();
    }
    void click(const QString &name) { QTest::mouseClick(find(name), Qt::LeftButton); }

    void shot(const QString &name)
    {
        // Ordinary runs leave here and do not pay for the wait below.
        if (!qEnvironmentVariableIsSet("TALVIX_TEST_SHOTS"))
            return;
        QTest::qWait(400); // the dialog's entrance
        testing::saveShot(_app.get(), name);
    }

private slots:
    // Short enough for several polls to fit well inside the waiting time of a QTRY macro.
    void initTestCase() { TelegramDialog::pollInterval = 40ms; }

    void init()
    {
        Platform::registerUrlOpener(_browser);
        _browser->opened.clear();
        _service.data().telegram = standin::TelegramData();
        _service.data().telegram.confirmAfter = 3600s; // the user has not tapped Start yet
        TelegramService::timeout = 12s;
        signInAfresh();
    }

    void cleanup()
    {
        QVERIFY(tearDown());
        await(ThemeController::setDark(true));
    }

    // Linking from the start: the deep link opens, the dialog waits, and the poll finds the link made.
    void linksAndStopsPolling()
    {
        await(ThemeController::setDark(false));
        TelegramDialog *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(shows("telegramUnlinked"));
        QCOMPARE(find<TextButton>("connectTelegramButton")->accessibleName(), QString("Connect Telegram"));
        QVERIFY(!find("telegramWaiting"));
        shot("telegram-unlinked-light");

        click("connectTelegramButton");
        // The address is known only after the service has answered, so the click cannot be checked
        // at once.
        QTRY_COMPARE(_browser->opened.size(), 1);
        QVERIFY(_browser->opened.first().toString().startsWith("https://t.me/TalvixDemoBot?start="));
        QTRY_VERIFY(find("telegramWaiting"));
        QCOMPARE(find<TextButton>("connectTelegramButton")->accessibleName(), QString("Reopen Telegram"));
        // Loading the dialog already asks for the status, so a single request would not prove that
        // polling runs.
        QTRY_VERIFY(_service.requestsTo(kStatus).size() >= 3); // asking, and again
        // The poller belongs to the dialog and not to a body, so this pointer is used again below
        // after the linked body has replaced the waiting one.
        auto *poller = dialog->findChild<Poller *>();
        QVERIFY(poller->isRunning());
        shot("telegram-waiting-light");

        // "Reopen Telegram" asks for a new link and opens it.
        click("connectTelegramButton");
        QTRY_COMPARE(_browser->opened.size(), 2);
        QCOMPARE(_service.requestsTo(kLink).size(), 2);
        QVERIFY(_browser->opened.at(1) != _browser->opened.at(0));

        // The user taps Start in Telegram.
        _service.data().telegram.confirmAfter = 0s;
        // Nothing is clicked here: the running poll has to notice the change by itself.
        QTRY_VERIFY(shows("telegramLinked"));
        QCOMPARE(find<TextView>("telegramConnected")->text(), QString("Connected as @demo_trades"));
        QVERIFY(!poller->isRunning()); // linked: no more asking
        await(ThemeController::setDark(true));
        shot("telegram-linked-dark");
    }

    void closingStopsPolling()
    {
        TelegramDialog *dialog = openDialog();
        QVERIFY(dialog);
        click("connectTelegramButton");
        QTRY_VERIFY(find("telegramWaiting"));
        // QPointer turns null when the poller is destroyed, which lets the check after closing see
        // the deletion; a raw pointer would dangle.
        QPointer<Poller> poller = dialog->findChild<Poller *>();
        QTRY_VERIFY(poller->isRunning());
        click("telegramCloseButton");
        QTRY_VERIFY(!poller);
        QVERIFY(!_app->findChild<TelegramDialog *>());
    }

    void unsafeLinkIsNotOpened()
    {
        // The reply itself reports success, so the error view must come from the link's file
        // scheme.
        _service.override("POST", kLink, Reply::json(QJsonObject{{"deepLink", "file:///etc/passwd"}}, 201));
        QVERIFY(openDialog());
        click("connectTelegramButton");
        QTRY_VERIFY(shows("telegramErrorView"));
        QCOMPARE(find<TextView>("telegramError")->text(),
                 QString("Could not start Telegram linking. Please try again."));
        QVERIFY(_browser->opened.isEmpty());
        // Drops the POST made by the click above, so that the count of 0 below covers the retry
        // alone.
        _service.clearRequests();
        click("telegramRetry"); // reloads the status, no new link
        QTRY_VERIFY(shows("telegramUnlinked"));
        QCOMPARE(_service.requestsTo(kLink).size(), 0);
        QVERIFY(!find("telegramWaiting"));
    }

    void loadFailure()
    {
        // Must be set before the dialog opens, because opening it triggers the status request.
        _service.override("GET", kStatus, Reply::message(502, "down"));
        QVERIFY(openDialog());
        QVERIFY(shows("telegramErrorView"));
        QCOMPARE(find<TextView>("telegramError")->text(), QString("Could not load Telegram status."));
        _service.clearOverrides();
        click("telegramRetry");
        QTRY_VERIFY(shows("telegramUnlinked"));
    }

    void unlinks_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snackBar");
        QTest::newRow("done") << 200 << "";
        QTest::newRow("refused") << 500 << "Failed to unlink Telegram.";
    }

    void unlinks()
    {
        QFETCH(int, status);
        QFETCH(QString, snackBar);
        // Without a username in the reply the text is plain "Connected", with no "as @name" part.
        _service.override("GET", kStatus, Reply::json(QJsonObject{{"status", "linked"}}));
        QVERIFY(openDialog());
        QCOMPARE(find<TextView>("telegramConnected")->text(), QString("Connected"));
        _service.override("DELETE", kLink, Reply::json(QJsonObject(), status));
        click("unlinkTelegramButton");
        if (snackBar.isEmpty()) {
            QTRY_VERIFY(shows("telegramUnlinked"));
            return;
        }
        // Waits until a snack bar is showing, which also keeps the next line from dereferencing a
        // null one.
        QTRY_VERIFY(scaffoldMessengerKey().current()->current());
        QCOMPARE(scaffoldMessengerKey().current()->current()->text(), snackBar);
        QVERIFY(shows("telegramLinked"));
        // After a refusal the link still stands, so the button has to be usable for another try.
        QVERIFY(find<TextButton>("unlinkTelegramButton")->isEnabled());
    }
};

} // namespace talvix

TALVIX_TEST(talvix::TelegramTest);

#include "telegram-dialog-test.moc"
