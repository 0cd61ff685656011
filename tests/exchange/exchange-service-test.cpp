#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "core/errors.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/account/auth.service.h"
#include "services/exchange/exchange.service.h"
#include "stand-in.h"
#include "state/api-config.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {

// Values that only arrive intact when they are percent-encoded.
const QString kId = QStringLiteral("c/1 x");
// Holds a slash, a space, an ampersand and an equals sign. Put into a query raw, the value would
// end at the ampersand and "y=1" would be read as a second item.
const QString kSymbol = QStringLiteral("BTC/USDT x&y=1");
const QString kOrderId = QStringLiteral("o/1");
const QString kUser = QStringLiteral("luna whale/1");

const QString kConnections = QStringLiteral("/api/3006/exchange/connections");
// Carries the "error:" prefix that outcome() adds, so it compares directly with what run()
// returns.
const QString kSessionExpired = QStringLiteral("error:Session expired. Please sign in again.");

// A call's answer in one text: "value:<summary>", "ok", "error:<text>" (refused, or signed out),
// "wrongShape:<text>" or "noReply:<text>".
template <typename T> QString summary(const QList<T> &items)
{
    // Lists are told apart by their size, which is enough for the reply shape rows to see whether
    // entries were skipped. The overloads must all stand before outcome(): argument-dependent
    // lookup does not search an unnamed namespace, so one declared later would not be found when
    // the template is instantiated.
    return QString::number(items.size());
}
QString summary(const ExchangeBalances &r)
{
    return QString::number(r.balances.size());
}
QString summary(const ExchangePositions &r)
{
    return QString::number(r.positions.size());
}
QString summary(const ExchangeOrders &r)
{
    return QString::number(r.orders.size());
}
QString summary(const DepositAddressInfo &r)
{
    return QString::number(r.networks.size());
}
QString summary(const WalletChartData &r)
{
    return QString::number(r.points.size());
}
QString summary(const OrderBook &r)
{
    // The symbol comes from the parsed reply, not from the argument of the call.
    return r.symbol;
}
QString summary(const TraderProfile &r)
{
    return r.username;
}
QString summary(const AlertPrefs &r)
{
    // Shows the one number that the preference rows vary: a step of 5 gives "5" and a step of 2.5
    // gives "2.5".
    return QString::number(r.pnlStepPct);
}

// Needed just to compile: outcome() picks its text with a plain conditional, so summary(*result)
// has to exist for Accepted too, although that branch is not taken at run time for it.
QString summary(const Accepted &)
{
    return {};
}

// Turns a result into text that a data row can hold. The prefix keeps the failure kinds apart even
// where their texts are the same, so a row fails when the right words arrive for the wrong reason.
// A success with data reads, for example, "value:2" for a list of two entries.
template <typename T> QString outcome(const ApiResult<T> &result)
{
    if (result)
        return std::is_same_v<T, Accepted> ? QStringLiteral("ok")
                                           : QStringLiteral("value:") + summary(*result);
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. Refused and signed out leave the switch and share the "error:"
    // prefix, so rows tell those two apart by their text alone.
    switch (result.failure().kind) {
    case ApiFailureKind::wrongShape:
        return QStringLiteral("wrongShape:") + result.failure().text;
    case ApiFailureKind::noReply:
        return QStringLiteral("noReply:") + result.failure().text;
    case ApiFailureKind::refused:
    case ApiFailureKind::signedOut:
        break;
    }
    return QStringLiteral("error:") + result.failure().text;
}

using Call = std::function<QString(ExchangeService &, const QString &id)>;

