#include <QAbstractButton>
#include <QTest>

#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/account/profile-dialog.h"
#include "screens/shell/app-dock.h"
#include "screens/shell/home-shell.h"

namespace talvix {

namespace {
const QString kDemoId = QStringLiteral("u-1001");
} // namespace

// The dock of the home shell and the profile it opens.
class DockTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(tearDown()); }

    // The dock's avatar opens the profile; once it closes, the dock loads the profile again.
    void dockOpensTheProfileAndReloadsAfter()
    {
        signIn();
        openWindow({1100, 800}, SnackBars::shown);
        QVERIFY(showPage(new HomeShell(Tab::dashboard), {1100, 800}));
        auto *dock = find<AppDock>(QStringLiteral("appDock"));
        QTRY_VERIFY(dock->profile());

        QTest::mouseClick(find<QWidget>(QStringLiteral("dockProfile")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ProfileDialog *>(top()));
        QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("profileCloseButton"))->isVisible());
        _service.data().user.profiles[kDemoId].firstName = QStringLiteral("Neo");
        click(QStringLiteral("profileCloseButton"));

        QTRY_VERIFY(qobject_cast<HomeShell *>(top()));
        QTRY_COMPARE(dock->profile()->firstName, QStringLiteral("Neo"));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::DockTest);
#include "dock-test.moc"
