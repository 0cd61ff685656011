#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>

#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "tray-menu-bar-item.h"

namespace {
const QString kTrayService = QStringLiteral("org.kde.StatusNotifierWatcher");

bool trayIsThere()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kTrayService);
}

// The icons the tray running now holds, as it tells any program that asks.
QStringList iconsHeld()
{
    QDBusMessage get = QDBusMessage::createMethodCall(kTrayService, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kTrayService << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    return reply.arguments().value(0).value<QDBusVariant>().variant().toStringList();
}
} // namespace

// A desktop whose tray comes and goes while the program runs: the item follows it, the tray that comes back
// holds the icon again, also when it refuses it at first, and the item says it is shown only while a tray
// holds it, so that the App offers its way out elsewhere meanwhile. Qt looks for a tray once per process, so
// this runs in a process whose desktop has one from the start.
class TrayTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QProcess> _tray;
    QByteArray _said;

    bool startTray(bool refusesAtFirst)
    {
        stopTray();
        _tray = std::make_unique<QProcess>();
        _said.clear();
        _tray->start(QStringLiteral(TALVIX_TEST_TRAY),
                     refusesAtFirst ? QStringList{QStringLiteral("--refuse-until-ready")} : QStringList{});
        return _tray->waitForStarted() && talvix::testing::waitFor(trayIsThere);
    }

    bool stopTray()
    {
        if (!_tray)
            return true;
        _tray->kill();
        const bool stopped = _tray->waitForFinished();
        _tray.reset();
        return stopped && talvix::testing::waitFor([] { return !trayIsThere(); });
    }

    // Whether the running tray has written `line` since it started.
    bool trayHasSaid(const QByteArray &line)
    {
        _said += _tray->readAllStandardOutput();
        return _said.contains(line);
    }

    // A tray that refuses icons at first has refused the item's, and then the item says it is not shown; once
    // ready, the tray is to hold it again.
    void expectRefusedThenHeld(const talvix::TrayMenuBarItem &item)
    {
        QTRY_VERIFY(trayHasSaid("refused "));
        QVERIFY(iconsHeld().isEmpty());
        QVERIFY(!item.isAvailable());
        _tray->write("ready\n");
    }

private slots:
    void initTestCase() { QVERIFY(startTray(false)); }

    void cleanupTestCase()
    {
        talvix::testing::keepLoadedLibraries();
        QVERIFY(stopTray());
    }

    void itemFollowsTheTray_data()
    {
        QTest::addColumn<bool>("refusedAtStart");
        QTest::addColumn<bool>("refusedAfterRestart");
        QTest::newRow("taken at once") << false << false;
        QTest::newRow("refused after the tray's restart") << false << true;
        QTest::newRow("refused as the program starts") << true << false;
    }

    void itemFollowsTheTray()
    {
        QFETCH(bool, refusedAtStart);
        QFETCH(bool, refusedAfterRestart);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("systemTrayWindowChanged")));
        QVERIFY(startTray(refusedAtStart));
        talvix::TrayMenuBarItem tray;
        QList<bool> told; // what the item says at each change it tells of
        connect(&tray, &talvix::MenuBarItem::availabilityChanged, this,
                [&told, &tray] { told << tray.isAvailable(); });
        tray.setIcon(QImage(18, 18, QImage::Format_ARGB32));
        if (refusedAtStart)
            expectRefusedThenHeld(tray);
        QTRY_COMPARE(iconsHeld().size(), 1);
        QTRY_VERIFY(tray.isAvailable());
        told.clear();

        QVERIFY(stopTray());
        QTRY_COMPARE(told, QList<bool>{false});
        QVERIFY(!tray.isAvailable());

        QVERIFY(startTray(refusedAfterRestart));
        if (refusedAfterRestart)
            expectRefusedThenHeld(tray);
        QTRY_COMPARE(told, (QList<bool>{false, true}));
        QVERIFY(tray.isAvailable());
        QTRY_COMPARE(iconsHeld().size(), 1);
        QCOMPARE(told, (QList<bool>{false, true}));
    }
};

TALVIX_TEST(TrayTest);
#include "tray-test.moc"
