#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "tray-menu-bar-item.h"

// Without a tray (Wayland desktops mostly have none) the item says so, and its icon warns of nothing.
class NoTrayTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { talvix::testing::keepLoadedLibraries(); }

    void itemWithoutATray()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.kde.StatusNotifierWatcher")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("systemTrayWindowChanged")));
        talvix::TrayMenuBarItem tray;
        QVERIFY(!tray.isAvailable());
        tray.setIcon(QImage(18, 18, QImage::Format_ARGB32));
        QVERIFY(!tray.isAvailable());
    }
};

TALVIX_TEST(NoTrayTest);
#include "no-tray-test.moc"
