#include <QJsonArray>
#include <QTest>

#include "dashboard-tests.h"
#include "services/dashboard/net-worth.service.h"
#include "services/exchange/exchange.service.h"
#include "services/wallets/wallet.service.h"
#include "stand-in.h"
#include "support/await.h"
#include "support/service-fixture.h"
#include "support/test-run.h"

#include <cmath>

using namespace talvix;
using standin::Reply;

// The net worth: the wallets and every exchange account added up, and what is left out when a part fails.
class NetWorthServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void init() { signInAfresh(); }

    void cleanup() { QVERIFY(tearDown()); }

    // The net worth adds the wallets and every exchange account; an account that reports an error counts 0,
    // one whose reply cannot be read drops every exchange, and nothing answering says so: neither the
    // wallet summary nor any account's balances came back.
    void netWorth_data()
    {
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("walletsCount");
        QTest::addColumn<bool>("spotCounts");
        QTest::addColumn<bool>("futuresCounts");
        QTest::addColumn<bool>("unanswered");
        const QStringList both{"Main spot", "Futures desk"};
        QTest::newRow("all answer") << QStringList{} << both << true << true << true << false;
        QTest::newRow("one refused") << QStringList{"spot"} << both << true << false << true << false;
        QTest::newRow("one unreadable")
            << QStringList{"unreadable"} << QStringList{} << true << false << false << false;
        QTest::newRow("only one account answers")
            << QStringList{"summary", "spot"} << both << false << false << true << false;
        QTest::newRow("nothing answers")
            << QStringList{"summary", "connections"} << QStringList{} << false << false << false << true;
        QTest::newRow("summary and balances refused")
            << QStringList{"summary", "spot", "futures"} << both << false << false << false << true;
        QTest::newRow("summary refused, no accounts")
            << QStringList{"summary", "no connections"} << QStringList{} << false << false << false << true;
    }

    void netWorth()
    {
        const double wallets = await(WalletService().summary())->totalUsd;
        const double spot = await(ExchangeService().balances(kSpot))->totalValueUsd;
        const double futures = await(ExchangeService().balances(kFutures))->totalValueUsd;
        QVERIFY(wallets > 0 && spot > 0 && futures > 0);
        QFETCH(QStringList, failures);
        if (failures.contains("summary"))
            _service.override("GET", kSummary, Reply::message(500, "down"));
        if (failures.contains("connections"))
            _service.override("GET", kConnections, Reply::message(500, "down"));
        if (failures.contains("no connections"))
            _service.override("GET", kConnections, Reply::json(QJsonArray{}));
        if (failures.contains("spot"))
            _service.override("GET", balancesOf(kSpot), Reply::message(502, "Exchange unreachable"));
        if (failures.contains("futures"))
            _service.override("GET", balancesOf(kFutures), Reply::message(502, "Exchange unreachable"));
        if (failures.contains("unreadable"))
            _service.override("GET", balancesOf(kSpot), Reply{.body = "<html>"});
        const ApiResult<NetWorth> result = await(NetWorthService().load());
        QFETCH(bool, unanswered);
        if (unanswered) {
            // Figures that no part answered stand for nothing: the wallet summary's refusal is the answer.
            QVERIFY(result.failedWith(ApiFailureKind::refused));
            QCOMPARE(result.failure().text, QStringLiteral("down"));
            return;
        }
        QVERIFY(result.ok());
        const NetWorth &worth = *result;
        QStringList names;
        for (const NetWorthEntry &entry : worth.exchanges)
            names << entry.name;
        QTEST(names, "names");
        QFETCH(bool, walletsCount);
        QFETCH(bool, spotCounts);
        QFETCH(bool, futuresCounts);
        const double walletPart = walletsCount ? wallets : 0;
        QCOMPARE(worth.walletsUsd, walletPart);
        QVERIFY(std::abs(worth.totalUsd -
                         (walletPart + (spotCounts ? spot : 0) + (futuresCounts ? futures : 0))) < 0.005);
    }
};

TALVIX_TEST(NetWorthServiceTest);
#include "net-worth-service-test.moc"
