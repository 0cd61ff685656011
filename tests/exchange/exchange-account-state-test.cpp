#include <QSignalSpy>
#include <QTest>

#include "core/detach.h"
#include "exchange-replies.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/exchange/exchange-account.h"
#include "stand-in.h"
#include "state/session.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {

ExchangeConnection spot()
{
    ExchangeConnection connection;
    connection.id = kSpot;
    connection.exchange = QStringLiteral("kestrel");
    connection.exchangeName = QStringLiteral("Kestrel");
    return connection;
}

} // namespace

// The account's records without any view: which of overlapping loads wins, and what a failed load leaves.
class ExchangeAccountTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void init() { signInAfresh(); }
    void cleanup() { QVERIFY(tearDown()); }

    // Of two loads in flight, the newer one's balances win however the replies cross; the older one's count
    // only while the newer one got none.
    void newerLoadWins_data()
    {
        QTest::addColumn<bool>("olderLast"); // the older load's balances come after the newer load's
        QTest::addColumn<bool>("newerRefused");
        QTest::addColumn<double>("total");
        QTest::newRow("in order") << false << false << 333.0;
        QTest::newRow("the older comes last") << true << false << 333.0;
        QTest::newRow("the newer is refused") << true << true << 111.0;
    }

    void newerLoadWins()
    {
        QFETCH(bool, olderLast);
        QFETCH(bool, newerRefused);
        int calls = 0;
        _service.override("GET", route(QStringLiteral("balances")), [&](const RecordedRequest &) {
            if (++calls == 1) {
                Reply reply = Reply::json(balancesJson(111));
                reply.delay = olderLast ? 400ms : 0ms;
                return reply;
            }
            return newerRefused ? Reply::message(500, QStringLiteral("down"))
                                : Reply::json(balancesJson(333));
        });
        ExchangeAccount account(spot());
        bool olderDone = false;
        detach([](ExchangeAccount *a, bool *done) -> QCoro::Task<> {
            co_await a->load();
            *done = true;
        }(&account, &olderDone));
        if (!olderLast)
            QTRY_VERIFY(olderDone);
        await(account.load());
        QTRY_VERIFY(olderDone);
        QVERIFY(account.balances().has_value());
        QTEST(account.balances()->totalValueUsd, "total");
        QVERIFY(!account.error());
        QVERIFY(!account.isLoading());
    }

    // Once records are held, a reload that is refused or gets no reply keeps every one of them, their time
    // included, and reports no error; views are still told that it ended.
    void failedReloadKeepsRecords_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("refused") << true;
        QTest::newRow("no reply") << false;
    }

    void failedReloadKeepsRecords()
    {
        QFETCH(bool, answered);
        ExchangeAccount account(spot());
        await(account.load());
        QVERIFY(account.balances() && account.positions() && account.orders() && account.transfers());
        const double total = account.balances()->totalValueUsd;
        const qsizetype orders = account.orders()->orders.size();
        const qsizetype positions = account.positions()->positions.size();
        const qsizetype transfers = account.transfers()->size();
        const QDateTime transfersTime = *account.transfersTime();

        if (answered) {
            for (const char *kind : {"balances", "positions", "orders", "transfers"})
                _service.override("GET", route(QLatin1String(kind)),
                                  Reply::message(500, QStringLiteral("down")));
        } else {
            reachNobody();
        }
        QSignalSpy changed(&account, &ExchangeAccount::changed);
        QTest::qWait(5); // a later reply would carry a later time
        await(account.load());
        QCOMPARE(changed.size(), 1);
        QVERIFY(account.balances() && account.positions() && account.orders() && account.transfers() &&
                account.transfersTime());
        QCOMPARE(account.balances()->totalValueUsd, total);
        QCOMPARE(account.orders()->orders.size(), orders);
        QCOMPARE(account.positions()->positions.size(), positions);
        QCOMPARE(account.transfers()->size(), transfers);
        QCOMPARE(*account.transfersTime(), transfersTime);
        QVERIFY(!account.error());
        QVERIFY(!account.isLoading());
    }

    // With nothing held, a failed load says why with the balances' text; a load with the spinner is loading,
    // without the error, from its start until its records are in.
    void nothingHeld()
    {
        _service.override("GET", route(QStringLiteral("balances")),
                          Reply::message(400, QStringLiteral("Invalid API key")));
        _service.override("GET", route(QStringLiteral("positions")),
                          Reply::message(400, QStringLiteral("x")));
        _service.override("GET", route(QStringLiteral("orders")), Reply::message(400, QStringLiteral("y")));
        ExchangeAccount account(spot());
        await(account.load());
        QCOMPARE(account.error().value_or(QString()), QStringLiteral("Invalid API key"));
        QVERIFY(!account.isLoading());
        QVERIFY(!account.balances() && !account.positions() && !account.orders());
        QVERIFY(account.holdings().isEmpty());

        _service.clearOverrides();
        QSignalSpy state(&account, &ExchangeAccount::stateChanged);
        bool done = false;
        detach([](ExchangeAccount *a, bool *finished) -> QCoro::Task<> {
            co_await a->load(true);
            *finished = true;
        }(&account, &done));
        QCOMPARE(state.size(), 1);
        QVERIFY(account.isLoading());
        QVERIFY(!account.error());
        QTRY_VERIFY(done);
        QCOMPARE(state.size(), 2);
        QVERIFY(!account.isLoading());
        QVERIFY(!account.error());
        QVERIFY(!account.holdings().isEmpty());
        QCOMPARE(account.holdings().size(), account.balances()->balances.size());
    }

    // Without a reply nothing is held; once a stalled renewal of the session gets through, the account loads
    // everything again, once: its kinds do not also load again each by itself.
    void renewalLoadsOnceMore()
    {
        reachNobody();
        ExchangeAccount account(spot());
        account.start();
        QTRY_VERIFY(!account.isLoading());
        QVERIFY(account.error().has_value());

        reachStandIn();
        QSignalSpy ended(&account, &ExchangeAccount::changed);
        Session::instance().reportRenewed();
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(account.balances() && account.transfers());
        QVERIFY(!account.error());
        QCOMPARE(_service.requestsTo(spotPath(QStringLiteral("balances"))).size(), 1);
        QCOMPARE(_service.requestsTo(spotPath(QStringLiteral("transfers"))).size(), 1);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::ExchangeAccountTest);

#include "exchange-account-state-test.moc"
