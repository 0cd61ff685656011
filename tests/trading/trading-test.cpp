/*
 * Runs the trading desk, its cards and dialogs, and the trade settings page against the fixture's
 * demo service, and checks what they show and which requests they send. A typical test overrides a
 * route of `_service`, shows a page, waits with QTRY macros until the polls have brought their
 * data, acts on widgets found by object name, then reads the desk, the texts and the recorded
 * requests. initTestCase() shortens the static poll intervals and reads the connections once,
 * while init() seeds the exchange data anew before each test row. Overrides have to be in place
 * before the page that asks for them is shown. The calculations of the cards (depth, risk,
 * targets, margin) are tested as plain functions, without a page.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/json-reader.h"
#include "core/number-text.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "notifications/alert-prefs-replies.h"
#include "screens/exchange/exchange-overview.h"
#include "screens/trading/order-book-card.h"
#include "screens/trading/order-card.h"
#include "screens/trading/risk-calculator-dialog.h"
#include "screens/trading/tp-sl-editor.h"
#include "screens/trading/tp-sl-gauge.h"
#include "screens/trading/trade-orders.h"
#include "screens/trading/trade-panel.h"
#include "screens/trading/trade-settings-screen.h"
#include "screens/trading/trading-desk.h"
#include "screens/trading/unrealized-pnl-card.h"
#include "services/api-client.h"
#include "services/exchange/exchange-account.h"
#include "services/shared-texts.h"
#include "services/shell/currency.h"
#include "services/trading/trade-desk.h"
#include "trading/desk-replies.h"
#include "widgets/accessible-alerts.h"
#include "widgets/animated-count.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/filter-chip.h"
#include "widgets/load-state-view.h"
#include "widgets/scroll-column.h"
#include "widgets/split-row.h"
#include "widgets/switch-button.h"
#include "widgets/table-search-field.h"
#include "widgets/text-view.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {
// 40 px wider than the 1200 that the tests give to ScrollColumn, so the column has room for its
// full width.
const QSize kPanelSize{1240, 900};

// Levels made here differ in their third field alone, the one the running sums of depthFractions()
// are taken over; the two 1s carry no meaning.
DepthLevel level(double total)
{
    return {1, 1, total};
}
} // namespace

// Qt Test pairs a slot X_data() with X() and runs X() once per row of the data, with init() and
// cleanup() around each run, so a row can't rely on what the row before it placed or typed. The
// helpers that build pages return null or a marker text when a page doesn't come up, which lets
// the test fail at a check of its own.
class TradingTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Filled once by initTestCase() and read through connection(). The list outlives the sign-out
    // that follows it, since the ids of the seeded connections are expected to be the same after
    // each init().
    QList<ExchangeConnection> _connections;

    // Hands out a copy, so a caller may keep it while the list stays untouched. The id has to be
    // one of those that initTestCase() loaded; the tests use kSpot and kFutures.
    ExchangeConnection connection(const QString &id) const
    {
        return *std::find_if(_connections.cbegin(), _connections.cend(),
                             [&id](const ExchangeConnection &c) { return c.id == id; });
    }

    // The spot connection's account, loaded with these balances, which the service keeps giving.
    ExchangeAccount *accountWith(const QList<ExchangeHolding> &holdings, QObject *owner)
    {
        // The override comes before load(), or the account would take in the demo's own balances
        // first.
        fixBalances(_service, holdings);
        auto *account = new ExchangeAccount(connection(kSpot));
        // The panel built on this account keeps working with it, so the account is tied to the
        // page that holds them both and goes when the page goes.
        account->setParent(owner);
        await(account->load());
        // A load that failed leaves no balances; null tells the caller so, while the account
        // itself stays with its owner.
        return account->balances() ? account : nullptr;
    }

    // How often the spot connection's balances were asked for.
    qsizetype balancesAsked() const
    {
        // The count runs over the whole test, the first load included, so a test that wants the
        // reloads caused by an action takes the difference to an earlier count.
        return _service.requestsTo(spotPath(QStringLiteral("balances"))).size();
    }

    // A panel of the spot connection on its own page, with fixed balances.
    TradePanel *showPanel(const QList<ExchangeHolding> &holdings)
    {
        // Made before the account, because it becomes the account's parent.
        auto *scroll = new ScrollColumn(1200);
        ExchangeAccount *account = accountWith(holdings, scroll);
        // No page has taken the column yet at this point, so it is deleted here, and the account,
        // its child, goes with it.
        if (!account) {
            delete scroll;
            return nullptr;
        }
        auto *panel = new TradePanel(*account);
        scroll->column()->addWidget(panel);
        // The stretch takes up the height left over, so the panel keeps to the top at its own
        // height.
        scroll->column()->addStretch(1);
        // Null also when the page doesn't show. The data of the market may still be on its way: a
        // test that needs the book or the orders waits for them, or uses openPanel().
        return showPage(scroll, kPanelSize) ? panel : nullptr;
    }

    // The same, once its market, book, orders and history are in.
    TradePanel *openPanel(const QList<ExchangeHolding> &holdings)
    {
        TradePanel *panel = showPanel(holdings);
        // Three separate replies have to be in: the book, the open orders and the history. Without
        // this wait a test could act on a card that is still empty.
        const auto loaded = [panel] {
            const TradeDesk &desk = panel->desk();
            return desk.book() && desk.orders() && desk.history();
        };
        // The pointer is tested first, so `loaded` isn't run on a panel that never came; null
        // covers both that and a wait that ran out.
        return panel && testing::waitFor(loaded) ? panel : nullptr;
    }

    // The preference pages' builder, once its load is over.
    AlertPrefsBuilder *openPrefs(AlertPrefsPage *page)
    {
        // The page has to be shown before its builder is asked for.
        if (!showPage(page, {900, 800}))
            return nullptr;
        AlertPrefsBuilder *builder = page->builder();
        // The end of the load says nothing about its success; tests that need the preferences set
        // the GET override beforehand.
        if (!testing::waitFor([builder] { return !builder->isLoading(); }))
            return nullptr;
        return builder;
    }

    // The overview of `connection` on `tab` with the trading desk's views in it.
    static ExchangeOverview *overviewWithDesk(const ExchangeConnection &connection, int tab)
    {
        // The overview takes its desk views from this set, so addTradingDesk() has to fill it
        // before the overview is made. Tab 0 is where these tests find the futures positions, tab
        // 2 the trade panel.
        ExchangeViews views;
        addTradingDesk(views);
        return new ExchangeOverview(connection, tab, views);
    }

    // The P&L card's margin line over the futures connection's one open `position`, `total` its P&L.
    QString marginLine(const QJsonObject &position, double total)
    {
        // The reply carries the total apart from the position's own P&L, as two fields; callers
        // pass the same figure for both.
        _service.override(
            "GET", route(QStringLiteral("positions")),
            Reply::json(QJsonObject{{"totalUnrealizedPnl", total}, {"positions", QJsonArray{position}}}));
        auto *scroll = new ScrollColumn(1200);
        auto *overview = overviewWithDesk(connection(kFutures), 0);
        scroll->column()->addWidget(overview);
        // Looks the card up anew at each call, because it comes into being only once the positions
        // have loaded.
        const auto card = [this] { return findShown<QWidget>(QStringLiteral("unrealizedPnlBreakdown")); };
        // The marker text makes the caller's comparison fail with a readable reason, where going
        // on would search inside a card that isn't there.
        if (!showPage(scroll, kPanelSize) || !testing::waitFor([&card] { return card() != nullptr; }))
            return QStringLiteral("<no P&L card>");
        return textOf(card(), QStringLiteral("pnlMargin"));
    }

    // The preferences are read and written at one path, so the GETs are left out here. The order
    // of the list is the order of sending, which breakevenSavesInOrder() depends on.
    QList<double> sentTriggers() const
    {
        QList<double> sent;
        for (const RecordedRequest &request : _service.requestsTo(kPrefsPath)) {
            if (request.method == "PUT")
                sent << request.body.toObject().value(QStringLiteral("breakevenTriggerPct")).toDouble();
        }
        return sent;
    }

private slots:
    // Runs once, before the first test. The intervals are static members, so they are set before a
    // desk exists, and the sign-in here serves to read the connections alone: it is undone at the
    // end, as init() signs in for itself.
    void initTestCase()
    {
        testing::keepWebEngineOffline();
        // Short enough that a test waiting for several polls is done in well under a second. Tests
        // that change an interval or a deadline have to put it back, since these values hold for
        // the whole run.
        TradeDesk::bookInterval = 150ms;
        TradeDesk::ordersInterval = 150ms;
        // A toast that stays for a minute can't vanish between the action that raises it and the
        // check that reads it.
        AppToast::lifetime = 60s;
        signIn();
        _connections = *await(ExchangeService().list());
        QVERIFY(signOut());
    }

    // Orders placed, trades filled and targets saved live in the service's exchange data, so a
    // fresh object is seeded for the user before signing in. Signing in first could let the app
    // load data that is then replaced under it.
    void init()
    {
        _service.data().exchange = standin::ExchangeData();
        _service.data().exchange.seed(_service.data().user);
        signInAfresh();
    }

    // A teardown that fails counts as a failure of the test that just ran, and doesn't surface
    // later in another one.
    void cleanup() { QVERIFY(tearDown()); }

    // --- The order book

    void depthFractions_data()
    {
        // Each fraction is the sum of the totals up to its level over the sum of them all. For 1,
        // 2, 4 the running sums are 1, 3 and 7, which gives 1/7, 3/7 and 1.
        QTest::addColumn<QList<double>>("totals");
        QTest::addColumn<QList<double>>("fractions");
        QTest::newRow("running sum over the deepest")
            << QList<double>{1, 2, 4} << QList<double>{1.0 / 7, 3.0 / 7, 1};
        // Eleven levels go in and nine fractions come out. The two 50s count neither in the result
        // nor in the divisor: the sum is 9, so the first fraction is 1/9 and not 1/109.
        QTest::newRow("only nine levels")
            << QList<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 50, 50}
            << QList<double>{1.0 / 9, 2.0 / 9, 3.0 / 9, 4.0 / 9, 5.0 / 9, 6.0 / 9, 7.0 / 9, 8.0 / 9, 1};
        // The sum is 0 here, and dividing by it would give NaN; the bars are expected to be empty.
        QTest::newRow("nothing deep") << QList<double>{0, 0} << QList<double>{0, 0};
        QTest::newRow("no levels") << QList<double>{} << QList<double>{};
    }

    // The sizes are compared before the values, so the loop can index both lists by the same
    // number.
    void depthFractions()
    {
        QFETCH(QList<double>, totals);
        QFETCH(QList<double>, fractions);
        QList<DepthLevel> levels;
        for (const double total : totals)
            levels << level(total);
        const QList<double> shown = OrderBookCard::depthFractions(levels);
        QCOMPARE(shown.size(), fractions.size());
        // qFuzzyCompare() compares relative to the smaller value and so can't match a tiny
        // difference against 0. Adding 1 to both sides keeps the "nothing deep" row usable. The
        // index is printed when a level differs.
        for (qsizetype i = 0; i < shown.size(); ++i)
            QVERIFY2(qFuzzyCompare(1 + shown.at(i), 1 + fractions.at(i)), qPrintable(QString::number(i)));
    }

    // BTCUSDT when the list has it, written so; else the first market; nothing from an empty list.
    void marketSelection_data()
    {
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QString>("selected");
        QTest::newRow("BTCUSDT second") << QStringList{"ETHUSDT", "BTCUSDT"} << "BTCUSDT";
        QTest::newRow("without BTCUSDT") << QStringList{"SOLUSDT", "ETHUSDT"} << "SOLUSDT";
        // The match on the symbol is exact: "btcusdt" isn't taken for BTCUSDT, so the first of the
        // list, ETHUSDT, is chosen.
        QTest::newRow("btcusdt in lower case") << QStringList{"ETHUSDT", "btcusdt"} << "ETHUSDT";
        QTest::newRow("no markets") << QStringList{} << "";
    }

    // The selection is the desk's own, made when the list arrives; nothing is clicked here. An
    // empty list is an answer too, so `markets()` gets a value even then, while `market()` stays
    // empty.
    void marketSelection()
    {
        QFETCH(QStringList, symbols);
        QJsonArray markets;
        for (const QString &symbol : symbols) {
            // The helper is given the base coin, so the last four characters, the quote, are cut
            // off: "btcusdt" becomes "BTC". The symbol is then overwritten with the row's own
            // spelling, as the row is about that spelling.
            QJsonObject market = marketJson(symbol.chopped(4).toUpper(), 100);
            market.insert(QStringLiteral("symbol"), symbol);
            markets.append(market);
        }
        _service.override("GET", route(QStringLiteral("markets")),
                          Reply::json(QJsonObject{{"markets", markets}}));
        TradePanel *panel = showPanel({});
        QTRY_VERIFY(panel->desk().markets().has_value());
        QTEST(panel->desk().market() ? panel->desk().market()->symbol : QString(), "selected");
        if (symbols.isEmpty()) {
            // 400 ms hold more than two of the 150 ms book intervals, so a desk that polled
            // without a market would have been seen.
            QTest::qWait(400); // polls of the book would have gone out by now
            QVERIFY(
                _service.requestsTo(kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/orderbook"))
                    .isEmpty());
        }
    }

    void compactNumbers_data()
    {
        // Figures from a thousand on are divided and get a letter, with two decimals in each case.
        // 1500 gives 1.50K and 3.2e9 gives 3.20B.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("thousands") << 1500.0 << "1.50K";
        // The unit is chosen from the value before rounding: 999.999 is below 1000, so it gets no
        // K, although two decimals then round it up to 1000.00.
        QTest::newRow("just below a thousand") << 999.999 << "1000.00";
        // The size without the sign picks the unit, and the sign is kept: -2,500,000 reads -2.50M.
        QTest::newRow("negative millions") << -2500000.0 << "-2.50M";
        QTest::newRow("billions") << 3.2e9 << "3.20B";
        QTest::newRow("zero") << 0.0 << "0.00";
    }

    void compactNumbers()
    {
        QFETCH(double, value);
        QTEST(compactFigureText(value), "text");
    }

    // The book of the market left behind answers after the new one's: it never replaces the new market's.
    void lateBookDropped()
    {
        // The 600 ms hold back the book of BTCUSDT, so that its reply is still on the way when the
        // market is changed.
        fixMarkets(_service, 600ms);
        TradePanel *panel = showPanel({holding(QStringLiteral("USDT"), 1000)});
        QTRY_VERIFY(panel->desk().market() && panel->desk().market()->symbol == QLatin1String("BTCUSDT"));
        // The switch has to wait until BTCUSDT's book was asked for. Done earlier, there would be
        // no late reply and the test would prove nothing.
        QTRY_VERIFY(
            !_service.requestsTo(kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/orderbook"))
                 .isEmpty());
        // The second market of the fixed list, ETHUSDT.
        panel->desk().selectMarket(panel->desk().markets()->at(1));
        QTRY_VERIFY(panel->desk().book().has_value());
        QCOMPARE(panel->desk().book()->symbol, QStringLiteral("ETHUSDT"));
        // The connection ends with this object, so the lambda, which writes to a local list, isn't
        // called after the test has returned.
        QObject watch;
        QStringList shown;
        connect(&panel->desk(), &TradeDesk::bookChanged, &watch,
                [panel, &shown] { shown << panel->desk().book()->symbol; });
        QTest::qWait(900);             // the late BTC book's delay
        // An empty list would pass the next check without showing anything, so at least one later
        // change of the book is asked for first.
        QTRY_VERIFY(!shown.isEmpty()); // and polls of ETH after it
        QVERIFY(!shown.contains(QStringLiteral("BTCUSDT")));
        // The card has to name the new market as well, not just the desk's data.
        QCOMPARE(findShown<QLabel>(QStringLiteral("bookSymbol"))->text().contains(QStringLiteral("ETH")),
                 true);
    }

    // A market of a symbol megabytes long: the symbol is read cut to a line, the service refuses its book
    // and orders, and the desk says why while it keeps asking; another market then works as ever.
    void unusableMarket()
    {
        // Far longer than a symbol could be: the request that carries it would be megabytes long
        // if the desk kept it whole.
        const QString huge = QString(3'000'000, QLatin1Char('X'));
        _service.override(
            "GET", route(QStringLiteral("markets")),
            Reply::json(QJsonObject{
                {"markets", QJsonArray{marketJson(huge, 1), marketJson(QStringLiteral("ETH"), 2500)}}}));
        const QString books = kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/orderbook");
        const QString orders = kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/orders");
        // Both routes refuse with the same text, so the book card and the orders card can each be
        // checked for showing the service's own reason.
        _service.override("GET", route(QStringLiteral("orderbook")), Reply::message(400, "Unknown symbol."));
        _service.override("GET", route(QStringLiteral("orders")), Reply::message(400, "Unknown symbol."));
        TradePanel *panel = showPanel({});
        QTRY_VERIFY(panel->desk().market().has_value());
        // The cut happens while the reply is read, so the rest of the desk works with a symbol of
        // exactly this length.
        QCOMPARE(panel->desk().market()->symbol.size(), JsonReader::kLineLength);
        QTRY_COMPARE(shownText(QStringLiteral("noBookData")), QStringLiteral("Unknown symbol."));
        // Kept for the last check as well: the same view has to leave its error state once another
        // market is chosen.
        auto *ordersBody = findShown<LoadStateView>(QStringLiteral("openOrdersBody"));
        QTRY_COMPARE(ordersBody->state(), LoadStateView::State::error);
        QCOMPARE(ordersBody->message(), QStringLiteral("Unknown symbol."));
        for (const QString &path : {books, orders}) {
            // The count is taken anew for each path, and two more requests are waited for; a
            // single one could have been sent before the refusal was handled.
            const qsizetype asked = _service.requestsTo(path).size();
            QTRY_VERIFY(_service.requestsTo(path).size() > asked + 1); // it keeps asking
            // The query carries the shortened symbol, so it stays below 300 characters although
            // the listed one had three million.
            QVERIFY(_service.requestsTo(path).last().query.toString().size() < 300);
        }

        _service.clearOverrides();
        // The desk still holds the two listed markets; index 1 is ETHUSDT, which the service knows
        // once the overrides are gone.
        panel->desk().selectMarket(panel->desk().markets()->at(1));
        QTRY_VERIFY(panel->desk().book().has_value());
        QTRY_VERIFY(panel->desk().orders().has_value());
        // Any state but the error will do, because whether orders are listed for this market isn't
        // the point here.
        QVERIFY(ordersBody->state() != LoadStateView::State::error);
    }

    // Markets that did not come say why, with "Retry", read out; they are asked again at the book's poll (or
    // on "Retry"), and once they come the desk picks its market and asks for its book.
    void marketListFails_data()
    {
        // `answered` separates a refusal with a text of its own from a reply that never comes,
        // which gets the app's general connection text. `byRetry` picks the way back.
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("byRetry");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused, then the poll") << true << false << "down";
        QTest::newRow("no reply, then the poll") << false << false << kConnectionErrorText;
        QTest::newRow("refused, then Retry") << true << true << "down";
    }

    // One path for both ways back: the list fails, the note and the alert give the reason, the
    // picker is off, then the service recovers and the list is asked for again by the poll or by
    // the click.
    void marketListFails()
    {
        QFETCH(bool, answered);
        QFETCH(bool, byRetry);
        QFETCH(QString, error);
        const QString markets = spotPath(QStringLiteral("markets"));
        if (answered)
            _service.override("GET", route(QStringLiteral("markets")),
                              Reply::message(500, QStringLiteral("down")));
        else
            _service.dropReplies("GET", route(QStringLiteral("markets")));
        // Listening starts before the panel is made, since the error may be announced while the
        // page is still coming up.
        QStringList alerts;
        QObject listening;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&alerts](QWidget *, const QString &text) { alerts << text; });
        // With an hour between polls, a list that arrives later can have been brought by the click
        // alone.
        if (byRetry)
            TradeDesk::bookInterval = 1h;
        TradePanel *panel = showPanel({});
        // Put back before the first check that can leave the test, or a failure would hand the
        // hour to the tests after this one.
        TradeDesk::bookInterval = 150ms;
        QVERIFY(panel);
        // The desk's error and the note on the page are checked apart: the first shows that the
        // failure was kept, the second that the card followed.
        QTRY_COMPARE(panel->desk().marketsError(), std::optional<QString>(error));
        QTRY_COMPARE(shownText(QStringLiteral("retryNoteText")), error);
        QVERIFY(alerts.contains(error));
        auto *picker = findShown<QAbstractButton>(QStringLiteral("marketPicker"));
        QCOMPARE(picker->accessibleName(), QStringLiteral("Select market"));
        // With no list there is nothing to pick from, and the name falls back to the general
        // prompt as no market can be named.
        QVERIFY(!picker->isEnabled());

        // Counted while the service still fails; the larger number further down then proves that a
        // new request brought the list.
        const qsizetype asked = _service.requestsTo(markets).size();
        _service.clearOverrides();
        if (byRetry)
            click(QStringLiteral("retryNoteButton"));
        QTRY_VERIFY(panel->desk().market() && panel->desk().market()->symbol == QLatin1String("BTCUSDT"));
        QVERIFY(_service.requestsTo(markets).size() > asked);
        QTRY_VERIFY(panel->desk().book().has_value());
        // Success has to clear the error of the desk and take the note off the page, and the
        // picker works again.
        QVERIFY(!panel->desk().marketsError());
        QCOMPARE(shownText(QStringLiteral("retryNoteText")), QString());
        QVERIFY(picker->isEnabled());
    }

    // A chosen market whose book the service refuses as unknown gives way, with a notice, to the first market
    // of a list asked for again; it is asked for no more.
    void vanishedMarket()
    {
        // The fixed list starts with BTCUSDT known; the overrides further down then take it away
        // while its book is on screen.
        fixMarkets(_service);
        TradePanel *panel = showPanel({});
        QTRY_VERIFY(panel->desk().book().has_value());
        QCOMPARE(panel->desk().market()->symbol, QStringLiteral("BTCUSDT"));
        const QString books = spotPath(QStringLiteral("orderbook"));
        // Books of all markets are asked for at one path, so the requests are told apart by their
        // `symbol` query item.
        const auto asked = [this, &books](const QString &symbol) {
            qsizetype count = 0;
            for (const RecordedRequest &request : _service.requestsTo(books))
                count += request.query.queryItemValue(QStringLiteral("symbol")) == symbol ? 1 : 0;
            return count;
        };
        // The service lists SOLUSDT and ETHUSDT now, and knows BTCUSDT no more.
        _service.override(
            "GET", route(QStringLiteral("markets")),
            Reply::json(QJsonObject{{"markets", QJsonArray{marketJson(QStringLiteral("SOL"), 150),
                                                           marketJson(QStringLiteral("ETH"), 2500)}}}));
        // The refusal depends on the symbol: 404 for BTCUSDT, a book for the others. A fixed 404
        // would refuse SOLUSDT too, and the desk could not settle on it.
        _service.override("GET", route(QStringLiteral("orderbook")), [](const RecordedRequest &r) {
            const QString symbol = r.query.queryItemValue(QStringLiteral("symbol"));
            return symbol == QLatin1String("BTCUSDT") ? Reply::message(404, QStringLiteral("Unknown market."))
                                                      : Reply::json(bookJson(symbol, 151, 149));
        });
        QTRY_VERIFY(panel->desk().market() && panel->desk().market()->symbol == QLatin1String("SOLUSDT"));
        QTRY_COMPARE(toastText(), QStringLiteral("BTCUSDT is no longer available; showing SOLUSDT."));
        // The desk has taken over the new list of two, and hasn't merely dropped one entry from
        // the old one.
        QCOMPARE(panel->desk().markets()->size(), 2);
        QTRY_VERIFY(panel->desk().book() && panel->desk().book()->symbol == QLatin1String("SOLUSDT"));
        // Both counts start after the switch, when the requests for BTCUSDT that led to it are
        // already in.
        const qsizetype btc = asked(QStringLiteral("BTCUSDT"));
        const qsizetype sol = asked(QStringLiteral("SOLUSDT"));
        QTRY_VERIFY(asked(QStringLiteral("SOLUSDT")) >= sol + 3); // the polls go on, for SOLUSDT only
        QCOMPARE(asked(QStringLiteral("BTCUSDT")), btc);
    }

    // A book refused as unknown while the market list cannot be had either is the service out of reach, not a
    // market gone: the market and what was typed stay, the list's text says why with "Retry", the polls go
    // on at their pace, and once the service answers the book and the orders come back.
    void bookRefusedWithTheListDown_data()
    {
        // With a refused list the note shows the service's text; without a reply it shows the
        // general connection text. In both rows the market has to survive.
        QTest::addColumn<bool>("listAnswers"); // refused as well, or no reply
        QTest::addColumn<QString>("error");
        QTest::newRow("the connection gone") << true << "Connection not found.";
        QTest::newRow("the list without reply") << false << kConnectionErrorText;
    }

    // The counterpart of vanishedMarket(): the book is refused with the same status, 404, but the
    // list that could confirm the loss of the market doesn't come. The desk may therefore not
    // change the market, and says nothing of a change.
    void bookRefusedWithTheListDown()
    {
        QFETCH(bool, listAnswers);
        QFETCH(QString, error);
        fixMarkets(_service);
        TradePanel *panel = showPanel({holding(QStringLiteral("USDT"), 1000)});
        QVERIFY(panel);
        TradeDesk &desk = panel->desk();
        // The test needs a good state to lose, so the book and the orders are awaited before
        // anything is refused.
        QTRY_VERIFY(desk.book().has_value() && desk.orders().has_value());
        // Stands for what the user has typed. A change of market could drop it, so it is compared
        // after the failure and once more after the recovery.
        desk.setAmount(true, QStringLiteral("0.002"));
        const QString books = spotPath(QStringLiteral("orderbook"));
        const QString orders = spotPath(QStringLiteral("orders"));
        _service.override("GET", route(QStringLiteral("orderbook")),
                          Reply::message(404, QStringLiteral("Connection not found.")));
        _service.override("GET", route(QStringLiteral("orders")),
                          Reply::message(404, QStringLiteral("Connection not found.")));
        if (listAnswers)
            _service.override("GET", route(QStringLiteral("markets")),
                              Reply::message(404, QStringLiteral("Connection not found.")));
        else
            _service.dropReplies("GET", route(QStringLiteral("markets")));
        QTRY_COMPARE(desk.marketsError(), std::optional<QString>(error));
        QTRY_COMPARE(shownText(QStringLiteral("retryNoteText")), error);
        // The service is asked at the book's pace, and nothing of what was chosen or typed is dropped.
        const qsizetype asked = _service.requests().size();
        // Three more requests on any path show that the polls haven't stopped on the error.
        QTRY_VERIFY(_service.requests().size() >= asked + 3);
        QCOMPARE(desk.market()->symbol, QStringLiteral("BTCUSDT"));
        QCOMPARE(desk.entry(true).amount, QStringLiteral("0.002"));
        // No toast: the notice of vanishedMarket() would claim a switch that didn't happen.
        QCOMPARE(toastText(), QString());

        _service.clearOverrides();
        // Counted after the overrides are gone, so the growth checked below comes from requests
        // that can succeed.
        const qsizetype booksBefore = _service.requestsTo(books).size();
        const qsizetype ordersBefore = _service.requestsTo(orders).size();
        QTRY_VERIFY(!desk.marketsError());
        QTRY_VERIFY(_service.requestsTo(books).size() > booksBefore &&
                    _service.requestsTo(orders).size() > ordersBefore);
        // The errors of the book and of the orders have to go as well; data from before the
        // failure would satisfy `has_value()` alone.
        QTRY_VERIFY(desk.book().has_value() && !desk.bookError() && !desk.ordersError());
        QCOMPARE(desk.market()->symbol, QStringLiteral("BTCUSDT"));
        QCOMPARE(desk.entry(true).amount, QStringLiteral("0.002"));
        QCOMPARE(shownText(QStringLiteral("retryNoteText")), QString());
    }

    // A book that the polls after it did not bring again is what the market was: its mark reads when it came
    // instead of "Live". The off-market warning stays through one failed poll and waits for a current book
    // after a second. Once the polls bring the book again, both are back.
    void staleBook()
    {
        // openPanel() guarantees a first book, so the mark starts from "Live".
        TradePanel *panel = openPanel({holding(QStringLiteral("USDT"), 1000)});
        QVERIFY(panel);
        TradeDesk &desk = panel->desk();
        QCOMPARE(shownText(QStringLiteral("bookMark")), QStringLiteral("Live"));
        // 8.7 % below the middle price, far enough off to raise the warning: at a middle of 50,000
        // the price written is 45,650. The desk's own precision is used, so the text is one the
        // field could hold.
        desk.setPrice(true, fixedText(desk.figures(true).mid * 0.913, desk.pricePrecision()));
        auto *warning = findShown<QWidget>(QStringLiteral("buyOffMarket"));
        QTRY_VERIFY(warning->isVisible());

        // What the card shows as the first failed poll is told (the card follows the desk before this does).
        std::optional<bool> keptThroughOne;
        QObject listening;
        // Looks at the very moment of the change; a check after a wait could already see the
        // second failed poll.
        connect(&desk, &TradeDesk::bookChanged, &listening, [&] {
            // The optional is filled once, at the first change that leaves the book not current.
            // Later failures don't overwrite it, and an empty value means that no failure was told
            // yet.
            if (!keptThroughOne && !desk.bookIsCurrent())
                keptThroughOne = warning->isVisible() && desk.figures(true).offMarketNotice().has_value();
        });
        _service.override("GET", route(QStringLiteral("orderbook")),
                          Reply::message(500, QStringLiteral("down")));
        QTRY_VERIFY(keptThroughOne.has_value());
        QVERIFY(*keptThroughOne);
        // From the second failed poll on the warning is gone, as a price can't be called off the
        // market by a book that may have moved.
        QTRY_VERIFY(!warning->isVisible());
        QVERIFY(!desk.bookIsCurrent());
        // The old book stays on screen; it is the mark that tells its age.
        QVERIFY(desk.book().has_value());
        // The time shown is the one the desk keeps for the last book that arrived, not the time of
        // the failed poll.
        QCOMPARE(shownText(QStringLiteral("bookMark")),
                 QStringLiteral("Last updated ") + desk.bookTime()->toString(QStringLiteral("HH:mm:ss")));
        QVERIFY(!warning->isVisible());
        QVERIFY(!desk.figures(true).offMarketNotice());
        shot(QStringLiteral("order-book-stale"), 300ms);

        _service.clearOverrides();
        QTRY_COMPARE(shownText(QStringLiteral("bookMark")), QStringLiteral("Live"));
        // The price typed is unchanged, so the warning has to return by itself with the first
        // current book.
        QTRY_VERIFY(warning->isVisible());
    }

    // A book poll that never answers holds the polls only until its deadline: the mark stops saying "Live",
    // the polls go on, and the first book that comes back makes it live again.
    void stalledBookPollIsGivenUp()
    {
        TradePanel *panel = openPanel({holding(QStringLiteral("USDT"), 1000)});
        QVERIFY(panel);
        TradeDesk &desk = panel->desk();
        QTRY_COMPARE(shownText(QStringLiteral("bookMark")), QStringLiteral("Live"));
        // The deadline is static and a failed check leaves the test early, so the guard puts the
        // old value back on each way out. It is made before the value is changed, because it
        // captures the value as it is now.
        const auto restore =
            qScopeGuard([was = ApiRequest::liveDeadline] { ApiRequest::liveDeadline = was; });
        ApiRequest::liveDeadline = 300ms;
        const QString books = spotPath(QStringLiteral("orderbook"));

        // With an hour's delay the reply can't come within the test; the poll ends by its deadline
        // of 300 ms.
        _service.override("GET", route(QStringLiteral("orderbook")), Reply{.delay = 1h}); // never, here
        const qsizetype before = _service.requestsTo(books).size();
        QTRY_VERIFY(!desk.bookIsCurrent());
        // Two more requests: the one that hangs and another after it. If a hanging poll held the
        // others for good, the count would stop at one.
        QTRY_VERIFY(_service.requestsTo(books).size() >= before + 2);
        // The exact time isn't compared here; staleBook() does that.
        QVERIFY(shownText(QStringLiteral("bookMark")).startsWith(QStringLiteral("Last updated ")));

        _service.clearOverrides();
        QTRY_COMPARE(shownText(QStringLiteral("bookMark")), QStringLiteral("Live"));
    }

    // The two sides of the book stand side by side from a card 620 px wide on, one under the other below.
    void bookSidesFrom620_data()
    {
        // Two rows on either side of the limit: 619 px stacks the sides, 620 px puts them side by
        // side.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("619") << 619 << false;
        QTest::newRow("620") << 620 << true;
    }

    void bookSidesFrom620()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        TradePanel *panel = openPanel({});
        QVERIFY(panel);
        // A card of its own, as a window without a layout around it, can be given a width to the
        // pixel; the card in the panel gets its width from the page. It works on the panel's desk
        // and is destroyed before the page is torn down.
        OrderBookCard card(panel->desk());
        card.resize(width, 700);
        card.show();
        auto *sides = card.findChild<SplitRow *>();
        QVERIFY(sides);
        // The width is awaited before the arrangement is judged, or the check could run on a size
        // that hasn't been applied yet.
        QTRY_COMPARE(card.width(), width);
        QTRY_COMPARE(sides->isSideBySide(), sideBySide);
    }

    // A tap on a level whose book went meanwhile (another market chosen, its book not come) writes nothing.
    void levelTappedWithoutABook()
    {
        TradePanel *panel = openPanel({});
        QVERIFY(panel);
        TradeDesk &desk = panel->desk();
        // Keeps the new market without a book, so the state under test lasts while the level is
        // tapped.
        _service.override("GET", route(QStringLiteral("orderbook")),
                          Reply::message(500, QStringLiteral("down")));
        desk.selectMarket(desk.markets()->at(1));
        // Choosing a market drops the old book at once, without waiting for a reply. Otherwise a
        // level could write the price of one market into the order for another.
        QVERIFY(!desk.book());
        const QString price = desk.entry(true).price;
        // Looked up with find() and not findShown(), because a level without a book may be hidden;
        // the click is sent to the button directly for the same reason.
        find<QAbstractButton>(QStringLiteral("bidLevel0"))->click();
        QCOMPARE(desk.entry(true).price, price);
    }

    // The demo book takes a step on every poll: the prices shown move.
    void bookMovesBetweenPolls()
    {
        TradePanel *panel = showPanel({});
        QTRY_VERIFY(panel->desk().book().has_value());
        // A copy of the first price; comparing the exact doubles is enough, since a book that
        // stood still would give the very same value.
        const double first = panel->desk().book()->buyPrice;
        QTRY_VERIFY(panel->desk().book()->buyPrice != first);
    }

    // --- Order entry

    void orderEntry_data()
    {
        // A row names either a chip or a text: chip 0 means that `typed` is entered, by keys or by
        // paste. `amount` is what the field ends up with, `pct` the share of the balance it comes
        // to.
        QTest::addColumn<bool>("limit");
        QTest::addColumn<bool>("buy");
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("pct");
        // USDT 1,000 and BTC 0.5 free; the limit price is the market's 50,000, the market buy price 50,010.
        QTest::newRow("limit buy 25 %") << true << true << 25 << "" << false << "0.005" << 25.0;
        // Half of 1,000 USDT at 50,010 buys 0.009998 BTC, which is written as 0.01. Going back,
        // 0.01 costs 500.10 USDT, or 50.01 %, which is why the test allows a small difference.
        QTest::newRow("market buy 50 %") << false << true << 50 << "" << false << "0.01" << 50.0;
        // A sale spends the coin, so the share is of the 0.5 BTC and the price has no part in it.
        QTest::newRow("sell 100 %") << true << false << 100 << "" << false << "0.5" << 100.0;
        QTest::newRow("sell 75 %") << false << false << 75 << "" << false << "0.375" << 75.0;
        // A number still being typed isn't corrected in the field. "1." counts as 1 BTC, twice the
        // 0.5 held, and the share stops at 100 %.
        QTest::newRow("typed 1.") << true << false << 0 << "1." << false << "1." << 100.0;
        QTest::newRow("typed .5") << true << false << 0 << ".5" << false << ".5" << 100.0;
        // 0.1 of 0.5 BTC is 20 %, a share below the limit that shows the reading of a leading
        // point.
        QTest::newRow("typed .1") << true << false << 0 << ".1" << false << ".1" << 20.0;
        // The text stays as typed, but it can't be read as a number, so it comes to a share of 0.
        QTest::newRow("typed 1.2.3 is no number") << true << false << 0 << "1.2.3" << false << "1.2.3" << 0.0;
        // The comma, the space and the letters are dropped and the digits stay: "0,01 BTC" turns
        // into "001", which is 1 BTC. At 50,000 that costs far more than the 1,000 USDT held,
        // hence 100 %.
        QTest::newRow("pasted text keeps the figures")
            << true << true << 0 << "0,01 BTC" << true << "001" << 100.0;
        QTest::newRow("pasted letters") << true << true << 0 << "abc" << true << "" << 0.0;
        // The letter is refused as it is typed while the keys around it go in: 0.01 BTC at 50,000
        // is 500 USDT, half of the balance.
        QTest::newRow("typed letters") << true << true << 0 << "0.0x1" << false << "0.01" << 50.0;
    }

    // The amount can come from a chip, the clipboard or the keyboard, and all three have to leave
    // the field and the desk with the same text.
    void orderEntry()
    {
        QFETCH(bool, limit);
        QFETCH(bool, buy);
        QFETCH(int, chip);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        fixMarkets(_service);
        TradePanel *panel =
            openPanel({holding(QStringLiteral("USDT"), 1000), holding(QStringLiteral("BTC"), 0.5)});
        QVERIFY(panel);
        // The order type is chosen first, since it decides the price that a share of the balance
        // is turned into an amount with.
        click(limit ? QStringLiteral("limitChip") : QStringLiteral("marketChip"));
        QCOMPARE(panel->desk().isLimit(), limit);
        const QString side = buy ? QStringLiteral("buy") : QStringLiteral("sell");
        auto *amount = findShown<QLineEdit>(side + QStringLiteral("Amount"));
        if (chip > 0) {
            click(side + QStringLiteral("Chip") + QString::number(chip));
        } else if (pasted) {
            // paste() goes through the field's filter as a whole text, while the typed rows below
            // meet it key by key.
            QApplication::clipboard()->setText(typed);
            amount->setFocus();
            amount->paste();
        } else {
            amount->setFocus();
            QTest::keyClicks(amount, typed);
        }
        // The field and the desk's entry are compared separately, so a filter that changed one
        // without the other would be noticed.
        QTEST(amount->text(), "amount");
        QTEST(panel->desk().entry(buy).amount, "amount");
        QFETCH(double, pct);
        // The amount was rounded to the market's step, so the share is compared within 0.05 and
        // not exactly; the figure is printed on failure.
        QVERIFY2(qAbs(panel->desk().figures(buy).pct - pct) < 0.05,
                 qPrintable(QString::number(panel->desk().figures(buy).pct)));
    }

    // While the account's balances are not known, what an order can spend is not 0 but unknown: "Avail —",
    // the share controls off, and the risk calculator gets no balance; once they load, the balance shows.
    void availWhileBalancesUnknown()
    {
        fixMarkets(_service);
        _service.override("GET", route(QStringLiteral("balances")),
                          Reply::message(500, QStringLiteral("down")));
        // Built by hand, because showPanel() gives up when the account has no balances, which is
        // the very state needed here.
        auto *scroll = new ScrollColumn(1200);
        auto *account = new ExchangeAccount(connection(kSpot));
        account->setParent(scroll);
        await(account->load());
        QVERIFY(!account->balances());
        auto *panel = new TradePanel(*account);
        scroll->column()->addWidget(panel);
        scroll->column()->addStretch(1);
        QVERIFY(showPage(scroll, kPanelSize));
        QTRY_VERIFY(panel->desk().market());
        QCOMPARE(text(QStringLiteral("buyAvail")), QStringLiteral("Avail — USDT"));
        QCOMPARE(text(QStringLiteral("sellAvail")), QStringLiteral("Avail — BTC"));
        // The amount fields say it, where the keyboard is when an order is written.
        QCOMPARE(findShown<QWidget>(QStringLiteral("buyAmount"))->accessibleDescription(),
                 QStringLiteral("Avail — USDT"));
        // An empty value and not 0, so that what is computed from it can tell "unknown" from
        // "nothing to spend".
        QVERIFY(!panel->desk().figures(true).avail);
        QVERIFY(!findShown<QWidget>(QStringLiteral("buyChip50"))->isEnabled());

        // Replaces the failing route, then the same account is loaded again; the panel has to
        // follow the account without being rebuilt.
        fixBalances(_service, {holding(QStringLiteral("USDT"), 1000)});
        await(account->load());
        QTRY_COMPARE(text(QStringLiteral("buyAvail")), QStringLiteral("Avail 1000.00 USDT"));
        QCOMPARE(findShown<QWidget>(QStringLiteral("buyAmount"))->accessibleDescription(),
                 QStringLiteral("Avail 1000.00 USDT"));
        QCOMPARE(text(QStringLiteral("sellAvail")), QStringLiteral("Avail 0 BTC")); // none held: known, 0
        QVERIFY(findShown<QWidget>(QStringLiteral("buyChip50"))->isEnabled());
    }

    // A limit order rests: it shows among the open orders; a cancel takes it off, and the balances follow.
    void placeAndCancel()
    {
        TradePanel *panel = showPanel({holding(QStringLiteral("USDT"), 5000)});
        // Remembers the count at this point, after the first load of showPanel(), so reloads()
        // starts at 0 and counts what the order and its cancel cause.
        const auto reloads = [this, before = balancesAsked()] { return balancesAsked() - before; };
        QTRY_VERIFY(panel->desk().book() && panel->desk().orders());
        const qsizetype before = panel->desk().orders()->orders.size();
        // A fifth below the market, so the buy can't fill and stays open. The text also serves to
        // recognise the order further down, so it is kept in the form it has after trimming.
        const QString price = trimmedFixed(panel->desk().market()->price * 0.8, 2);
        findShown<QLineEdit>(QStringLiteral("buyPrice"))->setText(price);
        findShown<QLineEdit>(QStringLiteral("buyAmount"))->setText(QStringLiteral("0.001"));
        click(QStringLiteral("buySubmit"));
        QTRY_COMPARE(toastText(), QStringLiteral("Buy order placed · BTCUSDT"));
        // Exactly one reload of the balances for the order; a second one is allowed only after the
        // cancel.
        QTRY_COMPARE(reloads(), 1);
        // A placed order empties the amount in the field and in the desk, so that a second click
        // doesn't send the same order again.
        QVERIFY(findShown<QLineEdit>(QStringLiteral("buyAmount"))->text().isEmpty());
        QVERIFY(panel->desk().entry(true).amount.isEmpty());
        QTRY_COMPARE(panel->desk().orders()->orders.size(), before + 1);
        // The desk's list has no mark for the new order, so it is found by its price, brought to
        // the same two-decimal text on both sides.
        const auto placed =
            std::find_if(panel->desk().orders()->orders.cbegin(), panel->desk().orders()->orders.cend(),
                         [&price](const ExchangeOrder &o) { return trimmedFixed(o.price, 2) == price; });
        QVERIFY(placed != panel->desk().orders()->orders.cend());
        const QString orderId = placed->orderId;

        auto *card = findShown<OpenOrdersCard>(QStringLiteral("openOrdersCard"));
        RecordTable<ExchangeOrder> *table = card->table();
        int row = -1;
        // The table has its own order of rows, so the row is searched for by the order's id and
        // not taken from the position in the desk's list.
        for (int i = 0; i < table->model()->rowCount(); ++i) {
            if (table->rowAt(table->model()->index(i, 0)).orderId == orderId)
                row = i;
        }
        QVERIFY(row >= 0);
        const QModelIndex cancel =
            table->model()->index(row, table->tableModel()->columnOf(QStringLiteral("cancel")));
        // visualRect() gives a place outside the viewport for a row scrolled out of sight, and the
        // click would miss it.
        table->scrollTo(cancel);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cancel).center());
        QTRY_COMPARE(toastText(), QStringLiteral("Order canceled"));
        QTRY_COMPARE(reloads(), 2);
        // The list is back to its size from before the order, so no other order was taken off.
        QTRY_COMPARE(panel->desk().orders()->orders.size(), before);
        // The cancel goes to a path that ends in the order's id, which ties the one DELETE to the
        // order placed above.
        const QList<RecordedRequest> deletes = _service.requestsTo(
            kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/orders/") + orderId);
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().method, QByteArray("DELETE"));
    }

    // Cancelling with Enter on an order's cancel cell cancels that order once: the focus stays in the table,
    // off the cancel cells, so a second Enter cancels nothing. A screen reader cancels with the cell's
    // action.
    void cancelByKeyboardAndScreenReader()
    {
        TradePanel *panel = showPanel({holding(QStringLiteral("USDT"), 5000)});
        QTRY_VERIFY(panel->desk().book() && panel->desk().orders());
        // Key events follow the focus, and a widget gets the focus only in an active window.
        QVERIFY(activate(_window.get()));
        TradeDesk &desk = panel->desk();
        RecordTable<ExchangeOrder> *table =
            findShown<OpenOrdersCard>(QStringLiteral("openOrdersCard"))->table();
        const qsizetype placed = desk.orders()->orders.size(); // the demo account's resting orders
        QVERIFY(placed >= 3);
        // The table fills from the desk's orders a little later, so its rows are awaited before
        // one is made current.
        QTRY_COMPARE(table->model()->rowCount(), int(placed));
        const int cancelColumn = table->tableModel()->columnOf(QStringLiteral("cancel"));
        const QString ordersPath = kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/orders");
        // Counts the DELETEs of all orders by the start of their path. A second Enter would hit
        // another order, which a count for the first order's path would miss.
        const auto deletes = [this, &ordersPath] {
            int sent = 0;
            for (const RecordedRequest &request : _service.requests())
                sent += request.method == "DELETE" && request.path.startsWith(ordersPath) ? 1 : 0;
            return sent;
        };

        table->setFocus(Qt::TabFocusReason);
        table->setCurrentIndex(table->model()->index(0, cancelColumn));
        // The id is read before the cancel, because afterwards the row belongs to another order.
        const QString first = table->rowAt(table->currentIndex()).orderId;
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_COMPARE(deletes(), 1);
        QTRY_COMPARE(panel->desk().orders()->orders.size(), placed - 1);
        // The desk's list and the table's model are waited for one after the other; the focus is
        // judged once the row is really gone.
        QTRY_VERIFY(table->model()->rowCount() < int(placed));
        QCOMPARE(QApplication::focusWidget(), table);
        QVERIFY(table->currentIndex().isValid());
        // The current cell has left the cancel column, so the Enter sent next meets a cell that
        // cancels nothing.
        QVERIFY(table->currentIndex().column() != cancelColumn);
        QVERIFY(table->rowAt(table->currentIndex()).orderId != first);
        QTest::keyClick(table, Qt::Key_Return);
        // Two polls of the desk's orders later (the account's reload asks for all orders), no second cancel
        // has gone out.
        const auto deskPolls = [this, &ordersPath] {
            const QList<RecordedRequest> asked = _service.requestsTo(ordersPath);
            // The desk asks for the orders of its market and so sends a `symbol`; a request
            // without one isn't a poll of the desk and isn't counted.
            return std::count_if(asked.cbegin(), asked.cend(), [](const RecordedRequest &request) {
                return request.query.hasQueryItem(QStringLiteral("symbol"));
            });
        };
        const qsizetype polls = deskPolls();
        // An absence can't be awaited, so the test lets two polls pass and then looks at the
        // count.
        QTRY_VERIFY(deskPolls() > polls + 1);
        QCOMPARE(deletes(), 1);

        // The row is taken from the accessible table, the way a screen reader reaches it, and not
        // through the view's own methods.
        QAccessibleInterface *cell =
            QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(0, cancelColumn);
        QVERIFY(cell && cell->actionInterface());
        QVERIFY2(cell->actionInterface()->actionNames().contains(QStringLiteral("Cancel order")),
                 qPrintable(cell->actionInterface()->actionNames().join(QLatin1Char(','))));
        // Row 0 now holds another order than at the start, as the first one was canceled; its id
        // is read before the action for the check of the path.
        const QString second = table->rowAt(table->model()->index(0, 0)).orderId;
        // However soon after the first cancel it comes, the reader's action is not the first's repeat.
        QStyleHints *hints = QGuiApplication::styleHints();
        // The interval belongs to the whole application, so it is put back on each way out of the
        // test.
        const auto restore = qScopeGuard([hints, interval = hints->mouseDoubleClickInterval()] {
            hints->setMouseDoubleClickInterval(interval);
        });
        hints->setMouseDoubleClickInterval(0);
        cell->actionInterface()->doAction(QStringLiteral("Cancel order"));
        // The total rises to two, and the next line shows that the second went to the order of the
        // cell acted on.
        QTRY_COMPARE(deletes(), 2);
        QCOMPARE(_service.requestsTo(ordersPath + QLatin1Char('/') + second).size(), 1);
    }

    // Every column of the open orders is read with a caption, the cancel buttons' one too.
    void openOrdersCaptionsAreNamed()
    {
        // The cancel column shows no caption text of its own to read, so its name has to be
        // supplied; the comparison also fixes the order of the columns.
        QVERIFY(showPanel({holding(QStringLiteral("USDT"), 5000)}));
        QCOMPARE(testing::captionNames(findShown<OpenOrdersCard>(QStringLiteral("openOrdersCard"))->table()),
                 (QStringList{"Order", "Price / Amount", "Cancel"}));
    }

    // After "Buy" from the keyboard, the focus stays on the buy card.
    void buyKeepsTheFocusOnItsCard()
    {
        // 5,000 USDT cover the order, so it goes through and the card clears its amount while the
        // button has the focus.
        TradePanel *panel = showPanel({holding(QStringLiteral("USDT"), 5000)});
        QTRY_VERIFY(panel->desk().book() && panel->desk().orders());
        QVERIFY(activate(_window.get()));
        findShown<QLineEdit>(QStringLiteral("buyPrice"))
            ->setText(trimmedFixed(panel->desk().market()->price * 0.8, 2));
        findShown<QLineEdit>(QStringLiteral("buyAmount"))->setText(QStringLiteral("0.001"));
        auto *submit = findShown<QWidget>(QStringLiteral("buySubmit"));
        submit->setFocus(Qt::TabFocusReason);
        // Space presses the focused button, so the order starts from where a keyboard user stands.
        QTest::keyClick(submit, Qt::Key_Space);
        QTRY_COMPARE(toastText(), QStringLiteral("Buy order placed · BTCUSDT"));
        // Judged after the placing is over, so what the card does to its controls during and after
        // the request is included.
        QTRY_VERIFY(!panel->desk().isPlacing());
        QWidget *card = findShown<QWidget>(QStringLiteral("buyCard"));
        // Which control has the focus is left open; it has to be one inside the buy card. The name
        // of the control that got it is printed on failure.
        QVERIFY2(card->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget()->objectName()));
    }

    // The balance slider reads the share of the balance in percent.
    void sliderReadsPercent()
    {
        TradePanel *panel =
            openPanel({holding(QStringLiteral("USDT"), 1000), holding(QStringLiteral("BTC"), 0.5)});
        QVERIFY(panel);
        // Gives the slider a value to read: 25 % of the 0.5 BTC held.
        click(QStringLiteral("sellChip25"));
        QAccessibleInterface *slider =
            QAccessible::queryAccessibleInterface(findShown<QWidget>(QStringLiteral("sellSlider")));
        QCOMPARE(slider->role(), QAccessible::Slider);
        // What a screen reader speaks of the value is the bare number: the name gives the unit.
        QCOMPARE(slider->text(QAccessible::Name), QStringLiteral("Sell share of balance, in percent"));
        QCOMPARE(slider->text(QAccessible::Value), QStringLiteral("25%"));
        // The chips of the two cards are told apart.
        QCOMPARE(QAccessible::queryAccessibleInterface(findShown<QWidget>(QStringLiteral("sellChip25")))
                     ->text(QAccessible::Name),
                 QStringLiteral("Sell 25%"));
        QAccessibleValueInterface *value = slider->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->maximumValue().toDouble(), 100.0);
        QCOMPARE(value->currentValue().toDouble(), 25.0);
        // The accessible value can be set as well as read, and has to reach the order: 50 % of 0.5
        // BTC puts 0.25 into the field.
        value->setCurrentValue(50.0);
        QCOMPARE(findShown<QLineEdit>(QStringLiteral("sellAmount"))->text(), QStringLiteral("0.25"));
    }

    // A card follows its desk: what the desk was told shows in the card's fields, and why the desk sent no
    // order, or the service refused it, shows on the card and is read out.
    void cardShowsDeskError()
    {
        // The refusal comes from the service, while the first error of this test is the desk's own
        // and sends nothing.
        _service.override("POST", route(QStringLiteral("orders")),
                          Reply::message(400, QStringLiteral("Insufficient balance.")));
        // The page holds one card and its desk without a panel, which shows that the card gets
        // everything from the desk. The page owns the account, the desk and the card.
        auto *page = new QWidget;
        ExchangeAccount *account = accountWith({holding(QStringLiteral("USDT"), 5000)}, page);
        QVERIFY(account);
        auto *desk = new TradeDesk(*account, page);
        auto *column = new QVBoxLayout(page);
        column->addWidget(new OrderCard(*desk, true));
        column->addStretch(1);
        // The third argument has the page wait for the desk's book before the test goes on.
        QVERIFY(showPage(page, QSize(600, 800), [desk] { return desk->book().has_value(); }));
        QStringList announced;
        QObject listening;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&announced](QWidget *, const QString &text) { announced << text; });
        // Called on the desk and not through the button: the card has to show an error that it
        // didn't cause itself.
        await(desk->place(true));
        QCOMPARE(shownText(QStringLiteral("buyError")), QStringLiteral("Enter an amount."));
        desk->setAmount(true, QStringLiteral("0.001"));
        // The amount was set on the desk, and the field follows without a key being pressed.
        QCOMPARE(findShown<QLineEdit>(QStringLiteral("buyAmount"))->text(), QStringLiteral("0.001"));
        click(QStringLiteral("buySubmit"));
        QTRY_COMPARE(shownText(QStringLiteral("buyError")), QStringLiteral("Insufficient balance."));
        // The exact list: each of the two errors is read out once, in the order they came up.
        QCOMPARE(announced,
                 (QStringList{QStringLiteral("Enter an amount."), QStringLiteral("Insufficient balance.")}));
        // A refused order keeps its amount, so the user can correct it and send it again.
        QCOMPARE(findShown<QLineEdit>(QStringLiteral("buyAmount"))->text(), QStringLiteral("0.001"));
    }

    // A buy limit above the market's price fills on the next poll: it leaves the open orders, and the
    // account's trades gain it.
    void crossedLimitFills()
    {
        TradePanel *panel = showPanel({holding(QStringLiteral("USDT"), 5000)});
        QTRY_VERIFY(panel->desk().book() && panel->desk().orders() && panel->desk().history());
        // 5 % above the market: a market at 50,000 gives a limit of 52,500, well clear of the
        // small steps the demo price takes between polls.
        const QString price = trimmedFixed(panel->desk().market()->price * 1.05, 2);
        findShown<QLineEdit>(QStringLiteral("buyPrice"))->setText(price);
        findShown<QLineEdit>(QStringLiteral("buyAmount"))->setText(QStringLiteral("0.001"));
        click(QStringLiteral("buySubmit"));
        QTRY_COMPARE(toastText(), QStringLiteral("Buy order placed · BTCUSDT"));
        // Recognises the order by its price text, as the desk's orders carry no mark for the one
        // just placed.
        const auto resting = [panel, &price] {
            return std::any_of(
                panel->desk().orders()->orders.cbegin(), panel->desk().orders()->orders.cend(),
                [&price](const ExchangeOrder &o) { return trimmedFixed(o.price, 2) == price; });
        };
        // Points into the service's own data, which changes while the test waits. The loop goes
        // over a const view, because a plain one could detach the list and leave the pointer on a
        // different copy.
        const standin::DemoConnection *spot = nullptr;
        for (const standin::DemoConnection &c : std::as_const(_service.data().exchange.connections))
            spot = c.id == kSpot ? &c : spot;
        QVERIFY(spot);
        // The fill is seen at the front of the service's trades first; whether the screen has
        // followed is checked further down.
        QTRY_COMPARE(trimmedFixed(spot->trades.first().price, 2), price);
        QCOMPARE(spot->trades.first().status, QStringLiteral("FILLED"));
        const int polls =
            int(_service.requestsTo(kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/orders"))
                    .size());
        // Two more requests for the orders give the desk the chance to learn of the fill before
        // its list is judged.
        QTRY_VERIFY(
            _service.requestsTo(kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/orders"))
                .size() > polls + 1);
        QTRY_VERIFY(!resting());
    }

    // The history's pager counts the searched rows: its last page is the last of what the search kept.
    void historyPagerWithSearch()
    {
        TradePanel *panel = openPanel({});
        QVERIFY(panel);
        auto *card = findShown<TradeHistoryCard>(QStringLiteral("tradeHistoryCard"));
        RecordTable<TradeHistoryEntry> *table = card->table();
        // Makes sure that the unsearched table has far more pages than the searched one, so a
        // pager that still counted all rows would be caught.
        QVERIFY(table->pageCount() > 100); // a few thousand trades
        // The expected count comes from the desk's history and not from the table, which is what
        // is being tested.
        int matching = 0;
        for (const TradeHistoryEntry &entry : *panel->desk().history())
            matching += entry.symbol == QLatin1String("SOLUSDT") ? 1 : 0;
        QVERIFY(matching > 10);
        // Leaves the first page on purpose: the search has to bring the table back to page 0.
        table->setPage(3);
        // Typed in lower case while the symbols are in capitals, so the search has to ignore the
        // case.
        QTest::keyClicks(findShown<TableSearchField>(QStringLiteral("historySearch"))->edit(),
                         QStringLiteral("solusdt"));
        QTRY_COMPARE(table->shownRowCount(), matching);
        QCOMPARE(table->page(), 0);
        // Ten rows to a page, rounded up: 23 matches give 32 / 10, which is 3 pages in integer
        // division.
        QCOMPARE(table->pageCount(), (matching + 9) / 10);
        // A page far past the end is brought back to the last page, here the last of the matching
        // rows.
        table->setPage(1000);
        QCOMPARE(table->page(), table->pageCount() - 1);
    }

    // A history that never loaded ends its spinner with the error text.
    void historyNeverLoaded()
    {
        // A status without a message, so the error text can't be taken from the reply and has to
        // come from the app.
        _service.override("GET", route(QStringLiteral("order-history")), Reply{.status = 500});
        TradePanel *panel = showPanel({});
        QTRY_VERIFY(panel->desk().historyError().has_value());
        auto *card = findShown<TradeHistoryCard>(QStringLiteral("tradeHistoryCard"));
        QCOMPARE(card->body()->state(), LoadStateView::State::error);
        // Compared with the desk's own text, so the card may not word the failure differently.
        QCOMPARE(card->body()->message(), *panel->desk().historyError());
    }

    // The history's sort button shows an icon only: it tells a screen reader the order in force, whether
    // chosen from its menu by keyboard or by a column's caption, and none when the captions sort otherwise.
    void historySortReadWithItsButton()
    {
        TradePanel *panel = openPanel({});
        QVERIFY(panel);
        QVERIFY(activate(_window.get()));
        auto *card = findShown<TradeHistoryCard>(QStringLiteral("tradeHistoryCard"));
        auto *button = findShown<QWidget>(QStringLiteral("historySort"));
        // The order in force before anything is chosen; the later descriptions are changes from
        // this one.
        QCOMPARE(button->accessibleDescription(), QStringLiteral("Newest first"));

        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QMenu *menu = nullptr;
        // The menu opens through the event loop, so the pointer is fetched again at each try. An
        // active entry is awaited too, since the Down key moves on from it.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) &&
                    menu->activeAction());
        // One step down from the entry in force, "Newest first", reaches "Oldest first".
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Space);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(card->sort(), QStringLiteral("time_asc"));
        QCOMPARE(button->accessibleDescription(), QStringLiteral("Oldest first"));

        // Sorts by a column, as a click on its caption would; the button has to pick up an order
        // that wasn't chosen from its menu.
        card->table()->sortBy(QStringLiteral("price"), Qt::DescendingOrder);
        QCOMPARE(button->accessibleDescription(), QStringLiteral("Price: high → low"));
        card->table()->sortBy(QStringLiteral("symbol"), Qt::DescendingOrder); // no entry of the menu
        // The menu has no entry for the symbol, so the sort is empty and the button says nothing,
        // where an old description would be wrong.
        QCOMPARE(card->sort(), QString());
        QCOMPARE(button->accessibleDescription(), QString());
    }

    // The book is one Tab stop: the arrows move along its levels, buyers then sellers, Home and End to the
    // ends, Enter or Space writes a level's price into its side's card, and Tab leaves the book from the
    // level the arrows reached, Shift+Tab coming back to it. A level reads its side, price and amount.
    void orderBookByKeyboard()
    {
        TradePanel *panel = openPanel({});
        QVERIFY(panel);
        QVERIFY(activate(_window.get()));
        const OrderBook book = *panel->desk().book();
        // The steps below use the second bid and the last ask, so the book has to be deep enough
        // for them.
        QVERIFY(book.bids.size() >= 2 && !book.asks.isEmpty());
        const int places = panel->desk().pricePrecision();
        const auto level = [this](bool bid, qsizetype i) {
            return findShown<QWidget>((bid ? QStringLiteral("bidLevel") : QStringLiteral("askLevel")) +
                                      QString::number(i));
        };
        // Each key goes to the widget that has the focus at that moment, so a run of presses
        // follows the focus from level to level.
        const auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };
        auto *card = findShown<OrderBookCard>(QStringLiteral("orderBookCard"));
        QList<QWidget *> stops;
        // Collects what the Tab key can stop at inside the card. Levels that aren't the current
        // one have to refuse the Tab focus, or they would be counted here.
        for (QWidget *each : card->findChildren<QWidget *>()) {
            if (each->isVisible() && (each->focusPolicy() & Qt::TabFocus))
                stops << each;
        }
        QCOMPARE(stops.size(), 2); // the risk calculator and the book
        // At the start the book's one stop is its first bid.
        QVERIFY(stops.contains(level(true, 0)));

        level(true, 0)->setFocus(Qt::TabFocusReason);
        // A level is an item of a list, so a screen reader can tell its place; the name carries
        // the side and the price in the market's precision.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(level(true, 0));
        QCOMPARE(read->role(), QAccessible::ListItem);
        QCOMPARE(read->parent()->role(), QAccessible::List);
        const QString name = read->text(QAccessible::Name);
        QVERIFY2(name.startsWith(QStringLiteral("Buyers")) &&
                     name.contains(placesText(book.bids.at(0).price, places)),
                 qPrintable(name));
        press(Qt::Key_Up); // nothing above the first
        QCOMPARE(QApplication::focusWidget(), level(true, 0));
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), level(true, 1));
        press(Qt::Key_Return);
        QCOMPARE(panel->desk().entry(true).price, fixedText(book.bids.at(1).price, places));
        // The card shows kLevels asks at the most and a thin book has fewer, so the last index is
        // the smaller of the two less one.
        const qsizetype lastAsk = qMin(book.asks.size(), qsizetype(OrderBookCard::kLevels)) - 1;
        press(Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), level(false, lastAsk));
        press(Qt::Key_Space);
        // An ask writes into the sell card; the bid further up wrote into the buy card.
        QCOMPARE(panel->desk().entry(false).price, fixedText(book.asks.at(lastAsk).price, places));
        press(Qt::Key_Home);
        QCOMPARE(QApplication::focusWidget(), level(true, 0));
        read->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); // as a screen reader
        QCOMPARE(panel->desk().entry(true).price, fixedText(book.bids.at(0).price, places));
        // Moves to the second bid before leaving, so that coming back there can be told from
        // coming back to the first level.
        press(Qt::Key_Down);
        press(Qt::Key_Tab);
        QVERIFY(!card->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // The stop has moved with the arrows: Shift+Tab returns to bid 1 and not to bid 0.
        QCOMPARE(QApplication::focusWidget(), level(true, 1));
    }

    // Left and Right go across to the other side at the same depth (its last level when shorter) and never
    // leave the book; what a level writes into a card is said.
    void orderBookAcrossItsSides()
    {
        TradePanel *panel = openPanel({});
        QVERIFY(panel);
        QVERIFY(activate(_window.get()));
        const auto level = [this](bool bid, qsizetype i) {
            return findShown<QWidget>((bid ? QStringLiteral("bidLevel") : QStringLiteral("askLevel")) +
                                      QString::number(i));
        };
        const auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };
        // The third level, so a jump that went to the top of the other side would show.
        level(true, 2)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), level(false, 2));
        // Pressed a second time at the right-hand side: the focus stays, where a plain key could
        // have gone on to the next widget of the page.
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), level(false, 2));
        press(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), level(true, 2));
        press(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), level(true, 2));
        // Made after the arrow keys, so the last entry is what Enter caused.
        QSignalSpy said(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        press(Qt::Key_Return);
        // The second argument of the signal is the text; the price is read from the desk, which
        // ties what is said to what was written.
        QCOMPARE(said.last().at(1).toString(),
                 QStringLiteral("Buy price set to ") + panel->desk().entry(true).price);
    }

    // The panel as a user reaches it, inside the overview of a connection, where the other tests
    // place it on a page of its own. Tab 2 builds it after the overview is shown, so it is waited
    // for before its desk is used.
    void tradeTab()
    {
        auto *scroll = new ScrollColumn(1200);
        auto *overview = overviewWithDesk(connection(kSpot), 2);
        scroll->column()->addWidget(overview);
        scroll->column()->addStretch(1);
        QVERIFY(showPage(scroll, QSize(1240, 1500)));
        QTRY_VERIFY(findShown<TradePanel>(QStringLiteral("tradePanel")));
        auto *panel = findShown<TradePanel>(QStringLiteral("tradePanel"));
        QTRY_VERIFY(panel->desk().book() && panel->desk().orders() && panel->desk().history());
        QVERIFY(findShown<QWidget>(QStringLiteral("bidLevel0"))->isVisible() ||
                findShown<QWidget>(QStringLiteral("bidLevel1"))->isVisible());
        shot(QStringLiteral("trade-tab"), 900ms);
    }

    // --- Risk calculator

    void riskCalculator_data()
    {
        // Units are the amount at risk over the distance from entry to stop; the margin is units
        // times entry over leverage, and needs a leverage. A 0 for target or leverage means that
        // it isn't given.
        QTest::addColumn<QList<double>>("input"); // account, risk %, entry, stop, target, leverage
        QTest::addColumn<bool>("isLong");
        QTest::addColumn<double>("units");
        QTest::addColumn<double>("margin"); // -1: none
        QTest::addColumn<double>("rr");     // -1: none
        QTest::addColumn<double>("profit"); // -1: none
        QTest::addColumn<QString>("flags"); // v valid, s stop warning, t target warning, o over the account
        // 1 % of 10,000 is 100, over a distance of 5 that is 20 units. The target is 10 away, so
        // the ratio is 10 / 5 = 2 and the profit 20 × 10 = 200.
        QTest::newRow("long") << QList<double>{10000, 1, 100, 95, 110, 0} << true << 20.0 << -1.0 << 2.0
                              << 200.0 << "v";
        // 2 % of 1,000 is 20, over a distance of 1 that is 20 units worth 2,000. Without real
        // leverage the margin is those 2,000, twice the account, hence "o".
        QTest::newRow("margin above the account")
            << QList<double>{1000, 2, 100, 99, 0, 1} << true << 20.0 << 2000.0 << -1.0 << -1.0 << "vo";
        // A short's stop belongs above the entry. The warning doesn't stop the sums: 50 over 5 is
        // 10 units, and 1,000 at leverage 10 takes a margin of 100.
        QTest::newRow("short, stop below the entry")
            << QList<double>{5000, 1, 100, 95, 90, 10} << false << 10.0 << 100.0 << 2.0 << 100.0 << "vs";
        // The target is below the entry of a long, yet its distance of 10 is used without a sign:
        // the ratio stays 2 and the profit 200, next to the warning.
        QTest::newRow("long, target below: rr from the distance")
            << QList<double>{10000, 1, 100, 95, 90, 0} << true << 20.0 << -1.0 << 2.0 << 200.0 << "vt";
        // A distance of 0 can't be divided by, so there are no units and no ratio and the result
        // isn't valid. A target is given, so the profit is 0 and not missing.
        QTest::newRow("stop on the entry")
            << QList<double>{10000, 1, 100, 100, 110, 0} << true << 0.0 << -1.0 << -1.0 << 0.0 << "s";
        QTest::newRow("no account") << QList<double>{0, 1, 100, 95, 0, 0} << true << 0.0 << -1.0 << -1.0
                                    << -1.0 << "";
    }

    // Missing results are turned into -1 for the table. The four flags are compared both ways: a
    // letter that isn't in the row requires its flag to be off.
    void riskCalculator()
    {
        QFETCH(QList<double>, input);
        QFETCH(bool, isLong);
        QFETCH(QString, flags);
        const RiskFigures f =
            RiskCalculatorDialog::compute(input[0], input[1], input[2], input[3], input[4], input[5], isLong);
        QTEST(f.units, "units");
        QTEST(f.margin.value_or(-1), "margin");
        QTEST(f.rr.value_or(-1), "rr");
        QTEST(f.profit.value_or(-1), "profit");
        QCOMPARE(f.valid, flags.contains(QLatin1Char('v')));
        QCOMPARE(f.stopWarn, flags.contains(QLatin1Char('s')));
        QCOMPARE(f.targetWarn, flags.contains(QLatin1Char('t')));
        QCOMPARE(f.over, flags.contains(QLatin1Char('o')));
    }

    void riskCalculatorDialog()
    {
        // The account and the entry price come filled in, so the test types just the stop, the
        // target and the leverage.
        openDialog(new RiskCalculatorDialog(10000, 50000, QStringLiteral("USDT")));
        auto *stop = findShown<QLineEdit>(QStringLiteral("riskStop"));
        QVERIFY(stop);
        // The field groups its thousands, so the commas are taken out before the text is read as a
        // number.
        QCOMPARE(
            findShown<QLineEdit>(QStringLiteral("riskAccount"))->text().remove(QLatin1Char(',')).toDouble(),
            10000.0);
        stop->setFocus();
        QTest::keyClicks(stop, QStringLiteral("49000"));
        QTest::keyClicks(findShown<QLineEdit>(QStringLiteral("riskTarget")), QStringLiteral("53000"));
        QTest::keyClicks(findShown<QLineEdit>(QStringLiteral("riskLeverage")), QStringLiteral("5"));
        // 1 % of 10,000 over a distance of 1,000: 0.1 BTC.
        QTRY_VERIFY(shownText(QStringLiteral("positionSize")).startsWith(QStringLiteral("0.1")));
        shot(QStringLiteral("risk-calculator"), 900ms);
    }

    // --- TP/SL

    void tpSlValidation_data()
    {
        // The price is 100 in all rows. A side that isn't given and a side of 0 are two different
        // inputs that have to be treated alike.
        QTest::addColumn<double>("tp"); // -1: not given
        QTest::addColumn<double>("sl");
        QTest::addColumn<bool>("isLong");
        QTest::addColumn<QString>("error");
        QTest::newRow("long, both fine") << 110.0 << 90.0 << true << "";
        QTest::newRow("short, both fine") << 90.0 << 110.0 << false << "";
        // 100 against a price of 100: a take-profit equal to the price is refused, as it has to
        // lie above.
        QTest::newRow("long, take-profit below")
            << 100.0 << 90.0 << true << "Take-profit must be above the price for a long.";
        QTest::newRow("short, take-profit above")
            << 101.0 << -1.0 << false << "Take-profit must be below the price for a short.";
        QTest::newRow("long, stop-loss above")
            << -1.0 << 101.0 << true << "Stop-loss must be below the price for a long.";
        QTest::newRow("short, stop-loss below")
            << -1.0 << 99.0 << false << "Stop-loss must be above the price for a short.";
        // One message at a time, and the take-profit is looked at before the stop-loss.
        QTest::newRow("both wrong: the take-profit first")
            << 90.0 << 110.0 << true << "Take-profit must be above the price for a long.";
        QTest::newRow("none") << -1.0 << -1.0 << true << "Enter a take-profit or a stop-loss.";
        QTest::newRow("zeros count as none") << 0.0 << 0.0 << false << "Enter a take-profit or a stop-loss.";
        // The 0 for the take-profit counts as not given, so the stop-loss at 95 is judged alone
        // and is fine.
        QTest::newRow("only a stop-loss") << 0.0 << 95.0 << true << "";
    }

    void tpSlValidation()
    {
        QFETCH(double, tp);
        QFETCH(double, sl);
        QFETCH(bool, isLong);
        // A negative figure becomes an empty optional, while 0 is passed on as a value; that is
        // how the rows with zeros reach validate() as zeros.
        const auto given = [](double v) { return v < 0 ? std::nullopt : std::optional<double>(v); };
        QTEST(TpSlEditor::validate(given(tp), given(sl), isLong, 100).value_or(QString()), "error");
    }

    void gaugeGeometry_data()
    {
        // The entry sits in the middle of the bar at 0.5; the way to the target takes the upper
        // half and the way to the stop the lower half, each on its own scale.
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("tp");
        QTest::addColumn<double>("sl");
        QTest::addColumn<bool>("isLong");
        QTest::addColumn<double>("frac");
        // The entry is 100.
        QTest::newRow("at the entry") << 100.0 << 120.0 << 90.0 << true << 0.5;
        // 10 of the 20 to the target is half of the upper half: 0.5 + 0.5 × 0.5 = 0.75.
        QTest::newRow("long, halfway to the target") << 110.0 << 120.0 << 90.0 << true << 0.75;
        // Past the target the price stays at the end of the bar, just as it stays at 0 past the
        // stop.
        QTest::newRow("long, past the target") << 130.0 << 120.0 << 90.0 << true << 1.0;
        // 5 of the 10 to the stop is half of the lower half: 0.5 - 0.25 = 0.25. The stop is nearer
        // than the target, so the same step in price moves the mark further on this side.
        QTest::newRow("long, halfway to the stop") << 95.0 << 120.0 << 90.0 << true << 0.25;
        QTest::newRow("long, past the stop") << 80.0 << 120.0 << 90.0 << true << 0.0;
        // For a short the sides turn round: a fall of 10 towards the target at 80 counts as
        // progress.
        QTest::newRow("short, halfway to the target") << 90.0 << 80.0 << 110.0 << false << 0.75;
        QTest::newRow("short, halfway to the stop") << 105.0 << 80.0 << 110.0 << false << 0.25;
        // A long's target below its entry leaves no way up to measure, so the mark stays in the
        // middle.
        QTest::newRow("target on the wrong side") << 110.0 << 90.0 << 80.0 << true << 0.5;
    }

    void gaugeGeometry()
    {
        QFETCH(double, current);
        QFETCH(double, tp);
        QFETCH(double, sl);
        QFETCH(bool, isLong);
        QTEST(TpSlGauge::fraction(100, current, tp, sl, isLong), "frac");
        // The price's label stays on the bar at both ends.
        QCOMPARE(TpSlGauge::labelLeft(0, 300), 0.0);
        // The label is centred on the price and held within the bar: at 300 of 300 it ends at the
        // right edge, at 150 its middle is at 150.
        QCOMPARE(TpSlGauge::labelLeft(300, 300), 300.0 - TpSlGauge::kLabelWidth);
        QCOMPARE(TpSlGauge::labelLeft(150, 300), 150.0 - TpSlGauge::kLabelWidth / 2.0);
    }

    // The editor of a futures position: a wrong target is refused before anything is sent; good ones are
    // sent and the editor closes.
    void tpSlEditor()
    {
        // The position is asked for through the service, so the editor works on the same one the
        // service will accept targets for.
        const ExchangePositions positions = *await(ExchangeService().positions(kFutures));
        QVERIFY(!positions.positions.isEmpty());
        const ExchangePosition position = positions.positions.first();
        bool saved = false;
        bool done = false;
        // A coroutine's parameters are kept in its frame, so what it needs is passed in and
        // nothing is captured. `done` is set after `saved`, so once it is true the result is
        // final.
        const auto open = [](QWidget *context, ExchangePosition p, bool *saved, bool *done) -> QCoro::Task<> {
            *saved = co_await showTpSlEditor(context, kFutures, p);
            *done = true;
        };
        auto *page = new QWidget;
        QVERIFY(showPage(page, QSize(1100, 860)));
        // Runs up to the point where the editor waits for the user and then returns, which leaves
        // the test free to work the dialog.
        detach(open(page, position, &saved, &done));
        QTRY_VERIFY(findShown<TpSlEditor>(QStringLiteral("tpSlEditor")));
        const double ref = TpSlEditor::ref(position);
        // Turns "towards profit" into a sign, so the sums below hold for a long and for a short
        // alike.
        const int direction = position.isLong() ? 1 : -1;
        auto *tp = findShown<QLineEdit>(QStringLiteral("takeProfitField"));
        auto *sl = findShown<QLineEdit>(QStringLiteral("stopLossField"));
        // On the losing side by 5 %: with a reference price of 100 a long gets 95, a short 105.
        // The stop-loss is cleared so that the error can come from the target alone.
        tp->setText(orderPriceText(ref * (1 - direction * 0.05)));
        sl->clear();
        click(QStringLiteral("tpSlSave"));
        QTRY_VERIFY(!shownText(QStringLiteral("tpSlError")).isEmpty());
        // The check happens in the editor, so the refused input must not have reached the service.
        QVERIFY(
            _service
                .requestsTo(kConnections + QStringLiteral("/") + kFutures + QStringLiteral("/positions/tpsl"))
                .isEmpty());
        // Now on the right sides: at a reference of 100 a long gets 105 and 97, a short 95 and
        // 103.
        tp->setText(orderPriceText(ref * (1 + direction * 0.05)));
        sl->setText(orderPriceText(ref * (1 - direction * 0.03)));
        shot(QStringLiteral("tp-sl-editor"), 900ms);
        click(QStringLiteral("tpSlSave"));
        QTRY_VERIFY(done);
        QVERIFY(saved);
        const QList<RecordedRequest> sent = _service.requestsTo(kConnections + QStringLiteral("/") +
                                                                kFutures + QStringLiteral("/positions/tpsl"));
        // One request for both targets together, and the refused attempt before it left none.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body.toObject().value(QStringLiteral("symbol")).toString(), position.symbol);
    }

    void marginReturn_data()
    {
        // The P&L is taken as a share of the margin tied up, which is size times entry over
        // leverage. Size 2 at 100 with leverage 10 ties up 20, so 5 is 25 %.
        QTest::addColumn<QList<double>>("sizes");
        QTest::addColumn<QList<double>>("leverages");
        QTest::addColumn<double>("pnl");
        QTest::addColumn<double>("pct");
        // Every entry is 100.
        QTest::newRow("leveraged") << QList<double>{2} << QList<double>{10} << 5.0 << 25.0;
        // A leverage of 0 counts as none and isn't divided by: the whole 200 is tied up, and 5 of
        // it is 2.5 %.
        QTest::newRow("without leverage: the notional") << QList<double>{2} << QList<double>{0} << 5.0 << 2.5;
        // The margins are added before the division: 20 and 20 make 40, and -8 of 40 is -20 %.
        QTest::newRow("two positions") << QList<double>{2, 1} << QList<double>{10, 5} << -8.0 << -20.0;
        // No margin at all gives 0 %, whatever the P&L.
        QTest::newRow("no positions") << QList<double>{} << QList<double>{} << 3.0 << 0.0;
    }

    // The positions are built with just the three fields the margin comes from.
    void marginReturn()
    {
        QFETCH(QList<double>, sizes);
        QFETCH(QList<double>, leverages);
        QFETCH(double, pnl);
        QList<ExchangePosition> positions;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            ExchangePosition p;
            p.size = sizes.at(i);
            p.entryPrice = 100;
            p.leverage = leverages.at(i);
            positions << p;
        }
        QTEST(UnrealizedPnlCard::marginPct(positions, pnl), "pct");
    }

    // The futures positions on the overview's first tab: a position's targets open the editor, and a save
    // reloads the overview, which then shows both targets on the gauge.
    void pnlCardOpensEditor()
    {
        auto *scroll = new ScrollColumn(1200);
        auto *overview = overviewWithDesk(connection(kFutures), 0);
        scroll->column()->addWidget(overview);
        scroll->column()->addStretch(1);
        QVERIFY(showPage(scroll, QSize(1240, 1300)));
        // The account has to be done loading too, so that no reply of the first load can arrive
        // later and look like the reload after the save.
        QTRY_VERIFY(!overview->account().isLoading() &&
                    findShown<QWidget>(QStringLiteral("unrealizedPnlBreakdown")));
        auto *card = findShown<QWidget>(QStringLiteral("unrealizedPnlBreakdown"));
        QTRY_VERIFY(card->findChild<QAbstractButton *>(QStringLiteral("tpSlPill")));
        shot(QStringLiteral("pnl-card"), 900ms);
        // Counted before the save; the demo's positions may have some gauges already, so the test
        // looks for one more.
        const int gauges = int(card->findChildren<TpSlGauge *>().size());
        QList<QWidget *> rows;
        for (QWidget *row : card->findChildren<QWidget *>()) {
            // A row without a gauge is a position without targets, the kind that gains a gauge by
            // the save.
            if (row->objectName().startsWith(QLatin1String("positionRow-")) && !row->findChild<TpSlGauge *>())
                rows << row;
        }
        QVERIFY(!rows.isEmpty());
        QTest::mouseClick(rows.first()->findChild<QAbstractButton *>(QStringLiteral("tpSlPill")),
                          Qt::LeftButton);
        QTRY_VERIFY(findShown<TpSlEditor>(QStringLiteral("tpSlEditor")));
        // The row's object name ends in the symbol, which leads back to the position and its side.
        // The position is copied, as the reload will replace the account's list.
        const ExchangePosition position = [&] {
            const QString symbol = rows.first()->objectName().mid(QStringLiteral("positionRow-").size());
            for (const ExchangePosition &p : overview->account().positions()->positions) {
                if (p.symbol == symbol)
                    return p;
            }
            return ExchangePosition();
        }();
        const double ref = TpSlEditor::ref(position);
        const int direction = position.isLong() ? 1 : -1;
        // 10 % to either side of the reference price, on the sides that suit the position's
        // direction, so that the editor accepts both.
        findShown<QLineEdit>(QStringLiteral("takeProfitField"))
            ->setText(orderPriceText(ref * (1 + direction * 0.1)));
        findShown<QLineEdit>(QStringLiteral("stopLossField"))
            ->setText(orderPriceText(ref * (1 - direction * 0.1)));
        click(QStringLiteral("tpSlSave"));
        // The card is looked up again at each try and the gauges counted inside it, so the check
        // holds whether the reload updates the card or replaces it.
        QTRY_COMPARE(int(findShown<QWidget>(QStringLiteral("unrealizedPnlBreakdown"))
                             ->findChildren<TpSlGauge *>()
                             .size()),
                     gauges + 1);
    }

    // A reload that brings the same positions makes nothing anew, so the focus and a screen reader's place
    // survive it; a position whose P&L moved changes only the texts that show it, and the focus stays put.
    void pnlCardUpdatesInPlace()
    {
        // Shared with the reply below, which the service runs at each load: changing the number
        // here changes the next answer without a new override.
        auto pnl = std::make_shared<double>(70.5);
        _service.override("GET", route(QStringLiteral("positions")), [pnl](const RecordedRequest &) {
            // One position with targets and one without, so that both kinds of row are covered by
            // the check that nothing is made anew.
            const QJsonObject targeted{{"symbol", "BTCUSDT"},   {"side", "long"},     {"size", 0.1},
                                       {"entryPrice", 60000},   {"markPrice", 60700}, {"leverage", 10},
                                       {"unrealizedPnl", *pnl}, {"tp", 66000},        {"sl", 57000}};
            const QJsonObject bare{{"symbol", "XRPUSDT"},  {"side", "short"},    {"size", 1000},
                                   {"entryPrice", 0.6202}, {"markPrice", 0.615}, {"leverage", 20},
                                   {"unrealizedPnl", 5.2}};
            return Reply::json(
                QJsonObject{{"totalUnrealizedPnl", *pnl + 5.2}, {"positions", QJsonArray{targeted, bare}}});
        });
        auto *scroll = new ScrollColumn(1200);
        auto *overview = overviewWithDesk(connection(kFutures), 0);
        scroll->column()->addWidget(overview);
        QVERIFY(showPage(scroll, kPanelSize));
        QTRY_VERIFY(findShown<QWidget>(QStringLiteral("unrealizedPnlBreakdown")));
        auto *card = findShown<QWidget>(QStringLiteral("unrealizedPnlBreakdown"));
        // The P&L texts in the order the labels are found; the first belongs to BTCUSDT, whose
        // figure moves, the second to XRPUSDT, whose figure stays.
        const auto pnls = [card] {
            QStringList texts;
            for (const QLabel *view : card->findChildren<QLabel *>(QStringLiteral("positionPnl")))
                texts << view->text();
            return texts;
        };
        QTRY_COMPARE(pnls(), (QStringList{"+$70.50", "+$5.20"}));
        // The pill of the last row, a control that would lose the focus if the rows were built
        // again.
        auto *pill = card->findChildren<QAbstractButton *>(QStringLiteral("tpSlPill")).last();
        pill->setFocus();
        QTRY_VERIFY(pill->hasFocus());
        // Takes down the objects inside the card as they are now; an empty changes() later means
        // that none of them went and none was added.
        const testing::ObjectsInside views(card);

        // The same figures again: the plainest reload, which must leave the card untouched.
        await(overview->account().load(false));
        QCOMPARE(views.changes(), QString());
        QVERIFY(pill->hasFocus());

        *pnl = -12.25;
        // The second load brings -12.25 for the first position; its text changes and its label
        // stays the same object.
        await(overview->account().load(false));
        QCOMPARE(pnls(), (QStringList{"-$12.25", "+$5.20"}));
        QCOMPARE(views.changes(), QString());
        QVERIFY(pill->hasFocus());

        // A switch of the display currency reaches every row, the positions being the same.
        _service.override("GET", QStringLiteral("/api/3004/assets/fiat-rate"),
                          Reply::json(QJsonObject{{"tmnPerUsd", 100}}));
        // The display currency is shared by the whole application, so the guard resets it even
        // when a check fails.
        const auto usd = qScopeGuard([] { Currency::reset(); });
        // The rate is fetched before the currency is switched, so that the amounts can be
        // converted from the first repaint on.
        await(Currency::refreshRate());
        await(Currency::set(DisplayCurrency::toman));
        // The expected texts come from the same formatter as the card's, since this test is about
        // the rows following the switch and not about the format.
        const QStringList toman{Currency::formatSigned(-12.25), Currency::formatSigned(5.2)};
        // Guards the comparison below: if the switch had failed, both sides would still read in
        // dollars and agree.
        QVERIFY(toman.first().contains(QLatin1String("TMN")));
        QTRY_COMPARE(pnls(), toman);
        QCOMPARE(views.changes(), QString());
        QVERIFY(pill->hasFocus());
    }

    // Made while positions are held, the card shows their total at once: no count up from 0, no flash.
    void pnlCardTotalAtOnce()
    {
        auto *scroll = new ScrollColumn(1200);
        auto *overview = overviewWithDesk(connection(kFutures), 0);
        scroll->column()->addWidget(overview);
        QVERIFY(showPage(scroll, kPanelSize));
        QTRY_VERIFY(!overview->account().isLoading());
        const double held = overview->account().positions()->totalUnrealizedPnl;
        // With a total of 0 a count that starts at 0 couldn't be told from a total shown at once.
        QVERIFY(held != 0);
        // A second card on the loaded account, next to the overview's own, which was made before
        // the positions were in.
        UnrealizedPnlCard card(overview->account());
        auto *total = card.findChild<AnimatedCount *>(QStringLiteral("pnlTotal"));
        // Read straight after the constructor, with no event loop in between, so an animation
        // would have had no time to move on.
        QCOMPARE(total->shown(), held);
        // The colour has to be the plain one for the sign at once; a flash would show another for
        // a moment.
        QCOMPARE(total->textColour(), held > 0 ? AppColors::gain() : AppColors::loss());
    }

    // The margin line's sign is the total's: "+" for a gain or nothing, none before a loss, also when no
    // margin is tied up and the percentage is 0.
    void pnlCardMarginLine_data()
    {
        // With entry 100 and leverage 10 a size of 2 ties up 20: 12.5 of that is 62.5 %, and -5 is
        // -25 %. Size 0 ties up nothing, so the percentage is 0 and the sign has to come from the
        // total.
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("line");
        QTest::newRow("a gain") << 12.5 << 2.0 << "+62.50% on margin";
        QTest::newRow("a loss") << -5.0 << 2.0 << "-25.00% on margin";
        QTest::newRow("a loss on no margin") << -3.0 << 0.0 << "0.00% on margin";
        QTest::newRow("nothing on no margin") << 0.0 << 0.0 << "+0.00% on margin";
    }

    // The P&L of the one position is also the total of the reply, so the sum of the rows and the
    // headline figure agree.
    void pnlCardMarginLine()
    {
        QFETCH(double, total);
        QFETCH(double, size);
        const QJsonObject position{{"symbol", "BTCUSDT"}, {"side", "long"}, {"size", size},
                                   {"entryPrice", 100},   {"leverage", 10}, {"unrealizedPnl", total}};
        QTEST(marginLine(position, total), "line");
    }

    // A return on margin that cannot be a real figure reads "—", never hundreds of digits.
    void pnlCardMarginThatCannotBeReal()
    {
        // The margin is 1e-9 × 1 / 1, so the return would be 9e14 / 1e-9 × 100, or 9e25 percent.
        const QJsonObject dust{{"symbol", "BTCUSDT"}, {"side", "long"}, {"size", 1e-9},
                               {"entryPrice", 1},     {"leverage", 1},  {"unrealizedPnl", 9e14}};
        QCOMPARE(marginLine(dust, 9e14), QStringLiteral("— on margin"));
    }

    // --- Trade settings

    void breakevenBump_data()
    {
        // The stops are 0.1, 0.5, 1 and then the whole numbers up to 50, and a step goes from one
        // to the next.
        QTest::addColumn<double>("trigger");
        QTest::addColumn<double>("minus");
        QTest::addColumn<double>("plus");
        QTest::newRow("0.1") << 0.1 << 0.1 << 0.5;
        QTest::newRow("0.5") << 0.5 << 0.1 << 1.0;
        // A value between the stops: up leads to 1, while down leads to 0.1 and doesn't halt at
        // 0.5.
        QTest::newRow("0.7") << 0.7 << 0.1 << 1.0;
        QTest::newRow("1") << 1.0 << 0.5 << 2.0;
        // Above 1 a broken value is rounded before the step: 1.5 becomes 2, which gives 1 going
        // down and 3 going up.
        QTest::newRow("1.5") << 1.5 << 1.0 << 3.0;
        QTest::newRow("2") << 2.0 << 1.0 << 3.0;
        QTest::newRow("2.5") << 2.5 << 2.0 << 4.0;
        QTest::newRow("5") << 5.0 << 4.0 << 6.0;
        // 49.5 rounds to 50; down gives 49, and up stays at the upper end of 50.
        QTest::newRow("49.5") << 49.5 << 49.0 << 50.0;
        QTest::newRow("50") << 50.0 << 49.0 << 50.0;
    }

    // The first argument is the direction, -1 for the minus button and 1 for the plus button.
    void breakevenBump()
    {
        QFETCH(double, trigger);
        QTEST(TradeSettingsScreen::bump(-1, trigger), "minus");
        QTEST(TradeSettingsScreen::bump(1, trigger), "plus");
    }

    void breakevenText_data()
    {
        // A whole number is written without a decimal, anything else with one. 1.005 isn't whole,
        // so it reads "1.0" and not "1".
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("whole") << 1.0 << "1";
        QTest::newRow("two figures") << 12.0 << "12";
        QTest::newRow("residue") << 1.005 << "1.0";
    }

    void breakevenText()
    {
        QFETCH(double, percent);
        QTEST(TradeSettingsScreen::fmt(percent), "text");
    }

    // Off: only the switch. On: the stored trigger; 1.005 selects the 1 % chip and reads "+1.0%".
    void breakevenPage()
    {
        // The switch is stored as off with a trigger of 1.005, a value no chip has exactly, so the
        // choice of chip is tested together with the text.
        _service.override("GET", kPrefsPath, Reply::json(prefsJson(false, 1.005)));
        AlertPrefsBuilder *builder = openPrefs(new TradeSettingsScreen);
        QVERIFY(builder);
        // While the switch is off the trigger's controls aren't on the page; the same lookup finds
        // them after the click.
        QVERIFY(!findShown<QWidget>(QStringLiteral("breakevenTrigger")));
        auto *toggle = findShown<QWidget>(QStringLiteral("autoBreakevenRow"))->findChild<SwitchButton *>();
        QVERIFY(!toggle->isOn());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(findShown<QWidget>(QStringLiteral("breakevenTrigger")));
        QCOMPARE(shownText(QStringLiteral("triggerValue")), QStringLiteral("+1.0%"));
        QVERIFY(findShown<FilterChip>(QStringLiteral("preset-1"))->isChecked());
        QVERIFY(!findShown<FilterChip>(QStringLiteral("preset-0.5"))->isChecked());
        QCOMPARE(
            shownText(QStringLiteral("triggerExplanation")),
            QStringLiteral("When your position is +1.0% in profit, Talvix moves your stop-loss to the entry "
                           "price — from then on the trade can't lose."));
        // The save runs after the click, so the requests are read once none is pending.
        QTRY_COMPARE(builder->pendingSaves(), 0);
        // The path has the first GET as well; the last request is the PUT of the switch.
        const QList<RecordedRequest> puts = _service.requestsTo(kPrefsPath);
        QCOMPARE(puts.last().body.toObject().value(QStringLiteral("autoBreakeven")).toBool(), true);
        // What the other page edits goes back as it came.
        QCOMPARE(puts.last().body.toObject().value(QStringLiteral("pnlStepPct")).toDouble(), 5.0);
        shot(QStringLiteral("trade-settings"), 900ms);
    }

    // Quick clicks: each from the value shown, sent one at a time in the order made.
    void breakevenSavesInOrder()
    {
        // The trigger starts at 1, so three steps up lead to 2, 3 and 4.
        _service.override("GET", kPrefsPath, Reply::json(prefsJson(true, 1)));
        // Sends back what it was sent after 300 ms. The delay keeps the first save under way while
        // the further clicks come in.
        _service.override("PUT", kPrefsPath, [](const RecordedRequest &r) {
            Reply reply = Reply::json(r.body);
            reply.delay = 300ms;
            return reply;
        });
        AlertPrefsBuilder *builder = openPrefs(new TradeSettingsScreen);
        QVERIFY(builder);
        for (int i = 0; i < 3; ++i) {
            click(QStringLiteral("triggerPlus"));
            // Lets the page take in the new value before the next click, which has to start from
            // the value shown and not from the one last confirmed.
            QCoreApplication::processEvents();
        }
        QCOMPARE(shownText(QStringLiteral("triggerValue")), QStringLiteral("+4%"));
        // One request although three changes were made: the others wait for its answer.
        QTRY_COMPARE(sentTriggers().size(), 1);
        QCOMPARE(builder->pendingSaves(), 3); // the first on its way, two waiting for it
        // A further change joins the queue while saves are pending, and has to be sent last.
        click(QStringLiteral("preset-0.5"));
        QTRY_COMPARE(builder->pendingSaves(), 0);
        // No value is skipped in favour of a later one; the four arrive in the order they were
        // made.
        QCOMPARE(sentTriggers(), (QList<double>{2, 3, 4, 0.5}));
        QCOMPARE(shownText(QStringLiteral("triggerValue")), QStringLiteral("+0.5%"));
        // From 0.5 the first step goes down to 0.1, the lowest stop. The next two stay there and
        // are still sent, which gives 0.1 three times.
        for (int i = 0; i < 3; ++i)
            click(QStringLiteral("triggerMinus"));
        QTRY_COMPARE(builder->pendingSaves(), 0);
        QCOMPARE(sentTriggers(), (QList<double>{2, 3, 4, 0.5, 0.1, 0.1, 0.1}));
    }

    // A refused save: the toast, then the service's own values again.
    void breakevenSaveFails()
    {
        // The service holds "off", so after a failed save the page can be told from one that kept
        // the user's "on".
        _service.override("GET", kPrefsPath, Reply::json(prefsJson(false, 2)));
        _service.override("PUT", kPrefsPath, Reply::message(500, QStringLiteral("down")));
        AlertPrefsBuilder *builder = openPrefs(new TradeSettingsScreen);
        QVERIFY(builder);
        QTest::mouseClick(findShown<QWidget>(QStringLiteral("autoBreakevenRow"))->findChild<SwitchButton *>(),
                          Qt::LeftButton);
        // The change shows at once, before the service has answered; this is what the failure has
        // to take back.
        QVERIFY(builder->prefs()->autoBreakeven);
        QTRY_COMPARE(toastText(), QStringLiteral("Could not save settings"));
        // The reload after the failure has to be over and to have brought preferences again, or
        // the old state could be read in between.
        QTRY_VERIFY(!builder->isLoading() && builder->prefs() && !builder->prefs()->autoBreakeven);
        QVERIFY(!findShown<SwitchButton>(QString())->isOn());
    }
};

} // namespace talvix

TALVIX_TEST(talvix::TradingTest);

#include "trading-test.moc"
