#include <QSignalSpy>
#include <QTest>

#include <functional>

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

// One position, one order and one transfer, as the exchange service sends them; `moved` changes one
// member of each, `time` is when they were fetched.
QJsonObject positionsJson(bool moved, const QString &time)
{
    // The profit follows from the prices: 0.5 × (61000 − 60000) = 500 when moved, 0.5 × (60500 −
    // 60000) = 250 otherwise.
    const QJsonObject position{{"tradeId", "p1"},     {"symbol", "BTCUSDT"},
                               {"side", "LONG"},      {"size", 0.5},
                               {"entryPrice", 60000}, {"markPrice", moved ? 61000 : 60500},
                               {"leverage", 10},      {"unrealizedPnl", moved ? 500 : 250}};
    // With a single position the total equals that position's own profit, so both change together.
    return {
        {"totalUnrealizedPnl", moved ? 500 : 250}, {"positions", QJsonArray{position}}, {"fetchedAt", time}};
}

QJsonObject ordersJson(bool moved, const QString &time)
{
    // Only the status depends on `moved`; price and quantity stay, so an account that compared
    // just the numbers would miss the change.
    const QJsonObject order{{"orderId", "o1"},
                            {"symbol", "BTCUSDT"},
                            {"side", "buy"},
                            {"type", "LIMIT"},
                            {"price", 58000},
                            {"qty", 0.1},
                            {"status", moved ? "PARTIALLY_FILLED" : "NEW"}};
    return {{"orders", QJsonArray{order}}, {"fetchedAt", time}};
}