// Every call by name, with fixed arguments; `id` is the connection id (and the trader's name).
const QHash<QString, Call> &calls()
{
    // Built once, on the first use. The first word of a key is the call's plain name and must also
    // be a key in routeOf(); words after a space mark a variant with other arguments. plainCalls()
    // takes the keys without a space, so a new plain entry automatically gains rows in several
    // tests and needs its fallback text in statuses_data().
    static const QHash<QString, Call> table{
        {QStringLiteral("list"),
         [](ExchangeService &s, const QString &) { return outcome(await(s.list())); }},
        {QStringLiteral("availableExchanges"),
         [](ExchangeService &s, const QString &) { return outcome(await(s.availableExchanges())); }},
        {QStringLiteral("create"),
         [](ExchangeService &s, const QString &) {
             return outcome(await(s.create(QStringLiteral("kestrel"), QStringLiteral("key"),
                                           QStringLiteral("secret"), QStringLiteral("Main"))));
         }},
        {QStringLiteral("create bare"),
         [](ExchangeService &s, const QString &) {
             // Secret and label are empty here, and the expected body has neither key: empty
             // optional fields are left out instead of being sent as empty texts.
             return outcome(await(s.create(QStringLiteral("kestrel"), QStringLiteral("key"), {}, {})));
         }},
        {QStringLiteral("remove"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.remove(id))); }},
        {QStringLiteral("balances"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.balances(id))); }},
        {QStringLiteral("positions"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.positions(id))); }},
        {QStringLiteral("orders"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.orders(id, kSymbol))); }},
        {QStringLiteral("orders all"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.orders(id))); }},
        {QStringLiteral("transfers"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.transfers(id))); }},
        {QStringLiteral("depositAssets"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.depositAssets(id))); }},
        {QStringLiteral("depositAddress"),
         [](ExchangeService &s, const QString &id) {
             // The asset has a space and a slash, so this query value needs encoding as well.
             return outcome(await(s.depositAddress(id, QStringLiteral("US DT/1"))));
         }},
        {QStringLiteral("exchangeWithdraw"),
         [](ExchangeService &s, const QString &id) {
             // The amount goes in as a number and the memo as text, and the expected body keeps
             // these JSON types: 25 without quotes, "7" with them.
             return outcome(await(s.exchangeWithdraw(id, QStringLiteral("USDT"), QStringLiteral("TRC20"),
                                                     QStringLiteral("T9"), 25, QStringLiteral("7"))));
         }},
        {QStringLiteral("exchangeWithdraw no memo"),
         [](ExchangeService &s, const QString &id) {
             // The empty memo must vanish from the body, and the fractional amount must stay 0.5.
             return outcome(await(s.exchangeWithdraw(id, QStringLiteral("USDT"), QStringLiteral("TRC20"),
                                                     QStringLiteral("T9"), 0.5, {})));
         }},
        {QStringLiteral("networthHistory"),
         [](ExchangeService &s, const QString &) {
             return outcome(await(s.networthHistory(QStringLiteral("1w"))));
         }},
        {QStringLiteral("markets"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.markets(id))); }},
        {QStringLiteral("orderbook"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.orderbook(id, kSymbol))); }},
        {QStringLiteral("placeOrder"),
         [](ExchangeService &s, const QString &id) {
             // Quantity and price are passed as decimal texts and are expected in the body as the
             // same texts, so no conversion to floating point can alter the digits.
             return outcome(await(s.placeOrder(id, kSymbol, OrderSide::buy, OrderType::limit,
                                               QStringLiteral("0.5"), QStringLiteral("60000.5"))));
         }},
        {QStringLiteral("placeOrder market"),
         [](ExchangeService &s, const QString &id) {
             // No price at all: std::nullopt must leave the key out of the body, as opposed to the
             // empty price in the next entry.
             return outcome(await(s.placeOrder(id, kSymbol, OrderSide::sell, OrderType::market,
                                               QStringLiteral("2"), std::nullopt)));
         }},
        {QStringLiteral("placeOrder empty price"),
         [](ExchangeService &s, const QString &id) {
             // QString() fills the optional with an empty text, so a price is present and the body
             // must hold "price":"". Passing {} here instead would make an empty optional and test
             // the market case again.
             return outcome(await(s.placeOrder(id, kSymbol, OrderSide::buy, OrderType::limit,
                                               QStringLiteral("1"), QString())));
         }},
        {QStringLiteral("cancelOrder"),
         [](ExchangeService &s, const QString &id) {
             return outcome(await(s.cancelOrder(id, kOrderId, kSymbol)));
         }},
        {QStringLiteral("cancelOrder no symbol"),
         [](ExchangeService &s, const QString &id) {
             // With an empty symbol the request must carry no query, not "symbol=" with nothing
             // after it.
             return outcome(await(s.cancelOrder(id, kOrderId, {})));
         }},
        {QStringLiteral("cancelOrder no order id"),
         [](ExchangeService &s, const QString &id) {
             // The connection id is usable but the order id is empty. unsendableIdsFail() uses
             // this entry to check the second path segment, since run() can vary the connection id
             // alone.
             return outcome(await(s.cancelOrder(id, {}, kSymbol)));
         }},
        {QStringLiteral("orderHistory"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.orderHistory(id, kSymbol))); }},
        {QStringLiteral("orderHistory all"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.orderHistory(id))); }},
        {QStringLiteral("setPositionTpSl"),
         [](ExchangeService &s, const QString &id) {
             return outcome(await(s.setPositionTpSl(id, kSymbol, QStringLiteral("p/9"), 70000.5, 58000)));
         }},
        {QStringLiteral("setPositionTpSl sl only"),
         [](ExchangeService &s, const QString &id) {
             // A take profit of 0 counts as not set: the expected body has slPrice 95.5 and no
             // tpPrice.
             return outcome(await(s.setPositionTpSl(id, kSymbol, QStringLiteral("p/9"), 0, 95.5)));
         }},
        {QStringLiteral("setPositionTpSl neither"),
         [](ExchangeService &s, const QString &id) {
             // Two more ways of being unset, an empty optional and a NaN. JSON has no NaN, so the
             // key has to be left out; symbol and positionId are all that remain in the body.
             return outcome(
                 await(s.setPositionTpSl(id, kSymbol, QStringLiteral("p/9"), std::nullopt, std::nan(""))));
         }},
        {QStringLiteral("positionHistory"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.positionHistory(id))); }},
        {QStringLiteral("pnlCalendar"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.pnlCalendar(id))); }},
        {QStringLiteral("leaderboard"),
         [](ExchangeService &s, const QString &) { return outcome(await(s.leaderboard(30))); }},
        {QStringLiteral("traderProfile"),
         [](ExchangeService &s, const QString &id) { return outcome(await(s.traderProfile(id, 90))); }},
        {QStringLiteral("alertPrefs"),
         [](ExchangeService &s, const QString &) { return outcome(await(s.alertPrefs())); }},
        {QStringLiteral("saveAlertPrefs"),
         [](ExchangeService &s, const QString &) {
             // The values are positional and must follow the member order of AlertPrefs. The
             // expected body in requests_data() shows which is which: just positionOpen is false,
             // the step is 2.5 and the breakeven trigger 0.5. Distinct values make a swap of the
             // two numbers visible.
             const AlertPrefs prefs{false, true, true, 2.5, true, 0.5};
             return outcome(await(s.saveAlertPrefs(prefs)));
         }},
    };
    return table;
}

// Runs one named call on a new ExchangeService and waits for its outcome, so no state inside a
// service object passes from one call to the next. Replies, sign-in and reachability must be set
// up before it is called. The default id is the one that needs encoding; tests about replies pass
// a plain one.
QString run(const QString &call, const QString &id = kId)
{
    // A mistyped name in a data row stops the whole run with that name. Without this check value()
    // would return an empty function, and calling it would throw an exception that says nothing
    // about the row.
    if (!calls().contains(call))
        qFatal("no call named %s", qPrintable(call));
    ExchangeService service;
    return calls().value(call)(service, id);
}

// The route that answers each call, for tests that make it answer something else.
struct Route
{
    QByteArray method;
    // The full path, with placeholders such as ":id" for the segments that vary, so one override
    // answers for whichever id the call uses.
    QString pattern;
};

