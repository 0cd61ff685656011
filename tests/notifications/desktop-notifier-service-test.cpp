#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "core/method-channel.h"
#include "fixtures/await.h"
#include "fixtures/notification-server.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "notifications-tests.h"
#include "platform/dbus-desktop-notifications.h"
#include "platform/platform.h"
#include "services/account/auth.service.h"
#include "services/notifications/desktop-notifier.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "state/biometric-lock.h"
#include "state/session.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// Has to match the key the notifier stores under, because the tests read the preference directly
// and compare it with lastSeen.
const QString kLastSeen = QStringLiteral("desktop_notif_last_seen");
} // namespace

class DesktopNotifierTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    testing::NotificationServer _server;
    QStringList _appCalls;

    standin::NotificationData &feed() { return _service.data().notifications; }

    // Banners through the desktop's notification server, as the program has them.
    void useDesktopServer()
    {
        // Stays registered after the test that calls it; init puts the recording double back for
        // the next one.
        Platform::registerDesktopNotifications(std::make_shared<DBusDesktopNotifications>());
    }

    QJsonObject entry(const QString &id, std::optional<QDateTime> created, const QString &title = "T",
                      bool isRead = false)
    {
        QJsonObject item{{"_id", id}, {"title", title}, {"body", "Body " + id}, {"isRead", isRead}};
        // Without a time the member is left out altogether, which is how a test makes an undated
        // entry.
        if (created)
            item.insert("createdAt", created->toUTC().toString(Qt::ISODateWithMs));
        return item;
    }

