#include <QSignalSpy>
#include <QTest>

#include "core/number-text.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange.service.h"
#include "services/trading/trade-desk.h"
#include "trading/desk-replies.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {
// The requests the stand-in got, as "METHOD path".
QStringList asked(const QList<RecordedRequest> &requests)
{
    QStringList lines;
    for (const RecordedRequest &request : requests)
        lines << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    return lines;
}
} // namespace

// The trade desk without its views, against the stand-in. Its polls are held back, so every request a test
// sees is one the desk made for what the test did.
class TradeDeskTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    ExchangeConnection _spot;
    std::unique_ptr<ExchangeAccount> _account; // loaded only when the desk asks
    std::unique_ptr<TradeDesk> _desk;

    // The spot connection's desk, once its market, book, open orders and history are in; the request log is
    // empty then.
    TradeDesk *openDesk()
    {
        _account = std::make_unique<ExchangeAccount>(_spot);
        _desk = std::make_unique<TradeDesk>(*_account);
        if (!testing::waitFor([this] { return _desk->book() && _desk->orders() && _desk->history(); }))
            return nullptr;
        _service.clearRequests();
        return _desk.get();
    }

    // A buy limit of 0.001 at 80 % of the market's price, typed in.
    void typeRestingBuy()
    {
        _desk->setPrice(true, trimmedFixed(_desk->market()->price * 0.8, 2));
        _desk->setAmount(true, QStringLiteral("0.001"));
    }

    // How often the desk asked its account for the balances again.
    qsizetype balancesAsked() const
    {
        return _service.requestsTo(spotPath(QStringLiteral("balances"))).size();
    }

    // The orders the stand-in was asked to place.
    qsizetype placed() const
    {
        return asked(_service.requestsTo(spotPath(QStringLiteral("orders"))))
            .count(QStringLiteral("POST ") + spotPath(QStringLiteral("orders")));
    }

