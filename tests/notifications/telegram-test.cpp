#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include "core/detach.h"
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
#include "support/await.h"
#include "support/fakes.h"
#include "support/service.h"
#include "support/shots.h"
#include "trading-app.h"
#include "widgets/snack-bar.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// Creating a link (POST) and unlinking (DELETE) share this path and differ in method alone.
const QString kLink = QStringLiteral("/api/3007/telegram/link");
// Begins with the whole of kLink, so counts of link requests are right only if paths are matched
// in full, not by prefix.
const QString kStatus = QStringLiteral("/api/3007/telegram/link/status");

// The browser of these tests: keeps each address it is asked to open.
class RecordingUrlOpener : public UrlOpener
{
public:
    // The address is taken by value, so the coroutine owns its copy. It finishes at once and
    // starts no real browser.
    QCoro::Task<> open(QUrl url) override
    {
        opened << url;
        co_return;
    }

    QList<QUrl> opened;
};

// Turns a status into one comparable string, so a table row can state the expected result as text.
// A bare "pending" means that neither a username nor a time was read.
QString statusOutcome(const std::optional<TelegramLinkStatus> &status)
{
    if (!status)
        return QStringLiteral("none");
    // The time is written in UTC so that the result does not depend on the machine's time zone.
    return status->status + (status->telegramUsername ? " @" + *status->telegramUsername : QString()) +
           (status->linkedAt ? QStringLiteral(" since ") + status->linkedAt->toUTC().toString(Qt::ISODate)
                             : QString());
}
} // namespace

// The private slots are the tests; a slot whose name ends in _data fills the table for the slot of
// the same name without it, which then runs once for each row.
class TelegramTest : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the app goes before the service it talks to, and
    // this goes last.
    testing::FakePlatform _platform;
    // One opener serves all the tests. It is shared so that they can read its list after it has
    // been registered with the platform.
    std::shared_ptr<RecordingUrlOpener> _browser = std::make_shared<RecordingUrlOpener>();
    standin::StandIn _service;
    // Null until openDialog() builds it, and again after cleanup(); the tests that call the
    // service directly do without it.
    std::unique_ptr<TradingApp> _app;

    // The app signed in, with the dialog open over the home shell.
    TelegramDialog *openDialog()
    {
        _app = std::make_unique<TradingApp>();
        _app->resize(1100, 760);
        _app->show();
        // The shell is looked up repeatedly because it may appear some time after the window is
        // shown; after 3 seconds the attempt is given up.
        if (!QTest::qWaitFor([this] { return _app->findChild<HomeShell *>() != nullptr; }, 3000))
            return nullptr;
        // Detached, not awaited, so that the test can go on and operate the dialog while its task
        // is pending.
        detach(showTelegramDialog(_app->findChild<HomeShell *>()));
        auto *dialog = _app->findChild<TelegramDialog *>();
        // Waiting for the loading widget to go means that the status reply, good or bad, has been
        // handled. Callers can then check the first body directly, and must check the returned
        // pointer for null.
        if (!dialog ||
            !QTest::qWaitFor([dialog] { return !dialog->findChild<QWidget *>("telegramLoading"); }))
            return nullptr;
        return dialog;
    }

    // Searches the whole app, so openDialog() must have run. It gives null when no child has both
    // the name and the type.
    template <typename T = QWidget> T *find(const QString &name) const { return _app->findChild<T *>(name); }
    // The body on show; bodies replaced go later.
    bool shows(const QString &name) const
    {
        // Two bodies can exist for a moment during a change, so the visible one is what counts.
        const QWidget *body = find(name);
        return body && body->isVisible();
    }
    void click(const QString &name) { QTest::mouseClick(find(name), Qt::LeftButton); }

    void shot(const QString &name)
    {
        // Without the variable the test neither waits nor writes an image.
        if (!qEnvironmentVariableIsSet("TALVIX_TEST_SHOTS"))
            return;
        QTest::qWait(400); // the dialog's entrance
        testing::saveShot(_app.get(), name);
    }

