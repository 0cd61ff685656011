#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include "autostart-entry.h"
#include "core/method-channel.h"
#include "owner-password-check.h"
#include "services/shell/auto-launch.service.h"
#include "support/await.h"
#include "support/test-run.h"

namespace talvix {

// What the runner does for the app lock and launch at login: the owner's password through PAM, and the
// autostart entry behind the launch-at-login channel.
class RunnerPlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        MethodChannel(QString::fromLatin1(MethodChannel::kLaunchAtLogin)).setMethodCallHandler(nullptr);
    }

    // The real PAM path, against a throw-away account the test script makes where it runs as root.
    void checksTheOwnerPasswordThroughPam()
    {
        const QByteArray user = qgetenv("TALVIX_PAM_TEST_USER");
        const QByteArray password = qgetenv("TALVIX_PAM_TEST_PASSWORD");
        if (user.isEmpty() || password.isEmpty())
            QSKIP("no throw-away account to check (the test script makes one when it runs as root)");
        QVERIFY(await(OwnerPasswordCheck::check(QString::fromLocal8Bit(user), password)));
        QVERIFY(!await(OwnerPasswordCheck::check(QString::fromLocal8Bit(user), password + "x")));
        QVERIFY(!await(OwnerPasswordCheck::check(QString::fromLocal8Bit(user), QByteArray())));
        QVERIFY(!await(OwnerPasswordCheck::check(QStringLiteral("no-such-user-here"), password)));
    }

    void launchAtLoginFollowsTheEntry()
    {
        MethodChannel(QString::fromLatin1(MethodChannel::kLaunchAtLogin))
            .setMethodCallHandler([](const QString &method, const QVariant &arguments) {
                return AutostartEntry::handle(method, arguments);
            });
        QFile::remove(AutostartEntry::path());
        QVERIFY(!await(AutoLaunchService::enabled()));
        QVERIFY(await(AutoLaunchService::setEnabled(true)));
        QFile entry(AutostartEntry::path());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains(QCoreApplication::applicationFilePath().toUtf8()));
        QVERIFY(await(AutoLaunchService::enabled()));
        QVERIFY(!await(AutoLaunchService::setEnabled(false)));
        QVERIFY(!QFile::exists(AutostartEntry::path()));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::RunnerPlatformTest);
#include "platform-test.moc"