private slots:
    void initTestCase()
    {
        TradeDesk::bookInterval = 1h;
        TradeDesk::ordersInterval = 1h;
        signIn();
        const QList<ExchangeConnection> connections = *await(ExchangeService().list());
        for (const ExchangeConnection &connection : connections)
            _spot = connection.id == kSpot ? connection : _spot;
        QCOMPARE(_spot.id, kSpot);
        QVERIFY(signOut());
    }

    void init()
    {
        _service.data().exchange = standin::ExchangeData();
        _service.data().exchange.seed(_service.data().user);
        signInAfresh();
    }

    void cleanup()
    {
        _desk.reset();
        _account.reset();
        QVERIFY(tearDown());
    }

    // A book asked for while BTCUSDT was chosen answers after ETHUSDT was: it never lands.
    void bookOfAnotherMarketDropped()
    {
        fixMarkets(_service, 400ms);
        _account = std::make_unique<ExchangeAccount>(_spot);
        _desk = std::make_unique<TradeDesk>(*_account);
        QTRY_VERIFY(_desk->market() && _desk->market()->symbol == QLatin1String("BTCUSDT"));
        QCoro::Task<> late = _desk->loadBook();
        QStringList shown;
        QObject listening;
        connect(_desk.get(), &TradeDesk::bookChanged, &listening, [this, &shown] {
            shown << (_desk->book() ? _desk->book()->symbol : QStringLiteral("none"));
        });
        _desk->selectMarket(_desk->markets()->at(1));
        await(std::move(late));
        QTRY_VERIFY(_desk->book().has_value());
        QCOMPARE(_desk->book()->symbol, QStringLiteral("ETHUSDT"));
        QCOMPARE(shown, QStringList{QStringLiteral("ETHUSDT")});
    }

    // The history of all markets, asked for before the user narrowed it to the chosen market, answers after
    // that market's own: it never lands, whichever of the two comes first.
    void historyOfAnotherScopeDropped_data()
    {
        QTest::addColumn<bool>("allLast");
        QTest::newRow("the wider comes last") << true;
        QTest::newRow("the wider comes first") << false;
    }

    void historyOfAnotherScopeDropped()
    {
        QFETCH(bool, allLast);
        QVERIFY(openDesk());
        _service.override("GET", route(QStringLiteral("order-history")), [allLast](const RecordedRequest &r) {
            const QString symbol = r.query.queryItemValue(QStringLiteral("symbol"));
            const QJsonObject trade{
                {"orderId", "t-1"},   {"symbol", symbol.isEmpty() ? QStringLiteral("ETHUSDT") : symbol},
                {"side", "BUY"},      {"type", "LIMIT"},
                {"price", 1.0},       {"qty", 1.0},
                {"status", "FILLED"}, {"time", "2026-12-01T10:00:00.000Z"}};
            Reply reply = Reply::json(QJsonObject{{"trades", QJsonArray{trade}}});
            reply.delay = symbol.isEmpty() == allLast ? 400ms : 0ms;
            return reply;
        });
        QStringList shown;
        QObject listening;
        connect(_desk.get(), &TradeDesk::historyChanged, &listening, [this, &shown] {
            if (_desk->history())
                shown << (_desk->history()->isEmpty() ? QString()
                                                      : _desk->history()->first().symbol.toString());
        });
        QCoro::Task<> wider = _desk->loadHistory();
        _desk->setHistoryScope(false);
        await(std::move(wider));
        QTRY_VERIFY(_desk->history().has_value());
        QTRY_COMPARE(_service.requestsTo(spotPath(QStringLiteral("order-history"))).size(), 2);
        QCOMPARE(shown, QStringList{QStringLiteral("BTCUSDT")});
    }

    // One order at a time, whichever side asks: a place while one is on its way sends nothing.
    void placeWhilePlacingRefused_data()
    {
        QTest::addColumn<bool>("secondIsBuy");
        QTest::newRow("the same side") << true;
        QTest::newRow("the other side") << false;
    }

    void placeWhilePlacingRefused()
    {
        QFETCH(bool, secondIsBuy);
        _service.override("POST", route(QStringLiteral("orders")), [](const RecordedRequest &) {
            Reply reply = Reply::json(QJsonObject{{"orderId", "ord-late"}});
            reply.delay = 300ms;
            return reply;
        });
        QVERIFY(openDesk());
        typeRestingBuy();
        _desk->setPrice(false, QStringLiteral("60000"));
        _desk->setAmount(false, QStringLiteral("0.001"));
        QSignalSpy reported(_desk.get(), &TradeDesk::reported);
        QCoro::Task<> first = _desk->place(true);
        QVERIFY(_desk->isPlacing());
        QVERIFY(_desk->isSending(true));
        await(_desk->place(secondIsBuy));
        await(std::move(first));
        QTRY_VERIFY(!_desk->isPlacing());
        QCOMPARE(placed(), 1);
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first().at(0).toString(), QStringLiteral("Buy order placed · BTCUSDT"));
        QVERIFY(!_desk->isSending(false));
        QVERIFY(!_desk->entry(false).error);
    }

    // A refused order: the amount stays as typed, the side shows why, and nothing is asked for after it.
    void failedPlaceKeepsAmount_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // empty: the reply has none
        QTest::addColumn<QString>("shown");
        QTest::newRow("the service's text") << 400 << "Insufficient balance."
                                            << "Insufficient balance.";
        QTest::newRow("without one") << 422 << ""
                                     << "Order was rejected.";
    }

    void failedPlaceKeepsAmount()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        _service.override("POST", route(QStringLiteral("orders")),
                          message.isEmpty() ? Reply{.status = status} : Reply::message(status, message));
        QVERIFY(openDesk());
        typeRestingBuy();
        QSignalSpy reported(_desk.get(), &TradeDesk::reported);
        await(_desk->place(true));
        QCOMPARE(_desk->entry(true).error, std::optional<QString>(shown));
        QCOMPARE(_desk->entry(true).amount, QStringLiteral("0.001"));
        QVERIFY(!_desk->isPlacing());
        QCOMPARE(placed(), 1);
        QTest::qWait(200); // what a placed order would reload
        // The open orders and the history read just before the order, then the order.
        QStringList got = asked(_service.requests());
        got.sort();
        QStringList expected{QStringLiteral("GET ") + spotPath(QStringLiteral("order-history")),
                             QStringLiteral("GET ") + spotPath(QStringLiteral("orders")),
                             QStringLiteral("POST ") + spotPath(QStringLiteral("orders"))};
        expected.sort();
        QCOMPARE(got, expected);
        QCOMPARE(reported.size(), 0);
        QCOMPARE(balancesAsked(), 0);
    }

    // A cancel asks for the open orders again and the account's records, nothing else; a refused one for
    // nothing.
    void cancelReloadsOnlyOrders_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("canceled") << false;
        QTest::newRow("refused") << true;
    }

    void cancelReloadsOnlyOrders()
    {
        QFETCH(bool, refused);
        QVERIFY(openDesk());
        typeRestingBuy();
        const QString price = _desk->entry(true).price;
        QSignalSpy history(_desk.get(), &TradeDesk::historyChanged);
        QSignalSpy accountLoaded(_account.get(), &ExchangeAccount::changed);
        await(_desk->place(true));
        const auto resting = [this, &price] {
            const QList<ExchangeOrder> &orders = _desk->orders()->orders;
            const auto found = std::find_if(orders.cbegin(), orders.cend(), [&price](const ExchangeOrder &o) {
                return trimmedFixed(o.price, 2) == price;
            });
            return found != orders.cend() ? std::optional<ExchangeOrder>(*found) : std::nullopt;
        };
        // The reloads after the order are over.
        QTRY_VERIFY(resting() && !history.isEmpty() && !accountLoaded.isEmpty());
        const ExchangeOrder order = *resting();
        if (refused)
            _service.override("DELETE", route(QStringLiteral("orders/:orderId")),
                              Reply::message(400, QStringLiteral("Order already filled.")));
        _service.clearRequests();
        accountLoaded.clear();
        QSignalSpy reloaded(_desk.get(), &TradeDesk::ordersChanged);
        QSignalSpy reported(_desk.get(), &TradeDesk::reported);
        await(_desk->cancel(order));
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first().at(0).toString(),
                 refused ? QStringLiteral("Order already filled.") : QStringLiteral("Order canceled"));
        QCOMPARE(reported.first().at(1).toBool(), refused);
        if (!refused)
            QTRY_VERIFY(reloaded.size() == 1 && accountLoaded.size() == 1);
        QTest::qWait(200); // anything else the cancel asked for has arrived
        QStringList expected{QStringLiteral("DELETE ") + spotPath(QStringLiteral("orders/") + order.orderId)};
        if (!refused) {
            // The desk's open orders, then the account's records.
            for (const char *path : {"orders", "balances", "positions", "orders", "transfers"})
                expected << QStringLiteral("GET ") + spotPath(QLatin1String(path));
        }
        QStringList got = asked(_service.requests());
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        QCOMPARE(balancesAsked(), refused ? 0 : 1);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::TradeDeskTest);

#include "trade-desk-state-test.moc"
