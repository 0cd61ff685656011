#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "core/method-channel.h"
#include "notifications-tests.h"
#include "platform/dbus-desktop-notifications.h"
#include "platform/platform.h"
#include "services/notifications/desktop-notifier.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "state/biometric-lock.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/service.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// The preferences key the tests read the last-seen time back from, in milliseconds since the
// epoch.
const QString kLastSeen = QStringLiteral("desktop_notif_last_seen");
// Names the server's own bus connection. `cleanupTestCase` has to close it under the same name.
const QString kServerConnection = QStringLiteral("test-notification-server");
} // namespace

// A notification server of its own on the test's session bus, on a connection of its own: it keeps the
// banners it is asked to show and clicks them on request.
class NotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // `Notify` fills this by position, and four of the five fields are text or lists of it, so a
    // change of order here must be made there too.
    struct Banner
    {
        uint id;
        QString appName;
        QString title;
        QString body;
        QStringList actions;
    };

    QList<Banner> banners;
    // The capability that matters to the sender is "body-markup": with it the body arrives
    // escaped, without it as it was written.
    QStringList capabilities{"body", "actions", "body-markup"};
    bool refuses = false;

    QStringList titles() const
    {
        QStringList shown;
        for (const Banner &banner : banners)
            shown << banner.title;
        return shown;
    }
    // Emits without looking the id up in `banners`, so a test can also click a banner that was
    // never shown here. The signal goes out on the bus because the object is registered with its
    // signals exported.
    void click(uint id, const QString &action = QStringLiteral("default")) { emit ActionInvoked(id, action); }

public slots:
    QStringList GetCapabilities() { return capabilities; }

    // The D-Bus signature comes from these parameter types, so unused ones stay in place without a
    // name. The first unnamed one is the id of a banner to replace; it is ignored, so a call that
    // is not refused always adds a banner.
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        // An explicit error reply takes the place of the normal one, so the 0 returned here is not
        // sent to the caller.
        if (refuses) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("too many banners"));
            return 0;
        }
        // Ids follow the number of banners kept: 100 for the first, 101 for the second, and 100
        // again after `init` clears the list. They are never 0, which the notification
        // specification does not allow.
        const uint id = uint(banners.size()) + 100;
        banners.append({id, appName, summary, body, actions});
        return id;
    }

    void CloseNotification(uint) {}

signals:
    void ActionInvoked(uint id, const QString &action);
    void NotificationClosed(uint id, uint reason);
};

class DesktopNotifierTest : public QObject
{
    Q_OBJECT

private:
    testing::FakePlatform _platform;
    standin::StandIn _service;
    NotificationServer _server;
    QStringList _appCalls;

    standin::NotificationData &feed() { return _service.data().notifications; }

    // Banners through the desktop's notification server, as the program has them.
    void useDesktopServer()
    {
        // Takes the place of the fake that `init` registered, so it must run before the notifier
        // under test shows anything.
        Platform::registerDesktopNotifications(std::make_shared<DBusDesktopNotifications>());
    }