private slots:
    void initTestCase()
    {
        // Listening comes first, because the origin read on the next line is that of the running
        // service.
        QVERIFY(_service.listen());
        ApiConfig::setOrigin(_service.origin());
        // At 40 ms a test sees several polls in a fraction of a second.
        TelegramDialog::pollInterval = 40ms;
    }

    void init()
    {
        Platform::registerUrlOpener(_browser);
        _browser->opened.clear();
        // Replies overridden by an earlier test would otherwise answer this one's requests.
        _service.clearOverrides();
        _service.data().telegram = standin::TelegramData();
        _service.data().telegram.confirmAfter = 3600s; // the user has not tapped Start yet
        // Puts back the normal limit after statusReads() has cut it to 150 ms.
        TelegramService::timeout = 12s;
        testing::signIn(_service);
        // Follows the sign-in, so its requests are not among those the tests count.
        _service.clearRequests();
    }

    void cleanup()
    {
        // Destroying the app first takes an open dialog and its poller with it, so no poll runs
        // during the sign-out.
        _app.reset();
        ApiConfig::setOrigin(_service.origin());
        QVERIFY(testing::signOut(_service));
        // linksAndStopsPolling() starts by switching to light, and may fail before it switches
        // back.
        await(ThemeController::setDark(true));
    }

    void statusReads_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("linked") << Reply::json(QJsonObject{{"status", "linked"},
                                                           {"telegramUsername", "trader"},
                                                           {"linkedAt", "2026-04-02T08:30:00Z"}})
                                << "linked @trader since 2026-04-02T08:30:00Z";
        // An empty object is a valid reply and means unlinked, not a failure.
        QTest::newRow("no status") << Reply::json(QJsonObject{}) << "unlinked";
        // "soon" is not a time, yet the status survives; the bad field is simply left out.
        QTest::newRow("pending") << Reply::json(QJsonObject{{"status", "pending"}, {"linkedAt", "soon"}})
                                 << "pending";
        QTest::newRow("data not an object") << Reply::json(QJsonArray()) << "none";
        // Same shape as a good reply, refused for its 201 code.
        QTest::newRow("created") << Reply::json(QJsonObject{{"status", "linked"}}, 201) << "none";
        QTest::newRow("refused") << Reply::message(500, "down") << "none";
        // A status that is present but not a string fails the whole read, unlike a missing one.
        QTest::newRow("status a number") << Reply::json(QJsonObject{{"status", 1}}) << "none";
        QTest::newRow("not JSON") << Reply{.body = "<html>"} << "none";
        // Arrives after 400 ms while statusReads() allows 150 ms, so even a well-formed body gives
        // no result.
        QTest::newRow("past the deadline")
            << Reply{.body = R"({"data":{"status":"linked"}})", .delay = 400ms} << "none";
    }

    void statusReads()
    {
        QFETCH(Reply, reply);
        // Set here, after init() has put the limit to 12 seconds; it applies to each row, but just
        // the delayed reply exceeds it.
        TelegramService::timeout = 150ms;
        _service.override("GET", kStatus, reply);
        QTEST(statusOutcome(await(TelegramService().status())), "outcome");
        const standin::RecordedRequest request = _service.requests().last();
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
        QCOMPARE(request.header("Content-Type"), QByteArray());
    }

    void generateLink_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("deepLink");
        QTest::newRow("created") << Reply::json(QJsonObject{{"deepLink", "https://t.me/bot?start=1"},
                                                            {"code", "1"},
                                                            {"expiresAt", "2026-01-01T00:00:00Z"}},
                                                201)
                                 << "https://t.me/bot?start=1";
        // An empty link is still a result here. Whether it may be opened is decided separately, by
        // safeLink(), which turns the empty string down.
        QTest::newRow("ok, no link") << Reply::json(QJsonObject{}) << "";
        QTest::newRow("data not an object") << Reply::json(QJsonValue("x"), 201) << "none";
        QTest::newRow("refused") << Reply::message(409, "linked") << "none";
    }

    void generateLink()
    {
        QFETCH(Reply, reply);
        _service.override("POST", kLink, reply);
        const auto request = await(TelegramService().generateLink());
        // "none" marks a call that gave no result, to tell it from a result whose link is empty.
        QTEST(request ? request->deepLink : QStringLiteral("none"), "deepLink");
        QCOMPARE(_service.requests().last().method, QByteArray("POST"));
        QVERIFY(_service.requests().last().rawBody.isEmpty());
    }

    void unlink_data()
    {
        // Positive values are HTTP codes for the canned reply; 0 selects an unreachable service
        // and -1 a signed-out user.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("done") << 200 << "";
        QTest::newRow("created") << 201 << "Failed to unlink Telegram.";
        QTest::newRow("refused") << 400 << "Failed to unlink Telegram.";
        QTest::newRow("no reply") << 0 << "Connection error.";
        QTest::newRow("signed out") << -1 << "Session expired.";
    }

    void unlink()
    {
        QFETCH(int, status);
        if (status == 0)
            ApiConfig::setOrigin(testing::deadOrigin());
        else if (status < 0)
            QVERIFY(testing::signOut(_service));
        else
            _service.override("DELETE", kLink, Reply::json(QJsonObject(), status));
        // Signing out may send requests of its own; clearing them here lets the last check prove
        // that unlinking sent none.
        _service.clearRequests();
        // The call returns an error text or nothing, and nothing is compared as an empty string.
        QTEST(await(TelegramService().unlink()).value_or(QString()), "error");
        if (status > 0)
            QCOMPARE(_service.requests().last().method, QByteArray("DELETE"));
        if (status < 0)
            QVERIFY(_service.requests().isEmpty());
    }

    // Only a web address or Telegram's own scheme is ever handed to the desktop.
    void safeLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://t.me/TalvixBot?start=abc" << true;
        // Schemes are compared without regard to case, as QUrl stores them in lower case.
        QTest::newRow("HTTPS") << "HTTPS://t.me/TalvixBot" << true;
        QTest::newRow("tg") << "tg://resolve?domain=TalvixBot&start=abc" << true;
        QTest::newRow("http") << "http://t.me/TalvixBot" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "t.me/TalvixBot" << false;
        QTest::newRow("no host") << "https:///start" << false;
        QTest::newRow("tg without host") << "tg:resolve" << false;
        // The familiar name before the "@" is just user info; the browser would go to the host
        // after it.
        QTest::newRow("user info") << "https://t.me@evil.example/x" << false;
        QTest::newRow("option") << "--help" << false;
        // QUrl's default parsing would repair the space, so being parseable is not enough to be
        // accepted.
        QTest::newRow("spaces") << "https://t.me/a b" << false;
        QTest::newRow("empty") << "" << false;
    }

    void safeLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, safe);
        const std::optional<QUrl> url = TelegramService::safeLink(link);
        QCOMPARE(url.has_value(), safe);
        if (safe)
            QCOMPARE(*url, QUrl(link));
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
        // The click starts a request, and the browser is called once the reply is in.
        QTRY_COMPARE(_browser->opened.size(), 1);
        QVERIFY(_browser->opened.first().toString().startsWith("https://t.me/TalvixDemoBot?start="));
        QTRY_VERIFY(find("telegramWaiting"));
        QCOMPARE(find<TextButton>("connectTelegramButton")->accessibleName(), QString("Reopen Telegram"));
        // One request belongs to the dialog's first load, so reaching three shows the poller
        // repeating.
        QTRY_VERIFY(_service.requestsTo(kStatus).size() >= 3); // asking, and again
        // Kept as a raw pointer across the change of body: the poller must live as long as the
        // dialog, and is checked again once linked.
        auto *poller = dialog->findChild<Poller *>();
        QVERIFY(poller->isRunning());
        shot("telegram-waiting-light");

        // "Reopen Telegram" asks for a new link and opens it.
        click("connectTelegramButton");
        QTRY_COMPARE(_browser->opened.size(), 2);
        // Two clicks, two POST requests; the many status polls do not count, as they go to the
        // longer path.
        QCOMPARE(_service.requestsTo(kLink).size(), 2);
        QVERIFY(_browser->opened.at(1) != _browser->opened.at(0));

        // The user taps Start in Telegram.
        _service.data().telegram.confirmAfter = 0s;
        // No click leads here; the next poll reads the new status and the dialog changes its body.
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
        // Becomes null by itself when the poller is deleted, so the wait below can detect that
        // closing the dialog destroyed it, not merely stopped it.
        QPointer<Poller> poller = dialog->findChild<Poller *>();
        QTRY_VERIFY(poller->isRunning());
        click("telegramCloseButton");
        QTRY_VERIFY(!poller);
        QVERIFY(!_app->findChild<TelegramDialog *>());
    }

    void unsafeLinkIsNotOpened()
    {
        // A successful reply with a file link: the request works, and the link's scheme is what
        // must stop it from reaching the browser.
        _service.override("POST", kLink, Reply::json(QJsonObject{{"deepLink", "file:///etc/passwd"}}, 201));
        QVERIFY(openDialog());
        click("connectTelegramButton");
        QTRY_VERIFY(shows("telegramErrorView"));
        QCOMPARE(find<TextView>("telegramError")->text(),
                 QString("Could not start Telegram linking. Please try again."));
        QVERIFY(_browser->opened.isEmpty());
        // Forgets the first POST, so the later count of 0 shows that retrying asked for no new
        // link.
        _service.clearRequests();
        click("telegramRetry"); // reloads the status, no new link
        QTRY_VERIFY(shows("telegramUnlinked"));
        QCOMPARE(_service.requestsTo(kLink).size(), 0);
        QVERIFY(!find("telegramWaiting"));
    }

    void loadFailure()
    {
        // Has to precede openDialog(), which already waits for the outcome of the first status
        // request.
        _service.override("GET", kStatus, Reply::message(502, "down"));
        QVERIFY(openDialog());
        QVERIFY(shows("telegramErrorView"));
        QCOMPARE(find<TextView>("telegramError")->text(), QString("Could not load Telegram status."));
        // From here the service answers from its own data again, which init() left unlinked, so
        // the retry can succeed.
        _service.clearOverrides();
        click("telegramRetry");
        QTRY_VERIFY(shows("telegramUnlinked"));
    }

    void unlinks_data()
    {
        QTest::addColumn<int>("status");
        // An empty text marks the row in which unlinking succeeds and the dialog changes its body
        // instead.
        QTest::addColumn<QString>("snackBar");
        QTest::newRow("done") << 200 << "";
        QTest::newRow("refused") << 500 << "Failed to unlink Telegram.";
    }

    void unlinks()
    {
        QFETCH(int, status);
        QFETCH(QString, snackBar);
        _service.override("GET", kStatus, Reply::json(QJsonObject{{"status", "linked"}}));
        QVERIFY(openDialog());
        QCOMPARE(find<TextView>("telegramConnected")->text(), QString("Connected"));
        _service.override("DELETE", kLink, Reply::json(QJsonObject(), status));
        click("unlinkTelegramButton");
        if (snackBar.isEmpty()) {
            QTRY_VERIFY(shows("telegramUnlinked"));
            return;
        }
        // The snack bar appears after the refusal arrives; waiting for it also makes the next
        // line's dereference valid.
        QTRY_VERIFY(scaffoldMessengerKey().current()->current());
        QCOMPARE(scaffoldMessengerKey().current()->current()->text(), snackBar);
        // A refused unlink must leave the linked body in place, with its button enabled for
        // another attempt.
        QVERIFY(shows("telegramLinked"));
        QVERIFY(find<TextButton>("unlinkTelegramButton")->isEnabled());
    }
};

} // namespace talvix

// Runs the class's tests and returns the result of qExec: the number of failed tests, or 0 when
// all pass.
int runTelegramTest(int argc, char **argv)
{
    talvix::TelegramTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "telegram-test.moc"
