#include <QTest>

#include "fixtures/await.h"
#include "fixtures/test-run.h"
#include "platform/keychain-store.h"

using namespace talvix;

// Runs against the session's real Secret Service (scripts/test starts one with a throw-away keyring).
class KeychainTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session: run through scripts/test");
    }

    void roundTrip()
    {
        KeychainStore store;
        const QString key = QStringLiteral("keychain-test-item");
        QVERIFY(await(store.write(key, QStringLiteral("secret-value"))));
        QCOMPARE(await(store.read(key)), std::optional<QString>(QStringLiteral("secret-value")));
        QVERIFY(await(store.write(key, QStringLiteral("replaced"))));
        QCOMPARE(await(store.read(key)), std::optional<QString>(QStringLiteral("replaced")));
        QVERIFY(await(store.remove(key)));
        QCOMPARE(await(store.read(key)), std::nullopt);
        // Removing what is not there is not a failure.
        QVERIFY(await(store.remove(key)));
    }
};

TALVIX_TEST(KeychainTest);
#include "keychain-test.moc"
