/*
 * Starts one notification server fixture for the whole run and points the real D-Bus banner code
 * at it. Each test sets how the server should behave, runs setup and then show, and reads what
 * arrived from the fixture's list of banners. Since the tests share that server, its list and its
 * refusal are put back before each of them.
 */
#include <QTest>

#include "fixtures/await.h"
#include "fixtures/notification-server.h"
#include "fixtures/test-run.h"
#include "platform/dbus-desktop-notifications.h"

#include <stdexcept>

namespace talvix {

// Desktop banners through the notification server on the session bus.
class DesktopNotificationsTest : public QObject
{
    Q_OBJECT

private:
    testing::NotificationServer _server;

private slots:
    void initTestCase()
    {
        // A failure here stops the whole class, since Qt Test runs no test function once
        // initTestCase has failed.
        const QString problem = _server.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void init()
    {
        // Qt Test calls this before each data row too, so the second row again finds exactly one
        // banner.
        _server.banners.clear();
        _server.refuses = false;
    }

    // Markup reaches a server that reads it only as the text it is.
    void bodyStaysPlainText_data()
    {
        QTest::addColumn<bool>("readsMarkup");
        QTest::addColumn<QString>("body");
        QTest::newRow("markup server") << true << "1 &lt; 2 &amp; &lt;i&gt;so&lt;/i&gt;";
        QTest::newRow("plain server") << false << "1 < 2 & <i>so</i>";
    }

    void bodyStaysPlainText()
    {
        QFETCH(bool, readsMarkup);
        // Set before setup(), so the banner code meets the right server from its first call.
        // init() leaves this value alone.
        _server.capabilities = readsMarkup ? QStringList{"body", "body-markup"} : QStringList{"body"};
        DBusDesktopNotifications banners;
        await(banners.setup(QStringLiteral("Talvix")));
        await(banners.show(QStringLiteral("<b>Title</b>"), QStringLiteral("1 < 2 & <i>so</i>")));
        QCOMPARE(_server.banners.size(), 1);
        // The title is expected unescaped in both rows; only the body differs by server.
        QCOMPARE(_server.banners.first().title, QString("<b>Title</b>"));
        QTEST(_server.banners.first().body, "body");
    }

    void refusedBannerThrows()
    {
        _server.refuses = true;
        DBusDesktopNotifications banners;
        await(banners.setup(QStringLiteral("Talvix")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 await(banners.show(QStringLiteral("t"), QStringLiteral("b"))));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::DesktopNotificationsTest);
#include "desktop-notifications-test.moc"