// Unlike positions and orders, this reply carries no fetch time, so a reload with `moved` false
// gets exactly the same body.
QJsonObject transfersJson(bool moved)
{
    const QJsonObject transfer{{"type", "deposit"},
                               {"asset", "USDT"},
                               {"amount", 250},
                               {"network", "TRC20"},
                               {"address", "T1"},
                               {"txHash", "h1"},
                               {"status", moved ? "confirmed" : "pending"},
                               {"time", "2026-03-01T10:00:00Z"}};
    return {{"transfers", QJsonArray{transfer}}};
}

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
    // Qt Test calls this before every data row too, not just once per test function, so each row
    // starts with its own session.
    void init() { signInAfresh(); }
    // Runs after a failed test as well; the check turns a failed teardown into a failure of the
    // test it belongs to.
    void cleanup() { QVERIFY(tearDown()); }

    // Of two loads in flight, the newer one's balances win however the replies cross; the older one's count
    // only while the newer one got none.
    void newerLoadWins_data()
    {
        QTest::addColumn<bool>("olderLast"); // the older load's balances come after the newer load's
        QTest::addColumn<bool>("newerRefused");
        QTest::addColumn<double>("total");
        // The 111 arrives and its load ends before the second load starts, whose 333 then replaces
        // it.
        QTest::newRow("in order") << false << false << 333.0;
        // The 111 is held back 400 ms, so the 333 is in first and the late 111 must be dropped.
        QTest::newRow("the older comes last") << true << false << 333.0;
        // The newer load gets status 500, so the late 111 is the only balance to arrive and must
        // be kept.
        QTest::newRow("the newer is refused") << true << true << 111.0;
    }

    void newerLoadWins()
    {
        QFETCH(bool, olderLast);
        QFETCH(bool, newerRefused);
        // Tells the loads apart by the order of their balance requests: the first is the older
        // load's, any later one the newer's.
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
        // The pointers are passed as arguments because a coroutine copies its parameters into its
        // frame. Captures would stay in the temporary lambda, which is gone by the time the load
        // resumes.
        detach([](ExchangeAccount *a, bool *done) -> QCoro::Task<> {
            co_await a->load();
            *done = true;
        }(&account, &olderDone));
        // Only the in-order row lets the older load finish first; in the other rows the next load
        // starts while this one still waits for its delayed reply.
        if (!olderLast)
            QTRY_VERIFY(olderDone);
        await(account.load());
        // The older load must have ended before the result is judged. The wait also keeps
        // `account` and `olderDone` alive for the coroutine that points to them.
        QTRY_VERIFY(olderDone);
        QVERIFY(account.balances().has_value());
        QTEST(account.balances()->totalValueUsd, "total");
        // Holds in the refused row too: the older load's balances are there, so the newer one's
        // failure is not reported.
        QVERIFY(!account.error());
        QVERIFY(!account.isLoading());
    }

    // Once records are held, a reload that is refused or gets no reply keeps every one of them, their time
    // included, reports no error and tells views nothing.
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
        // Values are copied out here because the reload could replace the records they come from.
        const double total = account.balances()->totalValueUsd;
        const qsizetype orders = account.orders()->orders.size();
        const qsizetype positions = account.positions()->positions.size();
        const qsizetype transfers = account.transfers()->size();
        const QDateTime transfersTime = *account.transfersTime();

        if (answered) {
            // All four kinds are refused, so a changed record after the reload could not have come
            // from a fresh reply.
            for (const char *kind : {"balances", "positions", "orders", "transfers"})
                _service.override("GET", route(QLatin1String(kind)),
                                  Reply::message(500, QStringLiteral("down")));
        } else {
            reachNobody();
        }
        QSignalSpy changed(&account, &ExchangeAccount::changed);
        QSignalSpy state(&account, &ExchangeAccount::stateChanged);
        QTest::qWait(5); // a later reply would carry a later time
        await(account.load());
        QCOMPARE(changed.size(), 0); // nothing views show changed
        QCOMPARE(state.size(), 0);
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

    // A reload that brings the records held, fetched anew, tells views only that their time moved; one in
    // which any of them differs tells them once, with every record as fetched.
    void toldOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("moved"); // the kind that differs on the reload; none: the same again
        // Expected count for `changed` and for `stateChanged` alike.
        QTest::addColumn<int>("changes");
        QTest::newRow("the same again") << QString() << 0;
        QTest::newRow("balances") << QStringLiteral("balances") << 1;
        QTest::newRow("positions") << QStringLiteral("positions") << 1;
        QTest::newRow("orders") << QStringLiteral("orders") << 1;
        QTest::newRow("transfers") << QStringLiteral("transfers") << 1;
    }

    void toldOnlyWhatChanged()
    {
        QFETCH(QString, moved);
        // Indexed by `load`: the first load gets 10:00:00, the reload 10:00:30.
        const QStringList times{QStringLiteral("2026-03-01T10:00:00Z"),
                                QStringLiteral("2026-03-01T10:00:30Z")};
        int load = 0; // the reload is the second
        // Builds the handler for one kind, whose body is asked for its moved form only on the
        // reload and only if the row names that kind. In the "orders" row the reload sends
        // PARTIALLY_FILLED for orders, while balances stay at 100. `kind` and `body` are copied
        // because the handler outlives this call; `load` and `moved` are references to the test's
        // locals.
        const auto answer = [&load, &moved](const QString &kind, std::function<QJsonObject(bool)> body) {
            return [&load, &moved, kind, body](const RecordedRequest &) {
                return Reply::json(body(load == 1 && moved == kind));
            };
        };
        _service.override("GET", route(QStringLiteral("balances")),
                          answer(QStringLiteral("balances"), [&load, &times](bool m) {
                              QJsonObject balances = balancesJson(m ? 200 : 100);
                              // Sets the time over whatever the shared balances body holds, so
                              // that the test decides it.
                              balances.insert(QStringLiteral("fetchedAt"), times.at(load));
                              return balances;
                          }));
        _service.override("GET", route(QStringLiteral("positions")),
                          answer(QStringLiteral("positions"),
                                 [&load, &times](bool m) { return positionsJson(m, times.at(load)); }));
        _service.override("GET", route(QStringLiteral("orders")),
                          answer(QStringLiteral("orders"),
                                 [&load, &times](bool m) { return ordersJson(m, times.at(load)); }));
        _service.override("GET", route(QStringLiteral("transfers")),
                          answer(QStringLiteral("transfers"), [](bool m) { return transfersJson(m); }));
        ExchangeAccount account(spot());
        await(account.load());
        QVERIFY(account.balances() && account.positions() && account.orders() && account.transfers());

        // Switches every handler to its reload answer at once, through the shared reference. It
        // has to come after the first load has ended.
        load = 1;
        QSignalSpy changed(&account, &ExchangeAccount::changed);
        QSignalSpy state(&account, &ExchangeAccount::stateChanged);
        QSignalSpy fetched(&account, &ExchangeAccount::fetched);
        await(account.load());
        QTEST(int(changed.size()), "changes");
        QTEST(int(state.size()), "changes");
        // Fires once in every row, even when nothing but the time moved.
        QCOMPARE(fetched.size(), 1);
        const QDateTime later = QDateTime::fromString(times.at(1), Qt::ISODate).toLocalTime();
        // A record left over from the first load would still say 10:00:00, so this catches a
        // reload that skips storing equal records.
        QCOMPARE(account.balances()->fetchedAt, later);
        QCOMPARE(account.positions()->fetchedAt, later);
        QCOMPARE(account.orders()->fetchedAt, later);
        // Here and below, the kind named by the row must show its new value and the other three
        // their old ones.
        QCOMPARE(account.balances()->totalValueUsd, moved == QLatin1String("balances") ? 200.0 : 100.0);
        QCOMPARE(account.positions()->positions.first().markPrice,
                 moved == QLatin1String("positions") ? 61000.0 : 60500.0);
        QCOMPARE(account.orders()->orders.first().status, moved == QLatin1String("orders")
                                                              ? QStringLiteral("PARTIALLY_FILLED")
                                                              : QStringLiteral("NEW"));
        QCOMPARE(account.transfers()->first().status, moved == QLatin1String("transfers")
                                                          ? QStringLiteral("confirmed")
                                                          : QStringLiteral("pending"));
    }

    // With nothing held, a failed load says why with the balances' text; a load with the spinner is loading,
    // without the error, from its start until its records are in.
    void nothingHeld()
    {
        // Each kind fails with its own text, so the check on the error shows whose text was
        // picked. Transfers are not overridden, and the checks below leave them out.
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

        // The same account goes on, still holding its error, but the service now answers normally.
        _service.clearOverrides();
        QSignalSpy state(&account, &ExchangeAccount::stateChanged);
        bool done = false;
        detach([](ExchangeAccount *a, bool *finished) -> QCoro::Task<> {
            co_await a->load(true);
            *finished = true;
        }(&account, &done));
        // No event loop has run since the load began, so this signal must come before the load
        // first waits for a reply.
        QCOMPARE(state.size(), 1);
        QVERIFY(account.isLoading());
        QVERIFY(!account.error());
        QTRY_VERIFY(done);
        // One signal for the start and one for the end; a separate signal per kind of record would
        // raise the count.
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
        // Comes before `start()`, so that the account's first load finds no service.
        reachNobody();
        ExchangeAccount account(spot());
        account.start();
        // `start()` is not awaited, so the end is polled for. This relies on loading being set by
        // the time `start()` returns; otherwise the wait would pass at once, before there is an
        // error to check.
        QTRY_VERIFY(!account.isLoading());
        QVERIFY(account.error().has_value());

        // The service must be reachable before the renewal is reported, since the report is what
        // sets off the new load.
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