// Finds the route by the first word of the call's name, so variants share the entry of their plain
// call: "cancelOrder no symbol" is looked up as "cancelOrder". A name that is not in the table
// gives a Route with empty method and pattern, so each plain call in calls() needs an entry here.
Route routeOf(const QString &call)
{
    const QString c = kConnections;
    const QString e = QStringLiteral("/api/3006/exchange");
    // Initialised on the first call alone; later calls still build the two prefixes above but do
    // not use them.
    static const QHash<QString, Route> routes{
        {QStringLiteral("list"), {"GET", c}},
        {QStringLiteral("availableExchanges"), {"GET", e + QStringLiteral("/exchanges")}},
        {QStringLiteral("create"), {"POST", c}},
        {QStringLiteral("remove"), {"DELETE", c + QStringLiteral("/:id")}},
        {QStringLiteral("balances"), {"GET", c + QStringLiteral("/:id/balances")}},
        {QStringLiteral("positions"), {"GET", c + QStringLiteral("/:id/positions")}},
        {QStringLiteral("orders"), {"GET", c + QStringLiteral("/:id/orders")}},
        {QStringLiteral("transfers"), {"GET", c + QStringLiteral("/:id/transfers")}},
        {QStringLiteral("depositAssets"), {"GET", c + QStringLiteral("/:id/deposit-assets")}},
        {QStringLiteral("depositAddress"), {"GET", c + QStringLiteral("/:id/deposit-address")}},
        {QStringLiteral("exchangeWithdraw"), {"POST", c + QStringLiteral("/:id/withdraw")}},
        {QStringLiteral("networthHistory"), {"GET", e + QStringLiteral("/networth/history")}},
        {QStringLiteral("markets"), {"GET", c + QStringLiteral("/:id/markets")}},
        {QStringLiteral("orderbook"), {"GET", c + QStringLiteral("/:id/orderbook")}},
        {QStringLiteral("placeOrder"), {"POST", c + QStringLiteral("/:id/orders")}},
        {QStringLiteral("cancelOrder"), {"DELETE", c + QStringLiteral("/:id/orders/:orderId")}},
        {QStringLiteral("orderHistory"), {"GET", c + QStringLiteral("/:id/order-history")}},
        {QStringLiteral("setPositionTpSl"), {"POST", c + QStringLiteral("/:id/positions/tpsl")}},
        {QStringLiteral("positionHistory"), {"GET", c + QStringLiteral("/:id/position-history")}},
        {QStringLiteral("pnlCalendar"), {"GET", c + QStringLiteral("/:id/pnl-calendar")}},
        {QStringLiteral("leaderboard"), {"GET", e + QStringLiteral("/leaderboard")}},
        {QStringLiteral("traderProfile"), {"GET", e + QStringLiteral("/leaderboard/user/:username")}},
        {QStringLiteral("alertPrefs"), {"GET", c + QStringLiteral("/alert-prefs")}},
        {QStringLiteral("saveAlertPrefs"), {"PUT", c + QStringLiteral("/alert-prefs")}},
    };
    return routes.value(call.section(QLatin1Char(' '), 0, 0));
}

// The calls under their plain names, each once.
QStringList plainCalls()
{
    // Leaves out the variants, which are the keys with a space in them. They share the route of
    // their plain call, so repeating them would add no status or failure case.
    QStringList names;
    for (const QString &name : calls().keys()) {
        if (!name.contains(QLatin1Char(' ')))
            names << name;
    }
    // QHash gives its keys in no fixed order. Sorting keeps the data rows in the same order from
    // run to run.
    names.sort();
    return names;
}

// Writes the query as "name=value" items in the order they were sent, with the percent-encoding
// undone, so that the expected column can hold readable text. A request without a query gives an
// empty string.
QString queryShown(const RecordedRequest &request)
{
    QStringList items;
    for (const auto &[name, value] : request.query.queryItems(QUrl::FullyDecoded))
        items << name + QLatin1Char('=') + value;
    return items.join(QLatin1Char('&'));
}