    // Without a time the "createdAt" key is left out altogether, not sent as null. Milliseconds
    // are kept in the text because `choosesAndOrders` tells two entries apart by a single one.
    QJsonObject entry(const QString &id, std::optional<QDateTime> created, const QString &title = "T",
                      bool isRead = false)
    {
        QJsonObject item{{"_id", id}, {"title", title}, {"body", "Body " + id}, {"isRead", isRead}};
        if (created)
            item.insert("createdAt", created->toUTC().toString(Qt::ISODateWithMs));
        return item;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_service.listen());
        ApiConfig::setOrigin(_service.origin());
        feed().arrivalInterval = 0s;
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kServerConnection);
        QVERIFY2(bus.isConnected(), "no session bus: run the tests through scripts/test");
        // The object is registered before the name is claimed, so whoever finds the name on the
        // bus also finds the object behind it.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &_server,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY2(bus.registerService(QStringLiteral("org.freedesktop.Notifications")),
                 "another notification server owns the name: run the tests through scripts/test");
        // Records the names of the calls made to the app channel, which is how a test sees the
        // window being asked for. The handler captures `this`, so `cleanupTestCase` replaces it
        // with an empty one.
        MethodChannel(QString::fromLatin1(MethodChannel::kApp))
            .setMethodCallHandler([this](const QString &method, const QVariant &) {
                _appCalls << method;
                return QVariant();
            });
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(kServerConnection);
        MethodChannel(QString::fromLatin1(MethodChannel::kApp)).setMethodCallHandler({});
    }

    void init()
    {
        _service.clearOverrides();
        _server.banners.clear();
        _server.refuses = false;
        _platform.preferences->values.clear();
        _platform.notifications->banners.clear();
        _platform.notifications->fails = false;
        _appCalls.clear();
        Platform::registerDesktopNotifications(_platform.notifications);
        // Signing in comes before the requests are cleared, so that a test counts only its own.
        testing::signIn(_service);
        _service.clearRequests();
    }

    void cleanup()
    {
        QVERIFY(testing::signOut(_service));
        // `bannersForNewNotifications` turns the lock on and leaves the app locked; both are
        // undone here so the next test starts unlocked.
        await(BiometricLock::setEnabled(false));
        BiometricLock::setLocked(false);
    }

    // From a first start on: what the feed held before is no news; a new notification is, once; a click on
    // its banner brings the window back, through the lock when it is on.
    void bannersForNewNotifications()
    {
        useDesktopServer();
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        DesktopNotifier notifier(50ms);
        await(notifier.start());
        QVERIFY(notifier.lastSeen() >= before);
        QCOMPARE(_platform.preferences->getInt(kLastSeen).value_or(-1), notifier.lastSeen());
        QTRY_VERIFY(_service.requestsTo(kFeed).size() >= 2); // polled, and again
        QVERIFY(_server.banners.isEmpty());

        // One second ahead, so the entry is later than the last-seen time of the start even when
        // both fall in the same millisecond.
        const QDateTime created = QDateTime::currentDateTimeUtc().addSecs(1);
        feed()
            .add(kDemo, QStringLiteral("Price alert: BTC"),
                 QStringLiteral("BTC <b>crossed</b> $70,000 & more"))
            .createdAt = created;
        QTRY_COMPARE(_server.banners.size(), 1);
        const NotificationServer::Banner shown = _server.banners.first();
        QCOMPARE(shown.appName, QString("Talvix"));
        QCOMPARE(shown.title, QString("Price alert: BTC"));
        QCOMPARE(shown.body, QString("BTC &lt;b&gt;crossed&lt;/b&gt; $70,000 &amp; more")); // plain text
        QVERIFY(shown.actions.contains("default"));
        // The server has the banner before the notifier has its answer, so the new time may come a
        // little later and is waited for.
        QTRY_COMPARE(notifier.lastSeen(), created.toMSecsSinceEpoch());
        QCOMPARE(_platform.preferences->getInt(kLastSeen).value_or(-1), notifier.lastSeen());
        // Waits for two more requests because one is recorded when it arrives, before the notifier
        // has acted on the reply.
        const qsizetype polls = _service.requestsTo(kFeed).size();
        QTRY_VERIFY(_service.requestsTo(kFeed).size() >= polls + 2);
        QCOMPARE(_server.banners.size(), 1); // seen: not shown again

        // Only the third click has both the banner's id and the "default" action. Signals from one
        // connection arrive in order, so the two before it have been delivered by the time it
        // takes effect.
        _server.click(shown.id + 1); // another app's banner
        _server.click(shown.id, QStringLiteral("snooze"));
        _server.click(shown.id);
        QTRY_COMPARE(_appCalls, QStringList{"show"});
        QVERIFY(!BiometricLock::locked());

        _platform.authenticator->confirm = true;
        QVERIFY(await(BiometricLock::setEnabled(true)));
        _server.click(shown.id);
        QTRY_COMPARE(_appCalls.size(), 2);
        QVERIFY(BiometricLock::locked()); // the window comes back behind the lock
    }

    // Which notifications of a page make banners, and in which order.
    void choosesAndOrders()
    {
        // With the last-seen time at S, the entries at S+1 ms, S+10 s and S+30 s make banners,
        // oldest first though the page lists them otherwise. Those at S and S-60 s and the one
        // without a time do not. Being read does not keep "newest" out, and an empty title becomes
        // "Talvix". The last-seen time ends at S+30 s.
        const QDateTime seen = QDateTime::currentDateTimeUtc().addDays(-1);
        _service.override(
            "GET", kFeed,
            Reply::json(QJsonObject{{"data", QJsonArray{entry("newest", seen.addSecs(30), "Newest", true),
                                                        entry("first", seen.addMSecs(1), "First"),
                                                        entry("same", seen, "At the last seen time"),
                                                        entry("undated", std::nullopt, "Undated"),
                                                        entry("untitled", seen.addSecs(10), ""),
                                                        entry("older", seen.addSecs(-60), "Older")}}}));
        // The notifier is not started and its interval is an hour, so the one poll is the one the
        // test calls.
        DesktopNotifier notifier(1h);
        notifier._remember(seen.toMSecsSinceEpoch());
        await(notifier._poll());
        QCOMPARE(_platform.notifications->banners,
                 (QStringList{"First: Body first", "Talvix: Body untitled", "Newest: Body newest"}));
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
        notifier._remember(seen.toMSecsSinceEpoch());
        _platform.notifications->fails = true;
        await(notifier._poll());
        QCOMPARE(notifier.lastSeen(), seen.toMSecsSinceEpoch());

        // The second poll fails the other way round: banners work but the feed answers 500. It
        // must leave the time alone as well, or the third poll would not show the entry.
        _service.override("GET", kFeed, Reply::message(500, QStringLiteral("down")));
        _platform.notifications->fails = false;
        await(notifier._poll());
        QVERIFY(_platform.notifications->banners.isEmpty());

        _service.clearOverrides();
        _service.override("GET", kFeed,
                          Reply::json(QJsonObject{{"data", QJsonArray{entry("a", seen.addSecs(60))}}}));
        await(notifier._poll());
        QCOMPARE(_platform.notifications->banners, QStringList{"T: Body a"});
        QCOMPARE(notifier.lastSeen(), seen.addSecs(60).toMSecsSinceEpoch());
    }

    void signedOutSendsNothing()
    {
        QVERIFY(testing::signOut(_service));
        _service.clearRequests();
        DesktopNotifier notifier(1h);
        // A last-seen time of 0 makes any entry dated after 1970 count as new, so it cannot be the
        // reason that no banner appears.
        notifier._remember(0);
        await(notifier._poll());
        QVERIFY(_service.requests().isEmpty());
        QVERIFY(_platform.notifications->banners.isEmpty());
    }

    // Markup reaches a server that reads it only as the text it is.
    void bodyStaysPlainText_data()
    {
        // Both rows send the same body; only the server's capabilities differ. Escaping for a
        // plain server would put "&lt;" on the screen, and not escaping for a markup server would
        // turn "<i>" into italics.
        QTest::addColumn<bool>("readsMarkup");
        QTest::addColumn<QString>("body");
        QTest::newRow("markup server") << true << "1 &lt; 2 &amp; &lt;i&gt;so&lt;/i&gt;";
        QTest::newRow("plain server") << false << "1 < 2 & <i>so</i>";
    }

    void bodyStaysPlainText()
    {
        QFETCH(bool, readsMarkup);
        // Set before the sender is made and set up, so it finds this list whenever it asks.
        _server.capabilities = readsMarkup ? QStringList{"body", "body-markup"} : QStringList{"body"};
        DBusDesktopNotifications banners;
        await(banners.setup(QStringLiteral("Talvix")));
        await(banners.show(QStringLiteral("<b>Title</b>"), QStringLiteral("1 < 2 & <i>so</i>")));
        QCOMPARE(_server.banners.size(), 1);
        // The title goes through unchanged in both rows; only the body depends on the server.
        QCOMPARE(_server.banners.first().title, QString("<b>Title</b>"));
        QTEST(_server.banners.first().body, "body");
    }

    void refusedBannerThrows()
    {
        // Refusal affects `Notify` alone, so `setup` still succeeds and the exception has to come
        // from `show`, carrying the bus error to the caller.
        _server.refuses = true;
        DBusDesktopNotifications banners;
        await(banners.setup(QStringLiteral("Talvix")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 await(banners.show(QStringLiteral("t"), QStringLiteral("b"))));
    }
};

} // namespace talvix

int runDesktopNotifierTest(int argc, char **argv)
{
    // The result is 0 when everything passed, so a caller can add it up with those of other test
    // classes. The arguments are passed on, which lets single tests be picked by name.
    talvix::DesktopNotifierTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "notifier-test.moc"
