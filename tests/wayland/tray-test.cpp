#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "fixtures/test-run.h"
#include "tray-menu-bar-item.h"

namespace {
bool trayIsThere()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.kde.StatusNotifierWatcher"));
}
} // namespace

// A desktop whose tray comes and goes while the program runs: the item follows it, and the tray that comes
// back holds the icon again. Qt looks for a tray once per process, so this runs in a process whose desktop
// has one from the start.
class TrayTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QProcess> _tray;

    bool startTray()
    {
        _tray = std::make_unique<QProcess>();
        _tray->start(QStringLiteral(TALVIX_TEST_TRAY), {});
        return _tray->waitForStarted() && talvix::testing::waitFor(trayIsThere);
    }

    // The icons registered with the tray now running.
    int iconsHeld() const { return int(_tray->readAllStandardOutput().count("registered ")); }

private slots:
    void initTestCase() { QVERIFY(startTray()); }

    void cleanupTestCase()
    {
        _tray->kill();
        _tray->waitForFinished();
    }

    void itemFollowsTheTray()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("systemTrayWindowChanged")));
        talvix::TrayMenuBarItem tray;
        QSignalSpy changes(&tray, &talvix::MenuBarItem::availabilityChanged);
        QVERIFY(tray.isAvailable());
        tray.setIcon(QImage(18, 18, QImage::Format_ARGB32));
        QTRY_VERIFY(_tray->canReadLine());
        QCOMPARE(iconsHeld(), 1);

        _tray->kill();
        QVERIFY(_tray->waitForFinished());
        QTRY_COMPARE(changes.size(), 1);
        QVERIFY(!tray.isAvailable());

        QVERIFY(startTray());
        QTRY_COMPARE(changes.size(), 2);
        QVERIFY(tray.isAvailable());
        QTRY_VERIFY(_tray->canReadLine());
        QCOMPARE(iconsHeld(), 1);
    }
};

TALVIX_TEST(TrayTest);
#include "tray-test.moc"
