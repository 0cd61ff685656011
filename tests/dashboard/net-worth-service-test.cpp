#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "dashboard-tests.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/dashboard/net-worth.service.h"
#include "services/exchange/exchange.service.h"
#include "services/wallets/wallet.service.h"
#include "stand-in.h"

#include <cmath>

using namespace talvix;
using standin::Reply;

// The net worth: the wallets and every exchange account added up, and what is left out when a part fails.
class NetWorthServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row, not once for the whole table.
    void init() { signInAfresh(); }

    // Runs after a failed row too, and a false result from the teardown fails the row.
    void cleanup() { QVERIFY(tearDown()); }

    // The net worth adds the parts that answered and names those that did not: an account whose balances
    // were refused, got no reply or could not be read, the wallet summary, or the connections when they
    // could not be listed. Nothing answering says so: neither the summary nor any account's balances came.
    void netWorth_data()
    {
        // Keys that netWorth() looks for; a key it does not know breaks nothing, so the row would
        // run as if all were healthy.
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<bool>("walletsCount");
        QTest::addColumn<bool>("spotCounts");
        QTest::addColumn<bool>("futuresCounts");
        // Rows with this set end early in netWorth(), so their names, missing, note and counts
        // columns are not compared.
        QTest::addColumn<bool>("unanswered");
        QTest::addColumn<QString>("note"); // what the total's place says of the parts it lacks
        const QStringList both{"Main spot", "Futures desk"};
        const QStringList futures{"Futures desk"};
        const QString spotUnreadable = QStringLiteral("Incomplete: Main spot: unexpected response.");
        QTest::newRow("all answer") << QStringList{} << both << QStringList{} << true << true << true << false
                                    << QString();
        QTest::newRow("one refused") << QStringList{"spot"} << futures << QStringList{"Main spot"} << true
                                     << false << true << false << "Incomplete: Main spot did not load.";
        QTest::newRow("one unreadable") << QStringList{"unreadable"} << futures << QStringList{"Main spot"}
                                        << true << false << true << false << spotUnreadable;
        QTest::newRow("one without its total")
            << QStringList{"no total"} << futures << QStringList{"Main spot"} << true << false << true
            << false << spotUnreadable;
        QTest::newRow("one not an object")
            << QStringList{"not an object"} << futures << QStringList{"Main spot"} << true << false << true
            << false << spotUnreadable;
        QTest::newRow("both accounts refused")
            << QStringList{"spot", "futures"} << QStringList{} << QStringList{"Main spot", "Futures desk"}
            << true << false << false << false << "Incomplete: Main spot, Futures desk did not load.";
        // With no list of connections there are no account names to give, so one entry, Exchanges,
        // stands for them all.
        QTest::newRow("connections refused")
            << QStringList{"connections"} << QStringList{} << QStringList{"Exchanges"} << true << false
            << false << false << "Incomplete: Exchanges did not load.";
        QTest::newRow("only one account answers")
            << QStringList{"summary", "spot"} << futures << QStringList{"Wallets", "Main spot"} << false
            << false << true << false << "Incomplete: Wallets, Main spot did not load.";
        // The note groups the parts by kind of failure, refusals first, so Main spot comes before
        // Wallets here although the missing list has Wallets first.
        QTest::newRow("summary unreadable, an account refused")
            << QStringList{"unreadable summary", "spot"} << futures << QStringList{"Wallets", "Main spot"}
            << false << false << true << false
            << "Incomplete: Main spot did not load; Wallets: unexpected response.";
        QTest::newRow("nothing answers") << QStringList{"summary", "connections"} << QStringList{}
                                         << QStringList{} << false << false << false << true << QString();
        QTest::newRow("summary and balances refused")
            << QStringList{"summary", "spot", "futures"} << QStringList{} << QStringList{} << false << false
            << false << true << QString();
        // The empty list of connections is itself a reply, but it brings no balances, so with the
        // summary refused there is still nothing to add up.
        QTest::newRow("summary refused, no accounts")
            << QStringList{"summary", "no connections"} << QStringList{} << QStringList{} << false << false
            << false << true << QString();
    }

    void netWorth()
    {
        // These reads must come before the overrides below, which would break the very figures
        // they fetch.
        const double wallets = await(WalletService().summary())->totalUsd;
        const double spot = await(ExchangeService().balances(kSpot))->totalValueUsd;
        const double futures = await(ExchangeService().balances(kFutures))->totalValueUsd;
        // A part worth zero would give the same total whether counted or left out, so the row
        // would prove nothing.
        QVERIFY(wallets > 0 && spot > 0 && futures > 0);
        QFETCH(QStringList, failures);
        // The checks are independent so that a row can combine failures. The list is matched by
        // whole entries: "unreadable summary" does not also set off "unreadable", nor "no
        // connections" the "connections" branch.
        if (failures.contains("summary"))
            _service.override("GET", kSummary, Reply::message(500, "down"));
        if (failures.contains("unreadable summary"))
            _service.override("GET", kSummary, Reply::json(QJsonArray{}));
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
        // Valid JSON without the total: the account has to be named as missing, not counted as
        // zero.
        if (failures.contains("no total"))
            _service.override("GET", balancesOf(kSpot), Reply::json(QJsonObject{}));
        if (failures.contains("not an object"))
            _service.override("GET", balancesOf(kSpot), Reply{.body = "{\"data\":\"oops\"}"});
        const ApiResult<NetWorth> result = await(NetWorthService().load());
        QFETCH(bool, unanswered);
        if (unanswered) {
            // Figures that no part answered stand for nothing: the wallet summary's refusal is the answer.
            QVERIFY(result.failedWith(ApiFailureKind::refused));
            // When only the balances fail beside the summary, their text is "Exchange
            // unreachable", so "down" shows that the summary's failure was the one passed on.
            QCOMPARE(result.failure().text, QStringLiteral("down"));
            return;
        }
        QVERIFY(result.ok());
        const NetWorth &worth = *result;
        QStringList names;
        for (const NetWorthEntry &entry : worth.exchanges)
            names << entry.name;
        // The order counts as well as the content, since whole lists are compared.
        QTEST(names, "names");
        QTEST(worth.total.missing(), "missing");
        QTEST(worth.total.note(), "note");
        QFETCH(bool, walletsCount);
        QFETCH(bool, spotCounts);
        QFETCH(bool, futuresCounts);
        // An absent wallet figure must be empty, not zero, so that it can be told from wallets
        // that hold nothing.
        QCOMPARE(worth.walletsUsd, walletsCount ? std::optional(wallets) : std::nullopt);
        QVERIFY(worth.total.value());
        // Sums of doubles may differ in their last digits, so half a cent is allowed. With the
        // summary and spot refused, the expected total is 0 + 0 + futures.
        QVERIFY(std::abs(*worth.total.value() - ((walletsCount ? wallets : 0) + (spotCounts ? spot : 0) +
                                                 (futuresCounts ? futures : 0))) < 0.005);
        QCOMPARE(worth.total.isWhole(), worth.total.missing().isEmpty());
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file, and it
// has to follow the class.
TALVIX_TEST(NetWorthServiceTest);
#include "net-worth-service-test.moc"
