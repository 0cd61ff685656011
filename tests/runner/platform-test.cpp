#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include "autostart-entry.h"
#include "core/method-channel.h"
#include "fixtures/await.h"
#include "fixtures/test-run.h"
#include "owner-password-check.h"
#include "services/shell/auto-launch.service.h"

#include <atomic>

namespace talvix {

// What the runner does for the app lock and launch at login: the owner's password through PAM, held in one
// copy and zeroed after, and the autostart entry behind the launch-at-login channel.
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

    // The prompt's password reaches the check as its one copy: the caller keeps nothing, and the worker
    // thread zeroes the very bytes it checked, which nothing else shares.
    void ownerPasswordIsMovedIntoTheCheckAndScrubbed()
    {
        QByteArray secret = QStringLiteral(" s3cret ").toUtf8();
        const char *const bytes = secret.constData();
        std::atomic<bool> alone = false;
        std::atomic<bool> sameBytes = false;
        const OwnerPasswordCheck::Checker checker = [&](const QByteArray &, const QByteArray &password) {
            alone = password.isDetached();
            sameBytes = password.constData() == bytes; // moved all the way, never copied
            return password == " s3cret ";
        };

        QCoro::Task<OwnerPasswordCheck::Outcome> checking =
            OwnerPasswordCheck::checkWith(QStringLiteral("owner"), std::move(secret), checker);
        QVERIFY(secret.isEmpty()); // NOLINT(bugprone-use-after-move): what the caller is left with
        const OwnerPasswordCheck::Outcome outcome = await(std::move(checking));

        QVERIFY(outcome.accepted);
        QVERIFY(alone);
        QVERIFY(sameBytes);
        QVERIFY(outcome.scrubbed);
    }

    // A copy kept beside the password (as the check was once handed one) keeps its bytes: the scrub says so.
    void scrubZeroesTheBytesWhereTheyLie()
    {
        QByteArray secret = QStringLiteral("hunter22").toUtf8();
        const char *const bytes = secret.constData();
        QVERIFY(OwnerPasswordCheck::scrub(secret));
        QCOMPARE(secret, QByteArray(8, '\0'));
        QCOMPARE(secret.constData(), bytes);

        QByteArray shared = QStringLiteral("hunter22").toUtf8();
        const QByteArray kept = shared;
        QVERIFY(!OwnerPasswordCheck::scrub(shared));
        QCOMPARE(kept, QByteArray("hunter22"));

        const OwnerPasswordCheck::Checker never = [](const QByteArray &, const QByteArray &) { return true; };
        QByteArray copied = QStringLiteral("hunter22").toUtf8();
        const QByteArray callersCopy = copied;
        const auto outcome = await(OwnerPasswordCheck::checkWith(QStringLiteral("owner"), copied, never));
        QVERIFY(outcome.accepted);
        QVERIFY(!outcome.scrubbed);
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
