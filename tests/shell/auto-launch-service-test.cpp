#include <QTest>

#include "fixtures/await.h"
#include "fixtures/test-run.h"
#include "services/shell/auto-launch.service.h"

namespace talvix {

// Launch at login as the shell asks for it, with no runner to answer.
class AutoLaunchServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void launchAtLoginFailuresReadAsOff()
    {
        // Nobody answers the channel.
        QVERIFY(!await(AutoLaunchService::enabled()));
        QVERIFY(!await(AutoLaunchService::setEnabled(true)));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::AutoLaunchServiceTest);
#include "auto-launch-service-test.moc"