// Reads an expected body. An empty text stands for a request without a body and becomes Undefined,
// which differs from an empty object. Other text must be a JSON object: an array or malformed JSON
// would come out as an empty object here.
QJsonValue parsed(const char *json)
{
    if (!*json)
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class ExchangeServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    // How many times the session-expired handler has run since the current row began. statuses()
    // expects 0, which shows that a refused call did not end the session.
    int _expiries = 0;

    void answer(const QString &call, const Reply &reply)
    {
        const Route route = routeOf(call);
        _service.override(route.method, route.pattern, reply);
    }

private slots:
    void initTestCase()
    {
        // One hour is far longer than a row takes, so the periodic session check should not add
        // requests that would upset the exact request counts.
        AuthService::setSessionWatchInterval(1h);
        // The handler captures this object, so cleanupTestCase() must replace it before the object
        // goes away.
        AuthService::setOnSessionExpired([this] { ++_expiries; });
    }

    void init()
    {
        // Signing in comes before the counter is reset, so an expiry reported during the change of
        // session is not counted against the row.
        signInAfresh();
        _expiries = 0;
    }

    // A false result from the fixture's teardown fails the row itself, so a problem left behind is
    // reported where it arose and not in a later test.
    void cleanup() { QVERIFY(tearDown()); }

    // An empty function takes the place of the handler that points to this object, so nothing can
    // call into it once the tests are over.
    void cleanupTestCase() { AuthService::setOnSessionExpired({}); }

    // Method, path with the id encoded as one segment, query with encoded values, body and bearer of
    // every call.
    void requests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("tail");   // after /api/3006/exchange, decoded
        QTest::addColumn<QString>("params"); // the segments the route matched: ids arrive whole
        QTest::addColumn<QString>("query");
        QTest::addColumn<QJsonValue>("body"); // undefined: none

        // Adds a row named after its call and works out the matched segments from the path.
        // "/connections/c/1 x/orders/o/1" gives "id=c/1 x&orderId=o/1", and a path with "/user/"
        // gives "username=" in place of "id=". Paths are written decoded, so the slash inside an
        // id looks like a separator; the params column is what proves that the id stayed one
        // segment.
        const auto add = [](const char *call, const char *method, const char *tail, const QString &query,
                            const char *body = "") {
            const QString path = QString::fromLatin1(tail);
            QStringList params;
            if (path.contains(kId))
                params << (path.contains(QLatin1String("/user/")) ? QStringLiteral("username=")
                                                                  : QStringLiteral("id=")) +
                              kId;
            // Added after the id because the joined text must follow the order in which requests()
            // walks the matched parameters.
            if (path.contains(kOrderId))
                params << QStringLiteral("orderId=") + kOrderId;
            QTest::newRow(call) << QString::fromLatin1(call) << QByteArray(method) << path
                                << params.join(QLatin1Char('&')) << query << parsed(body);
        };
        const QString symbol = QStringLiteral("symbol=") + kSymbol;
        add("list", "GET", "/connections", {});
        add("availableExchanges", "GET", "/exchanges", {});
        add("create", "POST", "/connections", {},
            R"({"exchange":"kestrel","apiKey":"key","apiSecret":"secret","label":"Main"})");
        add("create bare", "POST", "/connections", {}, R"({"exchange":"kestrel","apiKey":"key"})");
        add("remove", "DELETE", "/connections/c/1 x", {});
        add("balances", "GET", "/connections/c/1 x/balances", {});
        add("positions", "GET", "/connections/c/1 x/positions", {});
        add("orders", "GET", "/connections/c/1 x/orders", symbol);
        add("orders all", "GET", "/connections/c/1 x/orders", {});
        add("transfers", "GET", "/connections/c/1 x/transfers", {});
        add("depositAssets", "GET", "/connections/c/1 x/deposit-assets", {});
        add("depositAddress", "GET", "/connections/c/1 x/deposit-address", QStringLiteral("asset=US DT/1"));
        add("exchangeWithdraw", "POST", "/connections/c/1 x/withdraw", {},
            R"({"asset":"USDT","network":"TRC20","address":"T9","amount":25,"memo":"7"})");
        add("exchangeWithdraw no memo", "POST", "/connections/c/1 x/withdraw", {},
            R"({"asset":"USDT","network":"TRC20","address":"T9","amount":0.5})");
        add("networthHistory", "GET", "/networth/history", QStringLiteral("type=1w"));
        // The caller passes just the connection id; the service itself adds the USDT quote filter.
        add("markets", "GET", "/connections/c/1 x/markets", QStringLiteral("quote=USDT"));
        add("orderbook", "GET", "/connections/c/1 x/orderbook", symbol);
        // The enumerators must arrive in capitals, "BUY" and "LIMIT", while the symbol goes into
        // JSON as it is, since percent-encoding belongs to URLs.
        add("placeOrder", "POST", "/connections/c/1 x/orders", {},
            R"({"symbol":"BTC/USDT x&y=1","side":"BUY","type":"LIMIT","quantity":"0.5","price":"60000.5"})");
        add("placeOrder market", "POST", "/connections/c/1 x/orders", {},
            R"({"symbol":"BTC/USDT x&y=1","side":"SELL","type":"MARKET","quantity":"2"})");
        add("placeOrder empty price", "POST", "/connections/c/1 x/orders", {},
            R"({"symbol":"BTC/USDT x&y=1","side":"BUY","type":"LIMIT","quantity":"1","price":""})");
        // Cancelling sends its symbol in the query and has no body. The path holds two encoded
        // segments, so both ids show up among the matched parameters.
        add("cancelOrder", "DELETE", "/connections/c/1 x/orders/o/1", symbol);
        add("cancelOrder no symbol", "DELETE", "/connections/c/1 x/orders/o/1", {});
        add("orderHistory", "GET", "/connections/c/1 x/order-history", symbol);
        add("orderHistory all", "GET", "/connections/c/1 x/order-history", {});
        add("setPositionTpSl", "POST", "/connections/c/1 x/positions/tpsl", {},
            R"({"symbol":"BTC/USDT x&y=1","positionId":"p/9","tpPrice":70000.5,"slPrice":58000})");
        add("setPositionTpSl sl only", "POST", "/connections/c/1 x/positions/tpsl", {},
            R"({"symbol":"BTC/USDT x&y=1","positionId":"p/9","slPrice":95.5})");
        add("setPositionTpSl neither", "POST", "/connections/c/1 x/positions/tpsl", {},
            R"({"symbol":"BTC/USDT x&y=1","positionId":"p/9"})");
        add("positionHistory", "GET", "/connections/c/1 x/position-history", {});
        // The call names no period, so the 182 days come from the service. Leaderboard and profile
        // below differ: their 30 and 90 are arguments of the call.
        add("pnlCalendar", "GET", "/connections/c/1 x/pnl-calendar", QStringLiteral("days=182"));
        add("leaderboard", "GET", "/leaderboard", QStringLiteral("days=30"));
        // The trader's name takes the place of the connection id and is matched as "username", so
        // the same awkward text also checks this route.
        add("traderProfile", "GET", "/leaderboard/user/c/1 x", QStringLiteral("days=90"));
        add("alertPrefs", "GET", "/connections/alert-prefs", {});
        add("saveAlertPrefs", "PUT", "/connections/alert-prefs", {},
            R"({"positionOpen":false,"positionClose":true,"pnlMoves":true,"pnlStepPct":2.5,)"
            R"("autoBreakeven":true,"breakevenTriggerPct":0.5})");
    }

    void requests()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, tail);
        QFETCH(QString, params);
        QFETCH(QString, query);
        QFETCH(QJsonValue, body);

        // The outcome is left aside, because these rows judge the request alone.
        run(call);

        // Exactly one request must be on record. This also requires that the sign-in in init()
        // leaves nothing in the record, and it makes first() below valid.
        QCOMPARE(_service.requests().size(), 1);
        const RecordedRequest sent = _service.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, QStringLiteral("/api/3006/exchange") + tail);
        QStringList matched;
        for (const auto &[name, value] : sent.params.asKeyValueRange())
            matched << name + QLatin1Char('=') + value;
        QCOMPARE(matched.join(QLatin1Char('&')), params);
        QCOMPARE(queryShown(sent), query);
        // Compares JSON values, not bytes, so the order of keys does not matter but an additional
        // or missing key fails. For a request without a body both sides must be Undefined.
        QCOMPARE(sent.body, body);
        // Asks for the token after the call and requires that the request carried the same one.
        // The check on the next line has to precede the dereference, because the optional is empty
        // without a session.
        const std::optional<QString> token = await(AuthService::getToken());
        QVERIFY(token);
        QCOMPARE(sent.header("Authorization"), "Bearer " + token->toUtf8());
    }

    // Each call's accepted statuses and failure texts; a refusal never ends the session.
    void statuses_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");

        // What each call reports when the reply has no message it can use. A bare "error:" means
        // that the call has no text of its own and fails with an empty one. Every plain call needs
        // an entry, since a missing key would give an empty expectation without even the prefix.
        const QHash<QString, QString> fallbacks{
            {QStringLiteral("list"), QStringLiteral("error:")},
            {QStringLiteral("availableExchanges"),
             QStringLiteral("error:Could not load the available exchanges.")},
            {QStringLiteral("create"), QStringLiteral("error:Could not connect the exchange.")},
            {QStringLiteral("remove"), QStringLiteral("error:Could not remove the connection.")},
            {QStringLiteral("balances"), QStringLiteral("error:Could not fetch balances from the exchange.")},
            {QStringLiteral("positions"), QStringLiteral("error:Could not fetch positions.")},
            {QStringLiteral("orders"), QStringLiteral("error:Could not fetch orders.")},
            {QStringLiteral("transfers"), QStringLiteral("error:Could not fetch transfers.")},
            {QStringLiteral("depositAssets"), QStringLiteral("error:Could not fetch the asset list.")},
            {QStringLiteral("depositAddress"), QStringLiteral("error:Could not fetch the deposit address.")},
            {QStringLiteral("exchangeWithdraw"), QStringLiteral("error:The withdrawal request failed.")},
            {QStringLiteral("networthHistory"), QStringLiteral("error:Could not load net worth.")},
            {QStringLiteral("markets"), QStringLiteral("error:Could not fetch markets.")},
            {QStringLiteral("orderbook"), QStringLiteral("error:Could not fetch prices.")},
            {QStringLiteral("placeOrder"), QStringLiteral("error:Order was rejected.")},
            {QStringLiteral("cancelOrder"), QStringLiteral("error:Could not cancel the order.")},
            {QStringLiteral("orderHistory"), QStringLiteral("error:Could not fetch trade history.")},
            {QStringLiteral("setPositionTpSl"), QStringLiteral("error:Could not update TP/SL.")},
            {QStringLiteral("positionHistory"), QStringLiteral("error:Could not fetch position history.")},
            {QStringLiteral("pnlCalendar"), QStringLiteral("error:Could not fetch PnL history.")},
            {QStringLiteral("leaderboard"), QStringLiteral("error:Could not fetch the leaderboard.")},
            {QStringLiteral("traderProfile"), QStringLiteral("error:Could not load this profile.")},
            {QStringLiteral("alertPrefs"), QStringLiteral("error:")},
            {QStringLiteral("saveAlertPrefs"), QStringLiteral("error:")},
        };
        // Gives each plain call two rows: a 500 with nothing to read, which must yield the
        // fallback, and a 201.
        for (const QString &call : plainCalls()) {
            QTest::addRow("%s, 500 without a body", qPrintable(call))
                << call << 500 << QByteArray() << fallbacks.value(call);
            // Created is a success only where the call accepts it.
            const bool createdCounts =
                QStringList{QStringLiteral("create"), QStringLiteral("exchangeWithdraw"),
                            QStringLiteral("placeOrder"), QStringLiteral("cancelOrder"),
                            QStringLiteral("setPositionTpSl")}
                    .contains(call);
            // The body is valid JSON without a message. A call that does not accept 201 therefore
            // reports its fallback, although the reply looks like data.
            QTest::addRow("%s, 201", qPrintable(call))
                << call << 201 << QByteArray(R"({"data":{"a":[]}})")
                << (createdCounts ? QStringLiteral("ok") : fallbacks.value(call));
        }
        const auto add = [](const char *name, const char *call, int status, const char *body,
                            const char *outcome) {
            QTest::newRow(name) << QString::fromLatin1(call) << status << QByteArray(body)
                                << QString::fromUtf8(outcome);
        };
        // Removal accepts 200 even with an empty body. The next row shows that 204 is not
        // accepted, so success means particular statuses and not the whole 2xx range.
        add("remove, 200", "remove", 200, "", "ok");
        add("remove, 204", "remove", 204, "", "error:Could not remove the connection.");
        // The override answers 401 to the repeated call as well, so the second refusal is final
        // and its message is reported, while the user stays signed in.
        add("remove, 401 keeps the session", "remove", 401, R"({"message":"Unauthorized"})",
            "error:Unauthorized");
        add("messages joined by line feeds", "create", 400,
            R"({"message":["apiKey is short","label is long"]})", "error:apiKey is short\nlabel is long");
        // A message that is present but empty is taken as it is: the fallback "Order was
        // rejected." does not replace it. The empty list in the next row joins to the same empty
        // text.
        add("an empty message is still a failure", "placeOrder", 400, R"({"message":""})", "error:");
        add("an empty message list", "placeOrder", 400, R"({"message":[]})", "error:");
        // A number is neither a text nor a list of texts, so it counts as no message and the
        // fallback is used.
        add("a number message", "cancelOrder", 400, R"({"message":42})", "error:Could not cancel the order.");
        // Just the "message" key is read; a text under "error" does not reach the user.
        add("no message", "exchangeWithdraw", 400, R"({"error":"x"})",
            "error:The withdrawal request failed.");
        add("an HTML page", "balances", 502, "<html>Bad Gateway</html>",
            "error:Could not fetch balances from the exchange.");
        add("a pair with the message", "orderbook", 429, R"({"message":"Slow down."})", "error:Slow down.");
        add("TP/SL refused", "setPositionTpSl", 400, R"({"message":"Below the mark."})",
            "error:Below the mark.");
        add("preferences refused", "alertPrefs", 403, R"({"message":"no"})", "error:no");
        // The catalog ignores the service's message and keeps its fixed text, unlike the
        // preferences in the row above, which pass "no" on.
        add("catalog refused", "availableExchanges", 403, R"({"message":"no"})",
            "error:Could not load the available exchanges.");
    }

    void statuses()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        answer(call, Reply{.status = status, .body = body});
        QFETCH(QString, outcome);
        // Expected warnings are announced in advance. Qt Test also fails a row whose announced
        // message does not appear, so this checks that refusals are logged, and the rows that end
        // in "ok" must not announce one.
        if (outcome.startsWith(QLatin1String("error:")))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^❌ .* failed: ")));

        // A plain id suffices here, as the encoding is covered by requests().
        QCOMPARE(run(call, QStringLiteral("c1")), outcome);

        // A 401 renews the session and the call goes once more: the call, the refresh, the call again.
        QCOMPARE(_service.requests().size(), status == 401 ? 3 : 1);
        // Two signs that the session survived: the expiry handler did not run, and a token can
        // still be had.
        QCOMPARE(_expiries, 0);
        QVERIFY(await(AuthService::getToken()));
    }

    void refusedListsAreLogged_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("outcome");
        // The log line holds the status and the raw body, "503 down", while the outcome carries
        // neither. For the connections the text is even empty, so the log is the one place that
        // tells why the call failed.
        QTest::newRow("connections") << QStringLiteral("list")
                                     << QStringLiteral("❌ Connections failed: 503 down")
                                     << QStringLiteral("error:");
        QTest::newRow("catalog") << QStringLiteral("availableExchanges")
                                 << QStringLiteral("❌ Exchange catalog failed: 503 down")
                                 << QStringLiteral("error:Could not load the available exchanges.");
    }

    void refusedListsAreLogged()
    {
        QFETCH(QString, call);
        QFETCH(QString, line);
        answer(call, Reply{.status = 503, .body = "down"});
        // A plain string must match the whole message, unlike the pattern in statuses(), so the
        // wording of the line is fixed here.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        QTEST(run(call), "outcome");
    }

    // What a 200 reply of another shape gives: an empty value, or a failure of the wrong shape.
    void replyShapes_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");

        const auto add = [](const char *name, const char *call, const char *body, const char *outcome) {
            QTest::newRow(name) << QString::fromLatin1(call) << QByteArray(body)
                                << QString::fromUtf8(outcome);
        };
        // An account's records that are not an object are not known, never an empty account.
        const char *unexpected = "wrongShape:Unexpected response. Please try again.";
        // Null, a list and a text are each refused. Showing such replies as a zero balance would
        // tell users that their money is gone.
        add("balances, data null", "balances", R"({"data":null})", unexpected);
        add("balances, data a list", "balances", R"({"data":[1]})", unexpected);
        add("balances, data a text", "balances", R"({"data":"oops"})", unexpected);
        add("positions, no data", "positions", R"({})", unexpected);
        add("positions, data an empty list", "positions", R"({"data":[]})", unexpected);
        add("orders, data a text", "orders", R"({"data":"x"})", unexpected);
        add("orders, data null", "orders", R"({"data":null})", unexpected);
        // The counterpart of the rows above: a proper object with an empty list is a known, empty
        // account and succeeds with 0 entries.
        add("balances, an empty account", "balances", R"({"data":{"totalValueUsd":0,"balances":[]}})",
            "value:0");
        // Balances are strict about their entries: one that is not an object fails the whole
        // reply. Transfers in the next row skip such entries, so 1 and "x" drop out and one of
        // three remains.
        add("balances, holding a number", "balances", R"({"data":{"balances":[1]}})",
            "wrongShape:Unexpected response. Please try again.");
        add("transfers, objects only", "transfers", R"({"data":{"transfers":[1,{"asset":"BTC"},"x"]}})",
            "value:1");
        add("transfers, not a list", "transfers", R"({"data":{"transfers":{}}})", "value:0");
        // Skipping applies to entries that are not objects. An object that does not fit is an
        // error, and the good transfer before it is not returned on its own.
        add("transfers, one malformed fails them all", "transfers",
            R"({"data":{"transfers":[{"asset":"BTC"},{"amount":"5"}]}})",
            "wrongShape:Unexpected response. Please try again.");
        // The asset list may be missing and then reads as empty, whereas the address in the next
        // row must be there, since there is nothing sensible to show in its place.
        add("deposit assets, no list", "depositAssets", R"({"data":null})", "value:0");
        add("deposit address, data null", "depositAddress", R"({"data":null})",
            "wrongShape:Unexpected response. Please try again.");
        add("net worth, data a list", "networthHistory", R"({"data":[]})",
            "wrongShape:Unexpected response. Please try again.");
        add("net worth", "networthHistory", R"({"data":{"points":[{"t":1,"usd":2}]}})", "value:1");
        add("profile, no data", "traderProfile", R"({})",
            "wrongShape:Unexpected response. Please try again.");
        add("order book, data null", "orderbook", R"({"data":null})",
            "wrongShape:Unexpected response. Please try again.");
        add("markets, objects only", "markets", R"({"data":{"markets":[{"symbol":"A"},2]}})", "value:1");
        // The same split as for transfers: the number 2 in the row above is skipped, but an object
        // whose price is a text instead of a number fails the reply.
        add("markets, price a text", "markets", R"({"data":{"markets":[{"price":"1"}]}})",
            "wrongShape:Unexpected response. Please try again.");
        // Both histories read a missing list as no entries, even when "data" itself is absent as
        // in the next row.
        add("trade history, no list", "orderHistory", R"({"data":{}})", "value:0");
        add("position history, no data", "positionHistory", R"({})", "value:0");
        add("pnl calendar, bad date", "pnlCalendar", R"({"data":{"days":[{"date":"today"}]}})",
            "wrongShape:Unexpected response. Please try again.");
        // The single entry is not an object and is skipped, which leaves a successful but empty
        // board.
        add("leaderboard, list of a number", "leaderboard", R"({"data":{"entries":[3]}})", "value:0");
        // Connections need "data" to be a list. An empty one means that there are no connections;
        // an object or a missing key, as in the next rows, is a failure.
        add("connections, empty", "list", R"({"data":[]})", "value:0");
        add("connections, data an object", "list", R"({"data":{}})",
            "wrongShape:Unexpected response. Please try again.");
        add("connections, no data", "list", R"({})", "wrongShape:Unexpected response. Please try again.");
        // One bad entry fails the list although the other connection is readable, so a user is not
        // shown a shortened list as if it were complete.
        add("connections, holding a number", "list", R"({"data":[{"id":"a"},1]})",
            "wrongShape:Unexpected response. Please try again.");
        // Entries marked as unsupported stay in the result, and so does one that lacks the mark:
        // both are counted.
        add("catalog keeps unsupported entries", "availableExchanges",
            R"({"data":[{"slug":"a","supported":false},{"slug":"b"}]})", "value:2");
        add("preferences, data null", "alertPrefs", R"({"data":null})",
            "wrongShape:Unexpected response. Please try again.");
        // An empty object is accepted and fills in defaults; the 5 is the default step, as the
        // reply has none.
        add("preferences, empty object", "alertPrefs", R"({"data":{}})", "value:5");
        add("saved preferences, no data", "saveAlertPrefs", R"({"message":"saved"})",
            "wrongShape:Unexpected response. Please try again.");
        // The value reported is the one in the reply, so saving needs the preferences back; the
        // row above shows that a mere confirmation message is not enough.
        add("saved preferences", "saveAlertPrefs", R"({"data":{"pnlStepPct":2.5}})", "value:2.5");
        add("body not JSON", "balances", "<html></html>",
            "wrongShape:Unexpected response. Please try again.");
        add("body a list", "positions", "[1]", "wrongShape:Unexpected response. Please try again.");
        add("preferences, body not JSON", "alertPrefs", "ok",
            "wrongShape:Unexpected response. Please try again.");
        // Calls that return Accepted are judged by their status alone, so an unreadable page with
        // a 200 still counts as done.
        add("a change does not read the body", "create", "<html></html>", "ok");
    }

    void replyShapes()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, body);
        answer(call, Reply{.status = 200, .body = body});
        QTEST(run(call, QStringLiteral("c1")), "outcome");
    }

    // Without a token nothing is sent, and each call answers for a missing session.
    void signedOut_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("outcome");
        // The catalog gives its own text for a missing session too, in line with the refused row
        // in statuses_data(). The other calls tell the user to sign in again.
        for (const QString &call : plainCalls())
            QTest::addRow("%s", qPrintable(call))
                << call
                << (call == QLatin1String("availableExchanges")
                        ? QStringLiteral("error:Could not load the available exchanges.")
                        : kSessionExpired);
    }

    void signedOut()
    {
        QFETCH(QString, call);
        QVERIFY(signOut());
        // Clears the record after signing out, so that the last check sees just what the call
        // itself sends.
        _service.clearRequests();
        QTEST(run(call), "outcome");
        QVERIFY(_service.requests().isEmpty());
    }

    // Without a reply each call fails with the text its screens show then.
    void noReplyFails_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("outcome");
        const QString brief = QStringLiteral("Connection error.");
        // Lists the calls with a text of their own; the others fall back to kConnectionErrorText
        // through the default of value() below. Some differ from the refusal texts by one word:
        // position history, PnL history and the leaderboard say "load" here but "fetch" in
        // statuses_data(), so the two tables cannot be merged.
        const QHash<QString, QString> texts{
            {QStringLiteral("orders"), brief},
            {QStringLiteral("depositAssets"), QStringLiteral("Could not fetch the asset list.")},
            {QStringLiteral("networthHistory"), QStringLiteral("Could not load net worth.")},
            {QStringLiteral("orderbook"), brief},
            {QStringLiteral("orderHistory"), QStringLiteral("Could not fetch trade history.")},
            {QStringLiteral("setPositionTpSl"), brief},
            {QStringLiteral("positionHistory"), QStringLiteral("Could not load position history.")},
            {QStringLiteral("pnlCalendar"), QStringLiteral("Could not load PnL history.")},
            {QStringLiteral("leaderboard"), QStringLiteral("Could not load the leaderboard.")},
            {QStringLiteral("traderProfile"), QStringLiteral("Could not load this profile.")},
        };
        for (const QString &call : plainCalls())
            QTest::addRow("%s", qPrintable(call))
                << call << QStringLiteral("noReply:") + texts.value(call, kConnectionErrorText);
    }

    void noReplyFails()
    {
        QFETCH(QString, call);
        // Cuts the connection after init() has signed in, so the call has a session and fails for
        // want of a reply, not for want of a token.
        reachNobody();
        // Calls without a reply log "error: ", whereas refused ones log "failed: ". The pattern
        // keeps the two kinds apart.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^❌ .* error: ")));
        QTEST(run(call), "outcome");
    }

    // A segment that is empty or names another resource is never sent.
    void unsendableIdsFail_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("outcome");
        // With an empty id the path would end at the collection instead of naming one connection.
        QTest::newRow("remove, empty") << QStringLiteral("remove") << QString()
                                       << QStringLiteral("error:Could not remove the connection.");
        // URL handling resolves dot segments, so "connections/../balances" would become
        // "exchange/balances", another resource. Percent-encoding does not help, since dots are
        // not encoded.
        QTest::newRow("balances, dots")
            << QStringLiteral("balances") << QStringLiteral("..")
            << QStringLiteral("error:Could not fetch balances from the exchange.");
        QTest::newRow("setPositionTpSl, empty") << QStringLiteral("setPositionTpSl") << QString()
                                                << QStringLiteral("error:Could not update TP/SL.");
        QTest::newRow("traderProfile, dot") << QStringLiteral("traderProfile") << QStringLiteral(".")
                                            << QStringLiteral("error:Could not load this profile.");
        // The connection id is a good one; it is the order id inside the call that is empty.
        QTest::newRow("cancelOrder, empty order id") << QStringLiteral("cancelOrder no order id") << kId
                                                     << QStringLiteral("error:Could not cancel the order.");
    }

    void unsendableIdsFail()
    {
        QFETCH(QString, call);
        QFETCH(QString, id);
        QTEST(run(call, id), "outcome");
        QVERIFY(_service.requests().isEmpty());
    }

    // The demo account against the stand-in's own data, as a new user would go through it.
    void demoAccount()
    {
        ExchangeService exchange;
        const auto connections = await(exchange.list());
        QVERIFY(connections);
        // The exact count and the order both matter: the first connection is used as the spot
        // account and the second as the futures account below.
        QCOMPARE(connections->size(), 2);
        const ExchangeConnection spot = connections->at(0);
        const ExchangeConnection futures = connections->at(1);
        QCOMPARE(spot.label, QStringLiteral("Main spot"));
        QCOMPARE(futures.exchangeName, QStringLiteral("Orbix Futures"));

        const auto balances = await(exchange.balances(spot.id));
        QVERIFY(balances);
        QVERIFY(balances->balances.size() >= 10);
        QVERIFY(balances->totalValueUsd > 0);
        QVERIFY(balances->fetchedAt);
        QVERIFY(await(exchange.transfers(spot.id))->size() >= 200);
        QVERIFY(await(exchange.orders(spot.id))->orders.size() >= 100);
        // A spot account holds no positions, yet the call succeeds with an empty list and does not
        // fail.
        QVERIFY(await(exchange.positions(spot.id))->positions.isEmpty());

        const auto positions = await(exchange.positions(futures.id));
        QVERIFY(positions);
        QVERIFY(positions->positions.size() >= 3);
        const ExchangePosition position = positions->positions.first();
        QVERIFY(position.isLong());
        // Sets a stop loss of 1 and no take profit, then reads the positions anew in the next
        // check, so the change must have been stored and not just accepted.
        QVERIFY(
            await(exchange.setPositionTpSl(futures.id, position.symbol, position.id, std::nullopt, 1)).ok());
        QCOMPARE(await(exchange.positions(futures.id))->positions.first().sl, 1.0);
        QVERIFY(!await(exchange.pnlCalendar(futures.id))->isEmpty());
        QVERIFY(await(exchange.positionHistory(futures.id))->size() >= 200);

        // XRP is an asset whose deposit address comes with a memo, so this checks that the memo
        // survives parsing.
        const auto address = await(exchange.depositAddress(spot.id, QStringLiteral("XRP")));
        QVERIFY(address);
        QVERIFY(!address->networks.first().memo.isEmpty());
        QCOMPARE(await(exchange.exchangeWithdraw(spot.id, QStringLiteral("USDT"), QStringLiteral("TRC20"),
                                                 QStringLiteral("TXyz"), 2, {}))
                     .error(),
                 QStringLiteral("The minimum withdrawal is 10 USDT."));

        const auto leaders = await(exchange.leaderboard(30));
        QVERIFY(leaders);
        QCOMPARE(leaders->size(), 12);
        QCOMPARE(leaders->first().rank, 1);
        // Asks for the signed-in user's own profile, which the reply has to mark as such.
        const auto self = await(exchange.traderProfile(QStringLiteral("demo"), 90));
        QVERIFY(self);
        QVERIFY(self->isSelf);
        QCOMPARE(await(exchange.traderProfile(QStringLiteral("nobody"), 7)).error(),
                 QStringLiteral("Trader not found."));
    }

    void demoOrdersAndBooks()
    {
        ExchangeService exchange;
        const QString spot = await(exchange.list())->first().id;
        const QString symbol = QStringLiteral("ETHUSDT");
        const auto markets = await(exchange.markets(spot));
        QVERIFY(markets);
        QVERIFY(std::any_of(markets->begin(), markets->end(),
                            [&](const Market &market) { return market.symbol == symbol; }));

        // Reads the book twice in a row: the check below wants the best ask to differ in price or
        // quantity, so a fixed or cached book would fail.
        const auto first = await(exchange.orderbook(spot, symbol));
        const auto second = await(exchange.orderbook(spot, symbol));
        QVERIFY(first && second);
        QCOMPARE(first->asks.size(), 15);
        // Buying takes the ask and selling takes the bid, so the buy price lies above the sell
        // price by the spread.
        QVERIFY(first->buyPrice > first->sellPrice);
        QVERIFY(first->asks.first().price != second->asks.first().price ||
                first->asks.first().quantity != second->asks.first().quantity);

        // The limit of 1000 has to leave the order unfilled, since the following steps find it
        // among the open orders and cancel it.
        QVERIFY(await(exchange.placeOrder(spot, symbol, OrderSide::buy, OrderType::limit,
                                          QStringLiteral("0.01"), QStringLiteral("1000")))
                    .ok());
        const auto open = await(exchange.orders(spot, symbol));
        QVERIFY(open);
        // Relies on the newest order coming first; the price check on the next line confirms that
        // it is the one just placed.
        const ExchangeOrder placed = open->orders.first();
        QCOMPARE(placed.price, 1000.0);
        QVERIFY(placed.isBuy());
        QVERIFY(await(exchange.cancelOrder(spot, placed.orderId, symbol)).ok());
        // A second cancel of the same order must fail, which shows that the first one took effect.
        // The history then has the order on top as cancelled.
        QCOMPARE(await(exchange.cancelOrder(spot, placed.orderId, symbol)).error(),
                 QStringLiteral("Order not found."));
        QCOMPARE(await(exchange.orderHistory(spot, symbol))->first().status, QStringLiteral("CANCELED"));
    }

    void demoConnectionsAndPreferences()
    {
        ExchangeService exchange;
        const auto catalog = await(exchange.availableExchanges());
        QVERIFY(catalog);
        QCOMPARE(catalog->size(), 4);
        // An exchange that is not supported is refused with the service's own message. It must add
        // nothing, because the count of 3 below allows for the two demo connections and one new
        // one.
        QCOMPARE(await(exchange.create(QStringLiteral("meridian"), QStringLiteral("abcdefghijklmnop1234"),
                                       QStringLiteral("secretsecretsecret"), {}))
                     .error(),
                 QStringLiteral("Meridian is not supported yet."));
        QVERIFY(await(exchange.create(QStringLiteral("northwind"), QStringLiteral("abcdefghijklmnop1234"),
                                      QStringLiteral("secretsecretsecret"), QStringLiteral("Test")))
                    .ok());
        const auto connections = await(exchange.list());
        QCOMPARE(connections->size(), 3);
        const QString added = connections->last().id;
        // The hint keeps the first four and last four characters of the key:
        // "abcdefghijklmnop1234" becomes "abcd…1234". The full key is not shown.
        QCOMPARE(connections->last().apiKeyHint, QStringLiteral("abcd…1234"));
        QVERIFY(await(exchange.remove(added)).ok());
        QCOMPARE(await(exchange.remove(added)).error(), QStringLiteral("Connection not found."));

        AlertPrefs prefs = *await(exchange.alertPrefs());
        // Flips the current value instead of setting a fixed one, so the later read cannot match
        // by chance if nothing was saved.
        prefs.autoBreakeven = !prefs.autoBreakeven;
        prefs.breakevenTriggerPct = 2;
        // First the reply to the save is checked, then a separate read, so both the echo and the
        // stored state must be right.
        QCOMPARE(await(exchange.saveAlertPrefs(prefs))->breakevenTriggerPct, 2.0);
        QCOMPARE(await(exchange.alertPrefs())->autoBreakeven, prefs.autoBreakeven);
        // A step of 0 is out of range, so saving must fail. The other fields are unchanged since
        // the successful save, which leaves the step as the reason.
        prefs.pnlStepPct = 0;
        QVERIFY(!await(exchange.saveAlertPrefs(prefs)));
    }
};

} // namespace talvix

// The class is declared with Q_OBJECT in a source file, so its moc output has to be included here,
// after the class definition, or the meta-object code would be missing at link time.
TALVIX_TEST(talvix::ExchangeServiceTest);

#include "exchange-service-test.moc"