private slots:
    void initTestCase()
    {
        feed().arrivalInterval = 0s;
        const QString problem = _server.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Records the name of each method called on the app channel, so a test can see when a
        // banner click asks for the window.
        MethodChannel(QString::fromLatin1(MethodChannel::kApp))
            .setMethodCallHandler([this](const QString &method, const QVariant &) {
                _appCalls << method;
                return QVariant();
            });
    }

    void cleanupTestCase()
    {
        // The handler captures this, so it is taken off the channel before the test object goes
        // away.
        MethodChannel(QString::fromLatin1(MethodChannel::kApp)).setMethodCallHandler({});
    }

    void init()
    {
        _server.banners.clear();
        _server.refuses = false;
        // Also drops the stored last-seen time, so a notifier started in a test behaves as on a
        // first start.
        _platform.preferences->values.clear();
        _platform.notifications->banners.clear();
        _platform.notifications->fails = false;
        _appCalls.clear();
        Platform::registerDesktopNotifications(_platform.notifications);
        signInAfresh();
    }

    void cleanup()
    {
        QVERIFY(signOut());
        // Turned off before the unlock below, so the next test starts with neither the setting nor
        // the lock left over.
        await(BiometricLock::setEnabled(false));
        BiometricLock::setLocked(false);
    }

    // From a first start on: what the feed held before is no news; a new notification is, once; a click on
    // its banner brings the window back, through the lock when it is on.
    void bannersForNewNotifications()
    {
        useDesktopServer();
        // Taken before start, so a last-seen time set during start cannot be smaller.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        DesktopNotifier notifier(50ms);
        await(notifier.start());
        QVERIFY(notifier.lastSeen() >= before);
        QCOMPARE(_platform.preferences->getInt(kLastSeen).value_or(-1), notifier.lastSeen());
        // A second request shows that polling repeats, and it gives the first reply a chance to
        // make banners before the list is checked for being empty.
        QTRY_VERIFY(_service.requestsTo(kFeed).size() >= 2); // polled, and again
        QVERIFY(_server.banners.isEmpty());

        // One second ahead puts the entry clearly after the last-seen time that start has just
        // set.
        const QDateTime created = QDateTime::currentDateTimeUtc().addSecs(1);
        feed()
            .add(kDemo, QStringLiteral("Price alert: BTC"),
                 QStringLiteral("BTC <b>crossed</b> $70,000 & more"))
            .createdAt = created;
        QTRY_COMPARE(_server.banners.size(), 1);
        const testing::NotificationServer::Banner shown = _server.banners.first();
        QCOMPARE(shown.appName, QString("Talvix"));
        QCOMPARE(shown.title, QString("Price alert: BTC"));
        QCOMPARE(shown.body, QString("BTC &lt;b&gt;crossed&lt;/b&gt; $70,000 &amp; more")); // plain text
        QVERIFY(shown.actions.contains("default"));
        // Last seen becomes the entry's own creation time, not the time of the poll; here that is
        // about a second later than the clock.
        QTRY_COMPARE(notifier.lastSeen(), created.toMSecsSinceEpoch());
        QCOMPARE(_platform.preferences->getInt(kLastSeen).value_or(-1), notifier.lastSeen());
        // Counts from the polls made so far and waits for two more, so at least one whole poll has
        // met the same entry again.
        const qsizetype polls = _service.requestsTo(kFeed).size();
        QTRY_VERIFY(_service.requestsTo(kFeed).size() >= polls + 2);
        QCOMPARE(_server.banners.size(), 1); // seen: not shown again

        // Of these three clicks just the last, with this banner's id and the default action, may
        // lead to a show call.
        _server.click(shown.id + 1); // another app's banner
        _server.click(shown.id, QStringLiteral("snooze"));
        _server.click(shown.id);
        QTRY_COMPARE(_appCalls, QStringList{"show"});
        QVERIFY(!BiometricLock::locked());

        // The authenticator has to confirm for the lock to be turned on, which the next check
        // relies on.
        _platform.authenticator->confirm = true;
        QVERIFY(await(BiometricLock::setEnabled(true)));
        _server.click(shown.id);
        QTRY_COMPARE(_appCalls.size(), 2);
        QVERIFY(BiometricLock::locked()); // the window comes back behind the lock

        // The banners reach the desktop, not the window: they keep coming while it is locked.
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(2);
        // Two seconds from now is later than the first entry's time, so this one counts as new
        // although last seen already lies ahead of the clock.
        feed()
            .add(kDemo, QStringLiteral("Price alert: ETH"), QStringLiteral("ETH crossed $4,000"))
            .createdAt = later;
        QTRY_COMPARE(_server.banners.size(), 2);
        QCOMPARE(_server.banners.last().title, QString("Price alert: ETH"));
        QVERIFY(BiometricLock::locked());
    }

    // Which notifications of a page make banners, and in which order.
    void choosesAndOrders()
    {
        const QDateTime seen = QDateTime::currentDateTimeUtc().addDays(-1);
        _service.override(
            "GET", kFeed,
            Reply::json(QJsonObject{{"data", QJsonArray{entry("newest", seen.addSecs(30), "Newest", true),
                                                        entry("first", seen.addMSecs(1), "First"),
                                                        entry("same", seen, "At the last seen time"),
                                                        entry("undated", std::nullopt, "Undated"),
                                                        entry("untitled", seen.addSecs(10), ""),
                                                        entry("older", seen.addSecs(-60), "Older")}}}));
        // The hour keeps the notifier's own timer out of the test, so each poll is one the test
        // asks for.
        DesktopNotifier notifier(1h);
        notifier.remember(seen.toMSecsSinceEpoch());
        await(notifier.poll());
        // The order is oldest first, whatever the order in the reply: 1 ms, 10 s and 30 s after
        // the last-seen time. The entry at exactly that time, the older one and the undated one
        // make no banner. An empty title becomes the program's name, and the newest entry is shown
        // although it is marked read.
        QCOMPARE(_platform.notifications->banners,
                 (QStringList{"First: Body first", "Talvix: Body untitled", "Newest: Body newest"}));
        // Moves to the newest entry shown, 30 s on, not to the first one in banner order.
        QCOMPARE(notifier.lastSeen(), seen.addSecs(30).toMSecsSinceEpoch());
        QCOMPARE(_platform.preferences->getInt(kLastSeen).value_or(-1), notifier.lastSeen());
    }

    // A banner that cannot be shown leaves the last-seen time, so the next poll shows them again.
    void failureKeepsTheLastSeenTime()
    {
        const QDateTime seen = QDateTime::currentDateTimeUtc().addSecs(-600);
        _service.override("GET", kFeed,
                          Reply::json(QJsonObject{{"data", QJsonArray{entry("a", seen.addSecs(60))}}}));
        DesktopNotifier notifier(1h);
        notifier.remember(seen.toMSecsSinceEpoch());
        _platform.notifications->fails = true;
        await(notifier.poll());
        // Had it moved to the entry's time, 60 s on, the retry at the end would treat that entry
        // as seen and never show it.
        QCOMPARE(notifier.lastSeen(), seen.toMSecsSinceEpoch());

        _service.override("GET", kFeed, Reply::message(500, QStringLiteral("down")));
        // Banners work again from here, so the empty list below is owed to the refused feed alone.
        _platform.notifications->fails = false;
        await(notifier.poll());
        QVERIFY(_platform.notifications->banners.isEmpty());

        _service.clearOverrides();
        _service.override("GET", kFeed,
                          Reply::json(QJsonObject{{"data", QJsonArray{entry("a", seen.addSecs(60))}}}));
        // The entry is still 60 s past the remembered time, so this poll shows it and moves last
        // seen on by those 60 s.
        await(notifier.poll());
        QCOMPARE(_platform.notifications->banners, QStringList{"T: Body a"});
        QCOMPARE(notifier.lastSeen(), seen.addSecs(60).toMSecsSinceEpoch());
    }

    // Banners live outside the window: a poll whose call meets a refused renewal of the session leaves the
    // session to the calls the user makes.
    void pollNeverEndsTheSession_data()
    {
        QTest::addColumn<QString>("refused");
        // One row for each of the two calls a poll leads to; either may be the one that meets the
        // 401.
        QTest::newRow("the feed") << kFeed;
        QTest::newRow("the unread count") << QStringLiteral("/api/3003/notifications/unread-count");
    }

    void pollNeverEndsTheSession()
    {
        QFETCH(QString, refused);
        const QString refreshPath = QStringLiteral("/api/3001/auth/refresh");
        const QDateTime seen = QDateTime::currentDateTimeUtc().addSecs(-600);
        _service.override("GET", kFeed,
                          Reply::json(QJsonObject{{"data", QJsonArray{entry("a", seen.addSecs(60))}}}));
        // In the feed row this names the same route as the override above, so it must come second
        // to take over from the good reply.
        _service.override("GET", refused, Reply::message(401, QStringLiteral("Unauthorized")));
        _service.override("POST", refreshPath, Reply::message(401, QStringLiteral("Invalid refresh token")));
        int expired = 0;
        // Serves as the connection's context and is declared after the counter, so it is destroyed
        // first and the lambda cannot write to a counter that is gone.
        QObject watcher;
        connect(&Session::instance(), &Session::expired, &watcher, [&expired] { ++expired; });
        DesktopNotifier notifier(1h);
        notifier.remember(seen.toMSecsSinceEpoch());

        await(notifier.poll());
        // Retried because the call may still be on its way when poll returns. The count of one
        // also means the call is not sent again after the refused renewal.
        QTRY_COMPARE(_service.requestsTo(refused).size(), 1);
        QTRY_COMPARE(_service.requestsTo(refreshPath).size(), 1);
        // Joins the renewal under way, so it ends first.
        QVERIFY(!await(AuthService::getValidToken(false)));

        QVERIFY(Session::instance().isSignedIn());
        // Counted as well as the signed-in state, since a signal alone would already tell its
        // listeners that the session is over.
        QCOMPARE(expired, 0);
    }

    void signedOutSendsNothing()
    {
        QVERIFY(signOut());
        // Drops what signing out sent, so anything recorded from here on comes from the poll.
        _service.clearRequests();
        DesktopNotifier notifier(1h);
        // With last seen at the epoch every dated entry would be new, so the absence of banners
        // comes from being signed out.
        notifier.remember(0);
        await(notifier.poll());
        QVERIFY(_service.requests().isEmpty());
        QVERIFY(_platform.notifications->banners.isEmpty());
    }
};

} // namespace talvix

TALVIX_TEST(talvix::DesktopNotifierTest);

#include "desktop-notifier-service-test.moc"
