#include <QTest>

#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/account/auth.service.h"
#include "state/biometric-lock.h"

namespace talvix {

namespace {
const QString kEnabledKey = QStringLiteral("biometric_lock_enabled");
} // namespace

// The app lock: whether it is on, turning it on and off, and whether the machine can check its owner.
class BiometricLockServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        renewPlatform();
        BiometricLock::setLocked(false);
        await(BiometricLock::init());
    }

    void cleanup()
    {
        BiometricLock::setLocked(false);
        QVERIFY(signOut());
    }

    void startsLockedOnlyWhenEnabled_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("true") << QVariant(true) << true;
    }

    // The lock belongs to a session: it comes on when the start's check finds one, and never while nobody
    // is signed in, whatever asks for it.
    void startsLockedOnlyWhenEnabled()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        if (stored.isValid())
            _platform.preferences->setValue(kEnabledKey, stored);
        await(BiometricLock::init());
        QCOMPARE(BiometricLock::enabled(), enabled);
        QVERIFY(!BiometricLock::locked()); // nobody is signed in yet
        BiometricLock::lockIfEnabled();
        QVERIFY(!BiometricLock::locked());

        // A session found at start.
        signIn();
        QVERIFY(!BiometricLock::locked());
        BiometricLock::startWith(true);
        QCOMPARE(BiometricLock::locked(), enabled);
        BiometricLock::setLocked(false);

        // None found: a session signed in later opens unlocked.
        QVERIFY(signOut());
        await(BiometricLock::init());
        BiometricLock::startWith(false);
        signIn();
        QVERIFY(!BiometricLock::locked());
        BiometricLock::lockIfEnabled();
        QCOMPARE(BiometricLock::locked(), enabled);
    }

    // Turning the lock on asks the owner and keeps the session; a refusal changes nothing.
    void enablingAsksTheOwnerFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void enablingAsksTheOwnerFirst()
    {
        QFETCH(bool, confirm);
        await(AuthService::storeSession(QStringLiteral("a.b.c"), QStringLiteral("refresh"), false));
        _platform.secureStore->items.clear();
        _platform.authenticator->confirm = confirm;

        QCOMPARE(await(BiometricLock::setEnabled(true)), confirm);
        QCOMPARE(_platform.authenticator->reasons,
                 QStringList{QStringLiteral("Confirm to enable Touch ID unlock")});
        QCOMPARE(_platform.preferences->getBool(kEnabledKey), confirm ? std::optional(true) : std::nullopt);
        QCOMPARE(_platform.secureStore->items.contains(AuthService::kRefreshTokenItem), confirm);
        QVERIFY(!BiometricLock::locked()); // turning it on does not lock the window

        QVERIFY(!await(BiometricLock::setEnabled(false)));
        QCOMPARE(_platform.authenticator->reasons.size(), 1); // turning it off asks nothing
        QCOMPARE(_platform.preferences->getBool(kEnabledKey), std::optional(false));
    }

    void availability_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("available");
        QTest::newRow("set up") << true << QStringList{QStringLiteral("password")} << true;
        QTest::newRow("nothing enrolled") << true << QStringList{} << false;
        QTest::newRow("unsupported") << false << QStringList{QStringLiteral("password")} << false;
    }

    void availability()
    {
        QFETCH(bool, supported);
        QFETCH(QStringList, kinds);
        QFETCH(bool, available);
        _platform.authenticator->supported = supported;
        _platform.authenticator->kinds = kinds;
        QCOMPARE(await(BiometricLock::isAvailable()), available);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::BiometricLockServiceTest);
#include "biometric-lock-service-test.moc"
