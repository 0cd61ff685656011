#include <QAbstractButton>
#include <QTest>

#include "widgets/fade-slide-in.h"

#include "fixtures/paint-counter.h"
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

    // The session ring moves every few seconds while the app rests: what is under it is drawn again, not
    // the rest of the dock with its shadow.
    void aRingStepRedrawsOnlyTheRing()
    {
        signIn();
        openWindow({1100, 800}, SnackBars::shown);
        auto *shell = new HomeShell(Tab::dashboard);
        QVERIFY(showPage(shell, {1100, 800}));
        QTRY_VERIFY(find<AppDock>(QStringLiteral("appDock"))->profile());
        auto *entrance = shell->findChild<FadeSlideIn *>(QString(), Qt::FindDirectChildrenOnly);
        QTRY_VERIFY(!entrance->graphicsEffect());
        auto *ring = find<QWidget>(QStringLiteral("sessionRing"));
        testing::PaintCounter ringPaints(ring);
        testing::PaintCounter tabPaints(find<QWidget>(QStringLiteral("dockTab1")));

        ring->update();

        QTRY_VERIFY(ringPaints.count > 0);
        QCOMPARE(tabPaints.count, 0);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::DockTest);
#include "dock-test.moc"
