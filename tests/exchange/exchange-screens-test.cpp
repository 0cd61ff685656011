#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "exchange-replies.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "screens/exchange/asset-picker-dialog.h"
#include "screens/exchange/deposit-address-card.h"
#include "screens/exchange/exchange-charts.h"
#include "screens/exchange/exchange-connect-dialog.h"
#include "screens/exchange/exchange-overview.h"
#include "screens/exchange/exchange-tables.h"
#include "screens/exchange/withdraw-card.h"
#include "screens/markets/inline-symbol-chart.h"
#include "services/exchange/exchange-account.h"
#include "services/markets/chart.service.h"
#include "stand-in.h"
#include "state/poller.h"
#include "state/settings.h"
#include "widgets/accessible-alerts.h"
#include "widgets/animated-count.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/qr-code-view.h"
#include "widgets/scroll-column.h"
#include "widgets/split-row.h"
#include "widgets/stat-card.h"
#include "widgets/table-search-field.h"
#include "widgets/table-view.h"
#include "widgets/text-view.h"

#include <cmath>
#include <memory>
#include <numbers>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {
// Typed into the withdraw forms and later expected in the field or in the request that was sent.
const QString kTronAddress = QStringLiteral("TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7");

// Names and addresses are made from the asset, so a network reply that ends up with the wrong
// asset can be recognised: BTC gets "BTC-NET" and "addr-BTC". With a single network the cards
// choose it without asking.
Reply networksReply(const QString &asset)
{
    const QJsonObject network{{"network", asset + QStringLiteral("-NET")},
                              {"address", QStringLiteral("addr-") + asset},
                              {"depositEnabled", true},
                              {"withdrawEnabled", true}};
    return Reply::json(QJsonObject{{"asset", asset}, {"networks", QJsonArray{network}}});
}

// Sets just what the donut and the withdraw card need. The value comes before the free amount in
// the parameters, so a holding for the withdraw card passes 0 as its value first.
ExchangeHolding holding(const QString &asset, double value, double free = 0)
{
    ExchangeHolding h;
    h.asset = asset;
    h.valueUsd = value;
    h.free = free;
    return h;
}

// All positions share one symbol, because the exposure tests look only at side, size and the two
// prices.
ExchangePosition position(const QString &side, double size, double entry, double mark)
{
    ExchangePosition p;
    p.symbol = QStringLiteral("BTCUSDT");
    p.side = side;
    p.size = size;
    p.entryPrice = entry;
    p.markPrice = mark;
    return p;
}

// A point at `radius` from the ring's centre, `angle` radians clockwise from the top.
QPointF ringPoint(double radius, double angle)
{
    // The centre is at 75, 75 and y grows downwards, hence the minus before the cosine. A radius
    // of 65 and an angle of pi / 2 give 140, 75, which is three o'clock.
    return {75 + radius * std::sin(angle), 75 - radius * std::cos(angle)};
}
} // namespace

class ExchangeScreensTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    QList<ExchangeConnection> _connections;

    // The id must be one of the connections read in initTestCase, since the found iterator is
    // dereferenced at once. The reference stays good as long as the list isn't changed.
    const ExchangeConnection &connectionOf(const QString &id) const
    {
        return *std::find_if(_connections.cbegin(), _connections.cend(),
                             [&id](const ExchangeConnection &c) { return c.id == id; });
    }

    // The overview of a demo connection in a page that scrolls, once its first load is over.
    ExchangeOverview *openOverview(const QString &id, int tab, int width = 1240)
    {
        auto *scroll = new ScrollColumn(1200);
        auto *overview = new ExchangeOverview(connectionOf(id), tab);
        scroll->column()->addWidget(overview);
        // The stretch takes up the spare height of the page, so a short tab isn't pulled taller
        // than it needs to be.
        scroll->column()->addStretch(1);
        // Waits for two things: the account's first load and the building of the tab's content.
        // Tests look for child widgets right after this, and some of those don't exist before the
        // content is built.
        const bool loaded = showPage(scroll, {width, 900}, [overview] {
            return !overview->account().isLoading() && isBuilt(overview);
        });
        // A null result means the wait ran out. Callers check it with QVERIFY first, so that the
        // test stops there and doesn't go on with a page that isn't ready.
        return loaded ? overview : nullptr;
    }

    // A withdraw card with USDT free, its first network chosen, an address and an amount typed.
    WithdrawCard *openWithdrawForm(std::function<void()> onDone)
    {
        // The holding is spelled "usdt" and the asset chosen below "USDT"; the card has to match
        // them without regard to case to know what is free.
        auto *card = new WithdrawCard(kSpot, {holding(QStringLiteral("usdt"), 0, 1234.5)}, std::move(onDone));
        if (!showPage(card, {760, 900}, [card] { return card->assets().has_value(); }))
            return nullptr;
        // The asset is set directly instead of through the picker dialog. The networks arrive with
        // the reply awaited here, so the choice on the next line has something to choose from.
        await(card->selectAsset({QStringLiteral("USDT"), QStringLiteral("Tether"), {}}));
        card->chooseNetwork(0);
        // The submit button becomes visible after the network choice, so its visibility tells that
        // the form is ready for typing.
        const auto submitShown = [this] {
            auto *submit = find<QWidget>(QStringLiteral("withdrawSubmit"));
            return submit && submit->isVisible();
        };
        if (!testing::waitFor(submitShown))
            return nullptr;
        // Typed key by key rather than set, so the fields' own input handling and change signals
        // run as they do for a user.
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("withdrawAddress")), kTronAddress);
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("withdrawAmount")), QStringLiteral("100"));
        return card;
    }

    // The value a summary card shows: its counting figure, else its text.
    static QString cardValue(QWidget *card)
    {
        // A known figure is an AnimatedCount and any other text a plain label, both under the same
        // object name, so the counting type has to be tried first. A card with neither isn't
        // expected here.
        if (auto *count = card->findChild<AnimatedCount *>(QStringLiteral("statCardValue")))
            return count->text();
        return card->findChild<QLabel *>(QStringLiteral("statCardValue"))->text();
    }

    // Saves the window in both looks, once entrances, counting figures and the look's cross-fade are over.
    void shot(const QString &name) { ScreenFixture::shot(name, 1s); }

private slots:
    // Runs once before all tests. It signs in to read the connections and out again, because
    // init() signs in anew for each test.
    void initTestCase()
    {
        // Comes before anything else so that no chart page gets the chance to reach the network.
        testing::keepWebEngineOffline();
        // Toasts live for a minute here, so one can still be read after the waits that come before
        // the check on it.
        AppToast::lifetime = 60s;
        signIn();
        _connections = *await(ExchangeService().list());
        QVERIFY(signOut());
    }

    // Runs before each test. The service data is replaced before the sign-in, so whatever a test
    // removed, withdrew or changed in the demo networks is gone and the new session sees the
    // seeded state.
    void init()
    {
        Settings::unknownSends.remove(); // a withdrawal left unknown before would be looked for again
        _service.data().exchange = standin::ExchangeData();
        // The seed belongs to the demo user, so the exchange data has to be emptied first and then
        // filled for that same user.
        _service.data().exchange.seed(_service.data().user);
        signInAfresh();
    }

    // QVERIFY makes a failed teardown count against the test that caused it instead of showing up
    // in the next one.
    void cleanup() { QVERIFY(tearDown()); }

    // --- The overview's loads

    // Nothing received on the first load: the error view with the balances' text, the permissions hint and
    // "Retry", which shows the spinner and loads again.
    void firstLoadError_data()
    {
        // The flag chooses between a service that answers with refusals and one that can't be
        // reached at all; the text is what the error view must show in each case.
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << true << "Invalid API key";
        QTest::newRow("no reply") << false << "Connection error. Check your server.";
    }

    // Follows one overview from a failed first load to a successful retry, and checks that the
    // error is announced to screen readers as well as drawn.
    void firstLoadError()
    {
        QFETCH(bool, reachable);
        if (reachable) {
            // The three refusals carry different texts, so the expected message can come only from
            // the balances and not from whichever answer arrived first.
            _service.override("GET", route(QStringLiteral("balances")),
                              Reply::message(400, QStringLiteral("Invalid API key")));
            _service.override("GET", route(QStringLiteral("positions")),
                              Reply::message(400, QStringLiteral("x")));
            _service.override("GET", route(QStringLiteral("orders")),
                              Reply::message(400, QStringLiteral("y")));
        } else {
            reachNobody();
        }
        // The listener is connected before the overview is opened, as the announcement is made
        // during the first load and would be missed afterwards.
        QList<QString> alerts;
        // The connection ends with this object. It is declared after the list and thus destroyed
        // before it, so the lambda can't write to a list that is gone.
        QObject listening;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&alerts](QWidget *, const QString &text) { alerts << text; });
        ExchangeOverview *overview = openOverview(kSpot, 0);
        QVERIFY(overview);
        auto *body = overview->findChild<LoadStateView *>(QStringLiteral("exchangeBody"));
        QCOMPARE(body->state(), LoadStateView::State::error);
        QTEST(body->message(), "error");
        QCOMPARE(text(QStringLiteral("loadErrorHint")),
                 QStringLiteral(
                     "Check the API key permissions — some exchanges also restrict API access by region."));
        QFETCH(QString, error);
        QVERIFY(alerts.contains(error));
        if (reachable)
            shot(QStringLiteral("overview-error"));

        // The way to the service is opened before the click, so the retry itself is the load that
        // succeeds.
        reachStandIn();
        _service.clearOverrides();
        click(QStringLiteral("retryButton"));
        // Checked without waiting: the spinner has to appear within the click, before any reply
        // can have arrived.
        QCOMPARE(body->state(), LoadStateView::State::loading);
        QTRY_COMPARE(body->state(), LoadStateView::State::content);
        QVERIFY(overview->account().balances().has_value());
    }

    // Once figures have arrived, a refused or failed reload leaves them on screen, without an error view.
    void oldFiguresStay()
    {
        ExchangeOverview *overview = openOverview(kSpot, 0);
        QVERIFY(overview);
        // Figures are noted before the failures, so the checks below prove that the old values
        // stay and not merely that some value is there.
        const double total = overview->account().balances()->totalValueUsd;
        const qsizetype orders = overview->account().orders()->orders.size();
        auto *body = overview->findChild<LoadStateView *>(QStringLiteral("exchangeBody"));

        // Positions aren't overridden and still answer, so this first reload is a partial failure:
        // two kinds are refused and one arrives.
        _service.override("GET", route(QStringLiteral("balances")),
                          Reply::message(500, QStringLiteral("down")));
        _service.override("GET", route(QStringLiteral("orders")),
                          Reply::message(500, QStringLiteral("down")));
        await(overview->account().load());
        QCOMPARE(overview->account().balances()->totalValueUsd, total);
        QCOMPARE(overview->account().orders()->orders.size(), orders);
        QCOMPARE(body->state(), LoadStateView::State::content);

        // Now no kind gets through. With figures already held, even that must leave no error on
        // the account.
        reachNobody();
        await(overview->account().load());
        QCOMPARE(overview->account().balances()->totalValueUsd, total);
        QCOMPARE(body->state(), LoadStateView::State::content);
        QVERIFY(!overview->account().error());
    }

    // The overview reloads on its own rhythm while it is shown, and not while it is hidden.
    void reloadsOnItsOwn()
    {
        // The interval is shared by all accounts. It is shortened while this overview is opened
        // and put back at once, before the first check that could end the test early, so later
        // tests never see the short one.
        ExchangeAccount::reloadInterval = 150ms;
        ExchangeOverview *overview = openOverview(kSpot, 0);
        ExchangeAccount::reloadInterval = 30s;
        QVERIFY(overview);
        const QString balances = spotPath(QStringLiteral("balances"));
        const qsizetype first = _service.requestsTo(balances).size();
        // Two more requests are asked for, since a single one could also come from a timer that
        // fires once.
        QTRY_VERIFY(_service.requestsTo(balances).size() >= first + 2);
        _window->hide();
        // A load under way may still finish, however long the machine takes; none starts after it.
        auto *poller = overview->account().findChild<Poller *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(poller);
        // The count is taken after the load under way has finished; taken earlier, its late
        // request could be mistaken for a new one.
        QTRY_VERIFY(!poller->isLoading());
        const qsizetype hidden = _service.requestsTo(balances).size();
        // 500 ms is more than three intervals of 150 ms, long enough for a timer that kept running
        // to be noticed.
        QTest::qWait(500);
        QCOMPARE(_service.requestsTo(balances).size(), hidden);
    }

    // A reload that brings the holdings held, fetched anew, moves the time over the table and leaves its rows
    // alone; one whose holdings differ updates them in place.
    void sameRecordsLeaveTheViews()
    {
        const QStringList times{QStringLiteral("2026-03-01T10:00:00Z"),
                                QStringLiteral("2026-03-01T10:00:30Z"),
                                QStringLiteral("2026-03-01T10:01:00Z")};
        // Picks the answer the service gives: 0 and 1 bring the same holdings with different
        // times, 2 brings other holdings. The test moves it before each load.
        int load = 0;
        // The reply is made per request and reads the counter through a reference, so one override
        // serves all three loads.
        _service.override("GET", route(QStringLiteral("balances")), [&load, &times](const RecordedRequest &) {
            // Worth 100 for the first two loads and 200 for the third, while the asset stays the
            // same single BTC, so the third load has one row to change.
            QJsonObject balances = balancesJson(load < 2 ? 100 : 200);
            balances.insert(QStringLiteral("fetchedAt"), times.at(load));
            return Reply::json(balances);
        });
        ExchangeOverview *overview = openOverview(kSpot, 0);
        QVERIFY(overview);
        auto *holdings = overview->findChild<HoldingsCard *>();
        QVERIFY(holdings);
        // The same model is watched across the reloads. Were it replaced by a new one, no signal
        // would be counted and the last check on the count would fail.
        const QAbstractItemModel *rows = holdings->table()->tableModel();
        // Counts changes, resets, layout changes, insertions and removals alike, so any way of
        // touching the rows shows up, including a rebuild that ends with the same content.
        int touched = 0;
        QObject listening;
        const auto count = [&touched] { ++touched; };
        connect(rows, &QAbstractItemModel::dataChanged, &listening, count);
        connect(rows, &QAbstractItemModel::modelReset, &listening, count);
        connect(rows, &QAbstractItemModel::layoutChanged, &listening, count);
        connect(rows, &QAbstractItemModel::rowsInserted, &listening, count);
        connect(rows, &QAbstractItemModel::rowsRemoved, &listening, count);
        // The service sends UTC and the card shows the machine's local time, so the expected text
        // is converted too: 10:00:30Z reads "Updated 11:00:30" on a machine one hour ahead.
        const auto clock = [&times](int at) {
            return QStringLiteral("Updated ") + QDateTime::fromString(times.at(at), Qt::ISODate)
                                                    .toLocalTime()
                                                    .toString(QStringLiteral("HH:mm:ss"));
        };
        QCOMPARE(textOf(holdings, QStringLiteral("tableUpdated")), clock(0));

        load = 1;
        await(overview->account().load());
        QCOMPARE(textOf(holdings, QStringLiteral("tableUpdated")), clock(1));
        // The time moved but the rows gave no signal. That is what keeps the selection, the scroll
        // position and a screen reader's place during the regular reloads.
        QCOMPARE(touched, 0);

        load = 2;
        await(overview->account().load());
        QCOMPARE(textOf(holdings, QStringLiteral("tableUpdated")), clock(2));
        QCOMPARE(touched, 1); // the one row, in place
        QCOMPARE(rows->rowCount(), 1);
    }

    // Of two loads in flight, the older one's answers are dropped even when they come last; a kind the newer
    // load did not get is still taken from the older one.
    void staleRepliesDropped()
    {
        ExchangeOverview *overview = openOverview(kSpot, 0);
        QVERIFY(overview);
        // Starts after the overview's own first load, so request 1 belongs to the older load below
        // and request 2 to the newer one.
        int calls = 0;
        _service.override("GET", route(QStringLiteral("balances")), [&calls](const RecordedRequest &) {
            // The older request is answered with 111 after 400 ms and the newer one with 333 at
            // once, so the answers arrive in the opposite order of the questions.
            Reply reply = Reply::json(balancesJson(++calls == 1 ? 111 : 333));
            reply.delay = calls == 1 ? 400ms : 0ms;
            return reply;
        });
        bool olderDone = false;
        // The coroutine runs at once up to its first wait, so its request goes out before the next
        // load begins. The lambda captures nothing and takes arguments instead: parameters live in
        // the coroutine's frame, while captures would be gone with the temporary lambda after the
        // first wait.
        detach([](ExchangeAccount *account, bool *done) -> QCoro::Task<> {
            co_await account->load();
            *done = true;
        }(&overview->account(), &olderDone));
        await(overview->account().load());
        QCOMPARE(overview->account().balances()->totalValueUsd, 333.0);
        // Waiting for the older load to end matters, because checking earlier would pass simply
        // for lack of its answer.
        QTRY_VERIFY(olderDone);
        // The late 111 has arrived by now and must have been dropped.
        QCOMPARE(overview->account().balances()->totalValueUsd, 333.0);
    }

    // Open positions take the summary's P&L card away; the columns follow the width.
    void summary_data()
    {
        // Rows follow from cards and columns: at 899 there are two columns, so three cards make
        // two rows, and at 519 there is one column, so four cards make four rows.
        QTest::addColumn<QString>("connection");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("rows");
        QTest::newRow("spot, wide") << kSpot << 1240 << 4 << 1;
        QTest::newRow("futures, wide") << kFutures << 1240 << 3 << 1;
        QTest::newRow("futures, 899") << kFutures << 899 << 3 << 2;
        QTest::newRow("spot, 519") << kSpot << 519 << 4 << 4;
    }

    void summary()
    {
        QFETCH(QString, connection);
        QFETCH(int, width);
        ExchangeOverview *overview = openOverview(connection, 0, width);
        QVERIFY(overview);
        // Collects the cards that are shown directly inside the summary, so a card hidden because
        // of open positions, or one used elsewhere on the page, isn't counted.
        QList<StatCard *> shown;
        for (StatCard *card : overview->findChildren<StatCard *>()) {
            if (card->isVisibleTo(overview) &&
                card->parentWidget()->objectName() == QLatin1String("exchangeSummary"))
                shown << card;
        }
        QTEST(int(shown.size()), "cards");
        // Cards in one row share their top edge, so the number of different y values is the number
        // of rows.
        const auto rowCount = [&shown] {
            QSet<int> tops;
            for (StatCard *card : shown)
                tops << card->y();
            return int(tops.size());
        };
        QFETCH(int, rows);
        // Retried because the layout may still be settling after the page is shown.
        QTRY_COMPARE(rowCount(), rows);
        // Every card has the same width, and the first row is as wide as the summary.
        QWidget *summary = shown.first()->parentWidget();
        const auto firstRowRight = [&shown] {
            int right = 0;
            for (StatCard *card : shown) {
                if (card->y() == shown.first()->y())
                    right = std::max(right, card->geometry().right());
            }
            return right;
        };
        // right() of a rectangle is the last pixel inside it, hence the + 1: in a summary 1200
        // wide the last card ends at 1199 and the difference is 0. One pixel is allowed for widths
        // that don't divide evenly.
        QTRY_VERIFY(std::abs(firstRowRight() - summary->width() + 1) <= 1);
        for (StatCard *card : shown)
            QVERIFY(std::abs(card->width() - shown.first()->width()) <= 1);
    }

    // A figure whose records could not be loaded reads as not known, never as 0; the others show.
    void unknownFigures_data()
    {
        // Lists the kinds of records the service refuses; the kinds that aren't named answer as
        // usual, so the body still shows its content.
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("balances") << QStringList{"balances"};
        QTest::newRow("balances and positions") << QStringList{"balances", "positions"};
        QTest::newRow("orders") << QStringList{"orders"};
    }

    void unknownFigures()
    {
        QFETCH(QStringList, refused);
        for (const QString &kind : refused)
            _service.override("GET", route(kind), Reply::message(500, QStringLiteral("down")));
        ExchangeOverview *overview = openOverview(kSpot, 0);
        QVERIFY(overview);
        QCOMPARE(overview->findChild<LoadStateView *>(QStringLiteral("exchangeBody"))->state(),
                 LoadStateView::State::content);
        // Says which records each card depends on. Two cards rest on the positions, so refusing
        // these turns both of them unknown.
        const QList<std::pair<QString, QString>> cards{{"totalValueCard", "balances"},
                                                       {"unrealizedPnlCard", "positions"},
                                                       {"openPositionsCard", "positions"},
                                                       {"openOrdersCard", "orders"}};
        for (const auto &[name, kind] : cards) {
            const QString value = cardValue(find(name));
            // Compares two yes-or-no answers, so it works both ways: a card whose records were
            // refused must show the dash, and a card whose records arrived must not.
            QVERIFY2(refused.contains(kind) == (value == QStringLiteral("—")),
                     qPrintable(name + ": " + value));
        }
        // Unknown positions aren't open positions, so the P&L card has to stay, although its
        // figure is a dash.
        QVERIFY(!find(QStringLiteral("unrealizedPnlCard"))->isHidden());

        // Once known, a figure shows at once rather than counting up from 0.
        _service.clearOverrides();
        await(overview->account().load());
        // Looked up after the reload, since the card showed a plain text until its figure became
        // known.
        auto *total = find(QStringLiteral("totalValueCard"))
                          ->findChild<AnimatedCount *>(QStringLiteral("statCardValue"));
        QVERIFY(total);
        // shown() is the figure drawn at this moment, so a count still on its way up from 0 would
        // differ from the account's total.
        QCOMPARE(total->shown(), overview->account().balances()->totalValueUsd);
        QCOMPARE(total->textColour(), AppColors::of(total).text());
    }

    // The figures of the first load are drawn as they are: neither counting up from 0 nor flashing.
    void firstFiguresAtOnce()
    {
        // Built by hand and not through openOverview(), because the listener has to be connected
        // before the page is shown and the first figures arrive.
        auto *overview = new ExchangeOverview(connectionOf(kSpot), 0);
        std::optional<std::pair<double, QColor>> first;
        QObject listening;
        // Notes the figure and colour at the first change that finds a counting total and ignores
        // later ones, so the test sees the very first drawing and not a settled state.
        connect(&overview->account(), &ExchangeAccount::changed, &listening, [overview, &first] {
            auto *total = overview->findChild<QWidget *>(QStringLiteral("totalValueCard"))
                              ->findChild<AnimatedCount *>(QStringLiteral("statCardValue"));
            if (!first && total)
                first = {total->shown(), total->textColour()};
        });
        auto *scroll = new ScrollColumn(1200);
        scroll->column()->addWidget(overview);
        QVERIFY(showPage(scroll, {1240, 900}));
        QTRY_VERIFY(first);
        // A total of 0 would make the test worthless, since a count that starts at 0 would then
        // look right as well.
        QVERIFY(overview->account().balances()->totalValueUsd > 0);
        QCOMPARE(first->first, overview->account().balances()->totalValueUsd);
        QCOMPARE(first->second, AppColors::of(overview).text());
    }

    // Takes both sides of each limit: four columns from 900 on, two from 520 to 899, and one below
    // that.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("900") << 900 << 4;
        QTest::newRow("899") << 899 << 2;
        QTest::newRow("520") << 520 << 2;
        QTest::newRow("519") << 519 << 1;
    }

    void columns()
    {
        QFETCH(int, width);
        QTEST(ExchangeOverview::summaryColumns(width), "columns");
    }

    // --- Number texts

    void numberTexts_data()
    {
        // Four ways of writing a number. Amounts lose places as they grow, prices group thousands
        // and treat 0 as unknown, plain numbers keep their digits and a whole one gets ".0", and
        // shares have one place with "<0.1%" for a tiny one that isn't 0.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("amount 0") << "amount" << 0.0 << "0";
        QTest::newRow("amount 1234.5678") << "amount" << 1234.5678 << "1235";
        QTest::newRow("amount 12.345678") << "amount" << 12.345678 << "12.3457";
        QTest::newRow("amount 0.00012345") << "amount" << 0.00012345 << "0.000123";
        QTest::newRow("price 0") << "price" << 0.0 << "—";
        QTest::newRow("price 43250.5") << "price" << 43250.5 << "43,250.50";
        QTest::newRow("price 1234567.891") << "price" << 1234567.891 << "1,234,567.89";
        QTest::newRow("price 0.5") << "price" << 0.5 << "0.500000";
        QTest::newRow("price 12.3") << "price" << 12.3 << "12.30";
        QTest::newRow("plain 10") << "plain" << 10.0 << "10.0";
        QTest::newRow("plain 0.0005") << "plain" << 0.0005 << "0.0005";
        QTest::newRow("plain 0.12345678") << "plain" << 0.12345678 << "0.12345678";
        QTest::newRow("plain 1e-7") << "plain" << 1e-7 << "1e-7";
        QTest::newRow("plain 1e21") << "plain" << 1e21 << "1e+21";
        QTest::newRow("percent tiny") << "percent" << 0.01 << "<0.1%";
        QTest::newRow("percent 0") << "percent" << 0.0 << "0.0%";
        QTest::newRow("percent 45.26") << "percent" << 45.26 << "45.3%";
    }

    // The kind picks the function under test. Anything that isn't one of the three named kinds is
    // taken as a share, so a misspelt kind would be checked against shareText().
    void numberTexts()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QString shown;
        if (kind == QLatin1String("amount"))
            shown = heldAmountText(value);
        else if (kind == QLatin1String("price"))
            shown = exchangePriceText(value);
        else if (kind == QLatin1String("plain"))
            shown = plainNumberText(value);
        else
            shown = shareText(value);
        QTEST(shown, "text");
    }

    // --- Tables

    // A first tap sorts holdings and transfers from the highest, orders from A; search and sort outlive a tab
    // switch, and the search field shows the kept search again.
    void tablesKeepTheirState()
    {
        // Sets a sort and a search on the holdings, does the same on the orders, and returns to
        // see the first pair unchanged and not mixed up with the second.
        ExchangeOverview *overview = openOverview(kSpot, 0);
        QVERIFY(overview);
        auto *card = overview->findChild<ExchangeTableCard *>();
        TableView *table = card->table();
        // Columns are found by their id, so the test doesn't depend on the order in which the
        // table shows them.
        table->toggleSort(table->tableModel()->columnOf(QStringLiteral("available")));
        QCOMPARE(table->sortOrder(), Qt::DescendingOrder);
        table->toggleSort(table->tableModel()->columnOf(QStringLiteral("available")));
        QCOMPARE(table->sortOrder(), Qt::AscendingOrder);
        auto *search = card->findChild<TableSearchField *>();
        // The blanks and the small letters are there on purpose: the search has to ignore both to
        // find the one ETH row, while the field keeps the text exactly as typed.
        QTest::keyClicks(search->edit(), QStringLiteral(" eth "));
        QCOMPARE(table->shownRowCount(), 1);

        overview->setTab(4);
        QTRY_VERIFY(isBuilt(overview));
        // A tab's views are built anew on each switch, so the card and the table have to be looked
        // up again; the earlier pointers belong to the tab that was left.
        card = overview->findChild<ExchangeTableCard *>();
        table = card->table();
        QCOMPARE(table->sortColumnId(), QStringLiteral("pair"));
        QCOMPARE(table->sortOrder(), Qt::AscendingOrder);
        // A first tap on this text column sorts from A, whereas the first tap on the holdings'
        // amounts sorted from the highest.
        table->toggleSort(table->tableModel()->columnOf(QStringLiteral("type")));
        QCOMPARE(table->sortOrder(), Qt::AscendingOrder);
        auto *orderSearch = card->findChild<TableSearchField *>();
        QTest::keyClicks(orderSearch->edit(), QStringLiteral("SELL"));
        QVERIFY(table->shownRowCount() > 0);
        // Fewer rows than orders proves that the search filters; the line above proves that it
        // doesn't filter everything away.
        QVERIFY(table->shownRowCount() < overview->account().orders()->orders.size());

        overview->setTab(0);
        QTRY_VERIFY(isBuilt(overview));
        card = overview->findChild<ExchangeTableCard *>();
        // The text comes back with its blanks, so what is kept is what was typed and not the
        // cleaned form used for matching.
        QCOMPARE(card->findChild<TableSearchField *>()->text(), QStringLiteral(" eth "));
        QCOMPARE(card->table()->sortColumnId(), QStringLiteral("available"));
        QCOMPARE(card->table()->sortOrder(), Qt::AscendingOrder);
        QCOMPARE(card->table()->shownRowCount(), 1);
        // Added to the kept text, this leaves no asset that matches. The table then says so, and
        // the export button stays in view.
        QTest::keyClicks(card->findChild<TableSearchField *>()->edit(), QStringLiteral("zzz"));
        QCOMPARE(card->body()->message(), QStringLiteral("No assets match your search"));
        QTRY_VERIFY(card->findChild<QWidget *>(QStringLiteral("tableExport"))->isVisible());
    }

    // The transfers sheet: the time as it was read, the type upper-cased, numbers as numbers, in the order of
    // the sheet's columns.
    void transferExport()
    {
        ExchangeOverview *overview = openOverview(kSpot, 1);
        QVERIFY(overview);
        auto *card = overview->findChild<ExchangeTableCard *>();
        // The transfers have a load state of their own, so their card is waited for even though
        // the overview has finished its first load.
        QTRY_COMPARE(card->body()->state(), LoadStateView::State::content);
        const QList<ExportColumn> columns = card->table()->tableModel()->exportColumns();
        QStringList keys;
        for (const ExportColumn &column : columns)
            keys << column.key;
        // The whole list is compared, so a column that is missing, added or moved in the sheet
        // fails the test.
        QCOMPARE(keys,
                 (QStringList{"time", "type", "asset", "amount", "network", "address", "txHash", "status"}));
        // The table starts with the newest transfer on top and the export follows the table's
        // order, so its first row is the newest one.
        const QJsonObject newest = card->table()->exportRows().first();
        QVERIFY(newest.value(QStringLiteral("amount")).isDouble());
        QVERIFY(
            QStringList({"DEPOSIT", "WITHDRAWAL"}).contains(newest.value(QStringLiteral("type")).toString()));
        // Finds the newest transfer independently of the table's sorting. It reads the times
        // without a check, so each seeded transfer must have one.
        const TransferEntry &first = *std::max_element(
            overview->account().transfers()->cbegin(), overview->account().transfers()->cend(),
            [](const TransferEntry &a, const TransferEntry &b) { return *a.time < *b.time; });
        QCOMPARE(newest.value(QStringLiteral("time")).toString(), first.time->toString(Qt::ISODateWithMs));
        QVERIFY(text(QStringLiteral("tableUpdated")).startsWith(QStringLiteral("Updated ")));
    }

    // Case doesn't matter, as the mixed spellings show, and a status that is unknown or empty gets
    // the same colour as one that is pending.
    void transferStatusColours_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("done") << "Done" << AppColors::gain();
        QTest::newRow("cancelled") << "CANCELLED" << AppColors::loss();
        QTest::newRow("pending") << "pending" << AppColors::accent();
        QTest::newRow("empty") << "" << AppColors::accent();
    }

    void transferStatusColours()
    {
        QFETCH(QString, status);
        QTEST(transferStatusColor(status), "colour");
    }

    void exposure_data()
    {
        QTest::addColumn<QList<ExchangePosition>>("positions");
        QTest::addColumn<double>("share");
        QTest::addColumn<int>("longWeight");
        QTest::addColumn<int>("shortWeight");
        // With a mark price of 0 the entry price counts: 1 x 100 long and nothing short makes a
        // share of 1. The short side still gets a weight of 1 instead of 0.
        QTest::newRow("only long") << QList<ExchangePosition>{position("long", 1, 100, 0)} << 1.0 << 1000
                                   << 1;
        // A size of 0 gives no notional on either side. The bar then stands at one half instead of
        // dividing by 0.
        QTest::newRow("no notional") << QList<ExchangePosition>{position("long", 0, 100, 100)} << 0.5 << 500
                                     << 500;
        // The buy counts 1 x 300 at its mark price and the short 1 x 100 at its entry price, as it
        // has no mark. That is 300 of 400, or 0.75, and weights of 750 and 250.
        QTest::newRow("mark over entry, buy counts as long")
            << QList<ExchangePosition>{position("buy", 1, 50, 300), position("short", 1, 100, 0)} << 0.75
            << 750 << 250;
    }

    void exposure()
    {
        QFETCH(QList<ExchangePosition>, positions);
        const double share = ExposureBar::longShareOf(positions);
        QTEST(share, "share");
        const auto [longWeight, shortWeight] = ExposureBar::weights(share);
        QTEST(longWeight, "longWeight");
        QTEST(shortWeight, "shortWeight");
    }

    // A tap on a position opens the chart of its symbol under the table and tints its row; a second tap
    // closes it. The choice survives a tab switch.
    void positionChart()
    {
        ExchangeOverview *overview = openOverview(kFutures, 3);
        QVERIFY(overview);
        auto *card = overview->findChild<ExchangeTableCard *>();
        TableView *table = card->table();
        QVERIFY(table->shownRowCount() > 0);
        // Kept for the second click as well: the rebuilt table has its first row in the same
        // place.
        const QRect first = table->visualRect(table->model()->index(0, 0));
        // The click goes to the viewport because that is the widget of an item view that receives
        // the mouse, and the rectangle is in its coordinates.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
        const QString symbol = overview->account().positions()->positions.first().symbol;
        // The choice is held in the overview's table state and not in the card, which is what lets
        // it outlive the card on a tab switch.
        QCOMPARE(overview->tables().chartSymbol, symbol);
        QVERIFY(table->isHighlighted(0));
        auto *chart = card->findChild<InlineSymbolChart *>();
        QVERIFY(chart);
        QCOMPARE(chart->symbol(), symbol);
        shot(QStringLiteral("overview-positions-chart"));

        // Goes away and straight back without waiting for the tab in between, so the wait below
        // concerns the rebuilt positions tab.
        overview->setTab(0);
        overview->setTab(3);
        QTRY_VERIFY(isBuilt(overview));
        card = overview->findChild<ExchangeTableCard *>();
        QVERIFY(card->findChild<InlineSymbolChart *>());
        table = card->table();
        // The second click on the same row has to close the chart, although the table and the
        // chart were built anew since the first one.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(overview->tables().chartSymbol, std::nullopt);
        // The state is cleared within the click, but the chart widget may go a little later, so
        // its absence is retried.
        QTRY_VERIFY(!card->findChild<InlineSymbolChart *>());
    }

    // Narrower than 1000, the deposit card stands above the withdraw card; narrower than its 680, the
    // transfers table scrolls sideways.
    void narrowTransfers()
    {
        // 640 is below both limits, the 1000 for cards side by side and the 680 the table needs.
        ExchangeOverview *overview = openOverview(kSpot, 1, 640);
        QVERIFY(overview);
        auto *row = overview->findChild<SplitRow *>();
        QTRY_VERIFY(overview->findChild<DepositAddressCard *>()->y() <
                    overview->findChild<WithdrawCard *>()->y());
        QVERIFY(!row->isSideBySide());
        auto *table = overview->findChild<ExchangeTableCard *>()->table();
        // A scroll bar with a maximum above 0 means that the columns are wider than the view and
        // were not squeezed into it.
        QTRY_VERIFY(table->horizontalScrollBar()->maximum() > 0);
        shot(QStringLiteral("overview-tab1-narrow"));
    }

    // Screen readers find the summary cards and each table with its captions and cells.
    void tablesAreReadAsTables_data()
    {
        // The caption is one column header that the table on that tab must expose to screen
        // readers.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::newRow("holdings") << 0 << "Holdings"
                                  << "In orders";
        QTest::newRow("transfers") << 1 << "Transfers"
                                   << "Network";
        QTest::newRow("positions") << 3 << "Positions"
                                   << "Mark";
        QTest::newRow("orders") << 4 << "Orders"
                                << "Status";
    }

    void tablesAreReadAsTables()
    {
        QFETCH(int, tab);
        QFETCH(QString, title);
        // The positions tab uses the futures connection, because the spot one has no open
        // positions and its table would have no cells to read.
        ExchangeOverview *overview = openOverview(tab == 3 ? kFutures : kSpot, tab);
        QVERIFY(overview);
        auto *card = overview->findChild<ExchangeTableCard *>();
        QTRY_COMPARE(card->body()->state(), LoadStateView::State::content);
        const QList<testing::AccessibleNode> tree = testing::accessibleTree(overview);
        // Role and name have to match on the same node. The title is looked for twice below, once
        // as a heading and once as the name of the table.
        const auto has = [&tree](QAccessible::Role role, const QString &name) {
            return std::any_of(tree.cbegin(), tree.cend(), [&](const testing::AccessibleNode &node) {
                return node.role == role && node.name == name;
            });
        };
        QVERIFY(has(QAccessible::Heading, title));
        QVERIFY(has(QAccessible::Table, title));
        QFETCH(QString, caption);
        QVERIFY(has(QAccessible::ColumnHeader, caption));
        QVERIFY(has(QAccessible::Button, QStringLiteral("Refresh ") + title));
        QVERIFY(std::any_of(tree.cbegin(), tree.cend(), [](const testing::AccessibleNode &node) {
            return node.name == QLatin1String("TOTAL VALUE");
        }));
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(card->table());
        // Reads the grid the way a screen reader does. Having rows isn't enough, so the first cell
        // must also give a name that isn't empty.
        QAccessibleTableInterface *cells = grid->tableInterface();
        QVERIFY(cells->rowCount() > 0);
        QVERIFY(!cells->cellAt(0, 0)->text(QAccessible::Name).isEmpty());
        shot(QStringLiteral("overview-tab") + QString::number(tab));
    }

    // --- Allocation donut

    void segments()
    {
        QList<ExchangeHolding> holdings;
        // Makes A1 to A8 worth 10 to 80, from smallest to largest, so the donut has to sort them
        // itself. A zero and a negative holding follow and must be left out.
        for (int i = 1; i <= 8; ++i)
            holdings << holding(QStringLiteral("A%1").arg(i), i * 10);
        holdings << holding(QStringLiteral("ZERO"), 0) << holding(QStringLiteral("NEG"), -5);
        const QList<DonutSegment> segments = AllocationDonut::segmentsFrom(holdings);
        // The five largest, A8 to A4, keep their own slices and the rest share "Other", which
        // makes six.
        QCOMPARE(segments.size(), 6);
        QCOMPARE(segments.first().label, QStringLiteral("A8"));
        QCOMPARE(segments.first().colour, QColor(0xFF6C63FF));
        QCOMPARE(segments.at(4).label, QStringLiteral("A4"));
        QCOMPARE(segments.last().label, QStringLiteral("Other"));
        QCOMPARE(segments.last().value, 60.0); // 30 + 20 + 10
        QCOMPARE(segments.last().colour, QColor(0xFF8B95A5));

        auto *donut = new AllocationDonut(holdings);
        // The total is 10 + 20 and so on up to 80, which is 360; the -5 isn't subtracted. The last
        // line counts the six slices and not the eight holdings behind them.
        QCOMPARE(donut->centreLines(), (QStringList{"TOTAL", "$360.00", "6 assets"}));
        QVERIFY(showPage(donut, {640, 320}));
        donut->setHovered(0);
        // Hovering swaps the centre to one slice: 80 of 360 is 22.2%.
        QCOMPARE(donut->centreLines(), (QStringList{"A8", "$80.00", "22.2%"}));
        shot(QStringLiteral("donut-hovered"));
        // With nothing of value left there is no ring to draw, and the donut hides itself instead
        // of showing an empty one.
        donut->setHoldings({holding(QStringLiteral("ZERO"), 0)});
        QVERIFY(donut->isHidden());
    }

    // Holdings set again as they were make nothing anew, so a screen reader's place in the list survives;
    // moved values bring the rows to their new figures in place.
    void donutRowsUpdateInPlace()
    {
        // The values add up to 1000 before and after the change and the order stays the same, so
        // the rows have to change just their figures.
        const QList<ExchangeHolding> held{holding(QStringLiteral("BTC"), 600),
                                          holding(QStringLiteral("ETH"), 300),
                                          holding(QStringLiteral("SOL"), 100)};
        auto *donut = new AllocationDonut(held);
        QVERIFY(showPage(donut, {640, 320}));
        const auto names = [donut] {
            QStringList names;
            for (const QWidget *row : donut->findChildren<QWidget *>(QStringLiteral("donutRow")))
                names << row->accessibleName();
            return names;
        };
        // Takes stock of the objects inside the donut. It has to come after the page is shown, or
        // the widgets made while showing it would count as changes.
        const testing::ObjectsInside views(donut);
        donut->setHoldings(held);
        // An empty text means that no object inside came or went.
        QCOMPARE(views.changes(), QString());

        donut->setHoldings({holding(QStringLiteral("BTC"), 500), holding(QStringLiteral("ETH"), 400),
                            holding(QStringLiteral("SOL"), 100)});
        QCOMPARE(names(), (QStringList{"BTC, $500.00, 50.0%", "ETH, $400.00, 40.0%", "SOL, $100.00, 10.0%"}));
        // The figures differ now, yet the objects are still those of the first drawing, so the
        // rows were updated and not replaced.
        QCOMPARE(views.changes(), QString());
    }

    void sweeps_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("sweeps");
        const double turn = 2 * std::numbers::pi;
        QTest::newRow("one slice") << QList<double>{5} << QList<double>{turn};
        QTest::newRow("halves") << QList<double>{1, 1} << QList<double>{turn / 2, turn / 2};
        // Its true part is 1 of 10000, about 0.0006 radians, too thin to see or hit. It is raised
        // to 0.06, and the largest slice gives up the difference, so the sum stays one full turn.
        QTest::newRow("a sliver takes 0.06 from the largest")
            << QList<double>{9999, 1} << QList<double>{turn - 0.06, 0.06};
    }

    void sweeps()
    {
        QFETCH(QList<double>, values);
        QList<DonutSegment> segments;
        // The total is handed to the function separately, so it is added up here from the same
        // values.
        double total = 0;
        for (const double value : values) {
            segments << DonutSegment{QStringLiteral("X"), value, Qt::red, {}};
            total += value;
        }
        const QList<double> got = AllocationDonut::normalizedSweeps(segments, total);
        QFETCH(QList<double>, sweeps);
        QCOMPARE(got.size(), sweeps.size());
        // Compared with a small tolerance, as the sweeps come from divisions and subtractions of
        // doubles.
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got.at(i) - sweeps.at(i)) < 1e-9, qPrintable(QString::number(got.at(i))));
    }

    void hitTest_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("slice"); // -1: none
        // The ring reaches from 53 to 77 and both edges belong to it, while 52.9 lies in the hole
        // and 77.1 outside.
        QTest::newRow("top, on the inner edge") << ringPoint(53, 0.01) << 0;
        QTest::newRow("top, on the outer edge") << ringPoint(77, 0.01) << 0;
        QTest::newRow("the hole") << ringPoint(52.9, 0.5) << -1;
        QTest::newRow("outside") << ringPoint(77.1, 0.5) << -1;
        // A border belongs to the slice that starts there: exactly pi / 2 is already the second
        // slice, and 0.01 before it is still the first.
        QTest::newRow("three o'clock starts the second") << ringPoint(65, std::numbers::pi / 2) << 1;
        QTest::newRow("just before it") << ringPoint(65, std::numbers::pi / 2 - 0.01) << 0;
        QTest::newRow("left") << ringPoint(65, 1.5 * std::numbers::pi + 0.1) << 3;
    }

    void hitTest()
    {
        QFETCH(QPointF, point);
        // Four equal slices clockwise from the top, so the expected index is simply the quarter
        // the point lies in.
        const QList<double> quarters(4, std::numbers::pi / 2);
        const std::optional<int> slice = AllocationDonut::sliceAt(point, quarters);
        QTEST(slice.value_or(-1), "slice");
    }

    // --- Connect and manage

    // Enter in the secret field while the request is out sends nothing more; the dialog closes with true.
    void connectEnterTwice()
    {
        // The answer takes 300 ms, so the second Enter falls in the time when the first request is
        // still out.
        _service.override("POST", kConnections, Reply{.status = 201, .body = "{}", .delay = 300ms});
        const std::shared_ptr<testing::Closed> closed = openDialog(new ExchangeConnectDialog, {1100, 800});
        // The exchanges come from the service, so the dialog is ready once its first choice is
        // there.
        QTRY_VERIFY(find<QWidget>(QStringLiteral("exchange-kestrel")));
        QVERIFY(find<QAbstractButton>(QStringLiteral("connectButton"))->isEnabled());
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("connectApiKey")), QStringLiteral("key-123456"));
        auto *secret = find<QLineEdit>(QStringLiteral("connectApiSecret"));
        QTest::keyClicks(secret, QStringLiteral("s3cret"));
        // Both fields hold credentials: the hints ask the platform's input methods not to store or
        // suggest what is typed, and the key is hidden like a password.
        QVERIFY(secret->inputMethodHints() & Qt::ImhSensitiveData);
        QVERIFY(find<QLineEdit>(QStringLiteral("connectApiKey"))->inputMethodHints() &
                Qt::ImhNoPredictiveText);
        QCOMPARE(find<QLineEdit>(QStringLiteral("connectApiKey"))->echoMode(), QLineEdit::Password);
        shot(QStringLiteral("connect-dialog"));
        QTest::keyClick(secret, Qt::Key_Return);
        QTest::keyClick(secret, Qt::Key_Return);
        QTRY_VERIFY(closed->done);
        QCOMPARE(closed->value, QVariant(true));
        QCOMPARE(toastText(), QStringLiteral("Exchange connected"));
        // The connections are read and created at the same path, so the requests have to be told
        // apart by method.
        int posts = 0;
        for (const RecordedRequest &request : _service.requestsTo(kConnections))
            posts += request.method == "POST" ? 1 : 0;
        QCOMPARE(posts, 1);
        const QJsonObject body = _service.requestsTo(kConnections).last().body.toObject();
        QCOMPARE(body.value(QStringLiteral("apiSecret")).toString(), QStringLiteral("s3cret"));
        // A label that was left blank isn't sent at all, not even as an empty text.
        QVERIFY(!body.contains(QStringLiteral("label")));
    }

    void connectChecks_data()
    {
        QTest::addColumn<QByteArray>("catalog"); // the catalog's data
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty catalog") << QByteArray("[]") << "key"
                                       << "" << false;
        QTest::newRow("key of spaces") << QByteArray() << "   "
                                       << "Please enter the API key." << true;
        QTest::newRow("refused") << QByteArray() << "short"
                                 << "API key is too short." << true;
    }

    void connectChecks()
    {
        QFETCH(QByteArray, catalog);
        if (!catalog.isEmpty())
            _service.override("GET", QStringLiteral("/api/3006/exchange/exchanges"),
                              Reply{.body = "{\"data\":" + catalog + "}"});
        // Set for every row, though only the row "refused" gets as far as sending something.
        _service.override("POST", kConnections, Reply::message(400, QStringLiteral("API key is too short.")));
        const std::shared_ptr<testing::Closed> closed = openDialog(new ExchangeConnectDialog, {1100, 800});
        auto *dialog = find<ExchangeConnectDialog>(QStringLiteral("exchangeConnectDialog"));
        QTRY_VERIFY(dialog->catalog().has_value());
        QTEST(find<QAbstractButton>(QStringLiteral("connectButton"))->isEnabled(), "enabled");
        QFETCH(QString, key);
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("connectApiKey")), key);
        // Enter in the secret field submits without the button, so the dialog must do its own
        // checks even while the button is disabled.
        QTest::keyClick(find<QLineEdit>(QStringLiteral("connectApiSecret")), Qt::Key_Return);
        QFETCH(QString, banner);
        if (catalog == "[]") {
            QVERIFY(
                text(QStringLiteral("noExchanges")).startsWith(QStringLiteral("No exchanges are available")));
            QTRY_COMPARE(text(QStringLiteral("bannerText")), QStringLiteral("Please select an exchange."));
            // Without an exchange to choose, the checks on the key below don't apply.
            return;
        }
        QTRY_COMPARE(text(QStringLiteral("bannerText")), banner);
        QVERIFY(!closed->done);
        // After a refusal or a failed check the user can try again: the dialog stays open, the
        // button is enabled and the key is still in its field.
        QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("connectButton"))->isEnabled());
        QCOMPARE(find<QLineEdit>(QStringLiteral("connectApiKey"))->text(), key);
        // A key made of blanks is caught in the dialog and never reaches the service.
        if (key.trimmed().isEmpty())
            QVERIFY(_service.requestsTo(kConnections).isEmpty());
    }

    // Closing the manage dialog in any way after a removal reports the change; without one, the close mark
    // answers false.
    void manageClosing_data()
    {
        // The pair to note is the second row: even a dismissal by Escape must report the change
        // once something has been removed.
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<bool>("changed");
        QTest::newRow("removed, close mark") << true << false << true;
        QTest::newRow("removed, dismissed") << true << true << true;
        QTest::newRow("nothing removed, close mark") << false << false << false;
    }

    void manageClosing()
    {
        QFETCH(bool, remove);
        QFETCH(bool, byEscape);
        // The dialog needs a page to open from, so an empty one is shown first.
        QVERIFY(showPage(new QWidget, {1100, 800}));
        // Stays empty until the dialog closes, which keeps "not closed yet" apart from the answer
        // false.
        std::optional<bool> answer;
        // The connections are passed by value into the coroutine and nothing is captured, because
        // it outlives this statement and waits until the dialog closes.
        detach([](QWidget *from, QList<ExchangeConnection> connections,
                  std::optional<bool> *out) -> QCoro::Task<> {
            *out = co_await showExchangeManageDialog(from, connections);
        }(_navigator->top()->content(), _connections, &answer));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("exchangeManageDialog")));
        shot(QStringLiteral("manage-dialog"));
        if (remove) {
            auto *row = find<QWidget>(QStringLiteral("connection-") + kSpot);
            QTest::mouseClick(row->findChild<QAbstractButton *>(QStringLiteral("disconnectButton")),
                              Qt::LeftButton);
            QTRY_VERIFY(!find<QWidget>(QStringLiteral("connection-") + kSpot));
            QCOMPARE(toastText(), QStringLiteral("Connection removed"));
            // The service itself has one connection left of its two, so the row wasn't just taken
            // off the screen.
            QCOMPARE(_service.data().exchange.connections.size(), 1);
        }
        if (byEscape)
            QTest::keyClick(_navigator->top(), Qt::Key_Escape);
        else
            click(QStringLiteral("dialogClose"));
        QTRY_VERIFY(answer.has_value());
        QTEST(*answer, "changed");
    }

    // A removal the service refuses keeps the row and says why on the dialog's error line.
    void manageRemovalRefused()
    {
        _service.override("DELETE", kConnections + QStringLiteral("/:id"),
                          Reply::message(404, QStringLiteral("Connection not found.")));
        QVERIFY(showPage(new QWidget, {1100, 800}));
        // Started without waiting for its answer, as the dialog stays open until the end of this
        // test.
        detach(showExchangeManageDialog(_navigator->top()->content(), _connections));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("exchangeManageDialog")));
        auto *row = find<QWidget>(QStringLiteral("connection-") + kSpot);
        QTest::mouseClick(row->findChild<QAbstractButton *>(QStringLiteral("disconnectButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(text(QStringLiteral("manageError")), QStringLiteral("Connection not found."));
        // The row must still be there, since the connection still exists on the service and can be
        // removed by another try.
        QVERIFY(find<QWidget>(QStringLiteral("connection-") + kSpot));
    }

    // Removals go out together, each applied when its answer comes; one that gets no reply keeps its row and
    // says nothing.
    void manageRemovesSeveralAtOnce()
    {
        // The request arrives and is logged, but its reply is dropped, so the dialog can't know
        // whether the removal took place.
        _service.dropReplies("DELETE", kConnections + QLatin1Char('/') + kSpot);
        QVERIFY(showPage(new QWidget, {1100, 800}));
        detach(showExchangeManageDialog(_navigator->top()->content(), _connections));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("exchangeManageDialog")));
        // Both buttons are pressed before either answer is in. The spot connection goes first, so
        // its missing reply must not hold up the other one.
        for (const QString &id : {kSpot, kFutures}) {
            auto *row = find<QWidget>(QStringLiteral("connection-") + id);
            QTest::mouseClick(row->findChild<QAbstractButton *>(QStringLiteral("disconnectButton")),
                              Qt::LeftButton);
        }
        QTRY_VERIFY(!find<QWidget>(QStringLiteral("connection-") + kFutures));
        // One request means that the unanswered removal wasn't sent again by itself.
        QCOMPARE(_service.requestsTo(kConnections + QLatin1Char('/') + kSpot).size(), 1);
        QVERIFY(find<QWidget>(QStringLiteral("connection-") + kSpot));
        QVERIFY(!find<QWidget>(QStringLiteral("manageError"))->isVisible());
    }

    // --- Deposit and withdraw cards

    // A networks reply for an asset no longer chosen is dropped, also when it comes last.
    void assetSwitchWhileLate_data()
    {
        QTest::addColumn<bool>("withdraw");
        QTest::newRow("deposit") << false;
        QTest::newRow("withdraw") << true;
    }

    void assetSwitchWhileLate()
    {
        QFETCH(bool, withdraw);
        _service.override("GET", route(QStringLiteral("deposit-address")),
                          [](const RecordedRequest &request) {
                              // The asset comes back in the answer's own names, and BTC is
                              // answered 400 ms later than ETH, so the reply for the first choice
                              // arrives last.
                              const QString asset = request.query.queryItemValue(QStringLiteral("asset"));
                              Reply reply = networksReply(asset);
                              reply.delay = asset == QLatin1String("BTC") ? 400ms : 0ms;
                              return reply;
                          });
        // The cast gives both branches of the condition one common type; the shared base holds the
        // behaviour under test.
        AssetNetworkCard *card = withdraw
                                     ? static_cast<AssetNetworkCard *>(new WithdrawCard(kSpot, {}, [] {}))
                                     : new DepositAddressCard(kSpot);
        QVERIFY(showPage(card, {700, 900}));
        QTRY_VERIFY(card->assets().has_value());
        DepositAsset btc{QStringLiteral("BTC"), QStringLiteral("Bitcoin"), {}};
        DepositAsset eth{QStringLiteral("ETH"), QStringLiteral("Ethereum"), {}};
        bool btcDone = false;
        // Starts the BTC choice without waiting for it, so ETH can be chosen while that request is
        // still out.
        detach([](AssetNetworkCard *c, DepositAsset a, bool *done) -> QCoro::Task<> {
            co_await c->selectAsset(a);
            *done = true;
        }(card, btc, &btcDone));
        await(card->selectAsset(eth));
        QCOMPARE(card->depositInfo()->asset, QStringLiteral("ETH"));
        // Wait until the late BTC reply has been handled. The checks below would mean nothing if
        // it were still on its way.
        QTRY_VERIFY(btcDone);
        QCOMPARE(card->chosenAsset()->asset, QStringLiteral("ETH"));
        QCOMPARE(card->depositInfo()->asset, QStringLiteral("ETH"));
        QCOMPARE(card->selectedNetwork()->network, QStringLiteral("ETH-NET"));
        // The dropped reply must not leave the card in its loading state.
        QVERIFY(!card->isLoadingNetworks());
    }

    // The deposit panel of a network with a memo and a minimum; the address copies.
    void depositPanel()
    {
        auto *card = new DepositAddressCard(kSpot);
        QVERIFY(showPage(card, {760, 900}));
        QTRY_VERIFY(card->assets().has_value());
        click(QStringLiteral("assetField"));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("assetPickerDialog")));
        auto *search = find<QLineEdit>(QStringLiteral("tableSearchEdit"));
        // The placeholder names the number of assets that were loaded, so it is computed from the
        // card and not written out.
        QCOMPARE(search->placeholderText(), QStringLiteral("Search %1 assets…").arg(card->assets()->size()));
        QTRY_VERIFY(search->hasFocus());
        shot(QStringLiteral("asset-picker"));
        QTest::keyClicks(search, QStringLiteral("xr"));
        QCOMPARE(find<AssetPickerDialog>(QStringLiteral("assetPickerDialog"))->shownCount(), 1);
        click(QStringLiteral("assetOption-XRP"));
        QTRY_VERIFY(card->selectedNetwork().has_value()); // one network: chosen without asking
        const DepositNetwork network = *card->selectedNetwork();
        QTRY_VERIFY(find<QrCodeView>(QStringLiteral("depositQr")));
        // The code is compared with an encoding of the bare address, so no prefix, amount or memo
        // may be mixed into it.
        QCOMPARE(find<QrCodeView>(QStringLiteral("depositQr"))->matrix().modules,
                 QrMatrix::encode(network.address).modules);
        QTRY_COMPARE(text(QStringLiteral("depositAddress")), network.address);
        QVERIFY(find<QWidget>(QStringLiteral("memoFact")));
        // The minimum is written as a plain number with the asset behind it; a minimum of 10 would
        // read "Min 10.0 XRP".
        QCOMPARE(find<QWidget>(QStringLiteral("minimumFact"))->accessibleName(),
                 QStringLiteral("Min ") + plainNumberText(network.minDeposit) + QStringLiteral(" XRP"));
        click(QStringLiteral("copyAddressButton"));
        QCOMPARE(QGuiApplication::clipboard()->text(), network.address);
        QCOMPARE(toastText(), QStringLiteral("Deposit address copied"));
        shot(QStringLiteral("deposit-card"));
    }

    void assetSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("all") << "" << QStringList{"BTC", "WBTC", "ETH"};
        // Blanks are cut off and case is ignored. BTC matches by its symbol, WBTC because the
        // symbol contains the text, and ETH through the "BTC" in its name.
        QTest::newRow("spaces and case, symbol or name") << "  bTc " << QStringList{"BTC", "WBTC", "ETH"};
        QTest::newRow("by name") << "ether" << QStringList{"ETH"};
        QTest::newRow("nothing") << "doge" << QStringList{};
    }

    void assetSearch()
    {
        const QList<DepositAsset> assets{
            {QStringLiteral("BTC"), QStringLiteral("Bitcoin"), {}},
            {QStringLiteral("WBTC"), QStringLiteral("Wrapped Bitcoin"), {}},
            {QStringLiteral("ETH"), QStringLiteral("Ethereum (bridged BTC)"), {}}};
        QFETCH(QString, query);
        QStringList found;
        // The matches keep the order of the list, which the expected lists rely on.
        for (const DepositAsset &asset : AssetPickerDialog::matching(assets, query))
            found << asset.asset;
        QTEST(found, "found");
    }

    void withdrawChecks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("available");
        QTest::addColumn<QString>("error"); // empty: passes
        // Both fields are wrong in this row, and the address is the one reported, so it is checked
        // before the amount.
        QTest::newRow("address first") << ""
                                       << "abc" << 0.0 << "Enter the destination address.";
        QTest::newRow("not a number") << "T1"
                                      << "abc" << 0.0 << "Enter a valid amount.";
        QTest::newRow("zero") << "T1"
                              << "0" << 0.0 << "Enter a valid amount.";
        QTest::newRow("negative") << "T1"
                                  << "-1" << 0.0 << "Enter a valid amount.";
        QTest::newRow("empty") << "T1"
                               << "" << 0.0 << "Enter a valid amount.";
        // The network's minimum is 10, set in the test below. The message writes it as a plain
        // number, hence "10.0".
        QTest::newRow("below the minimum") << "T1"
                                           << "9.99" << 0.0 << "Minimum withdrawal is 10.0 USDT.";
        QTest::newRow("the minimum, spaces around") << "T1"
                                                    << " 10 " << 0.0 << "";
        // Exactly the free balance passes; the limit is crossed only by more than that, as with
        // 50.01 of 50.
        QTest::newRow("all that is free") << "T1"
                                          << "50" << 50.0 << "";
        QTest::newRow("more than is free")
            << "T1"
            << "50.01" << 50.0 << "Amount exceeds your available USDT balance.";
        // A free balance of 0 is taken as not known, so even a million passes and the decision is
        // left to the service.
        QTest::newRow("nothing free: no balance check") << "T1"
                                                        << "1000000" << 0.0 << "";
    }

    void withdrawChecks()
    {
        QFETCH(QString, address);
        QFETCH(QString, amount);
        QFETCH(double, available);
        DepositNetwork network;
        network.network = QStringLiteral("TRC20");
        network.minWithdraw = 10;
        // The typed text goes through amountOf() first, as in the form, so blanks around a number
        // and texts that aren't numbers are covered as well.
        const std::optional<QString> error = WithdrawCard::check(address, WithdrawCard::amountOf(amount),
                                                                 network, QStringLiteral("USDT"), available);
        QTEST(error.value_or(QString()), "error");
    }

    // What the confirmation says arrives: the amount less the network's fee at the places they have, or 0
    // when the fee is larger.
    void withdrawReceives_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("fee");
        QTest::addColumn<QString>("receive");
        // In doubles 0.3 - 0.1 is 0.19999999999999998. Cut to the places the two numbers have, it
        // reads "0.2".
        QTest::newRow("0.3 less 0.1") << "0.3" << 0.1 << "0.2 USDT";
        QTest::newRow("a fee in cents") << "25" << 0.35 << "24.65 USDT";
        QTest::newRow("all of it the fee") << "1.1" << 1.1 << "0.0 USDT";
        // A fee above the amount gives "0" instead of a negative figure, and is written
        // differently from the "0.0" of an exact match.
        QTest::newRow("a fee larger than the amount") << "0.5" << 1.0 << "0 USDT";
    }

    void withdrawReceives()
    {
        QFETCH(QString, amount);
        QFETCH(double, fee);
        standin::DemoNetwork &network = _service.data().exchange.depositAssets.first().networks.first();
        network.fee = fee;
        network.minWithdraw = 0;
        // Without holdings nothing is known to be free, so no balance check gets in the way of the
        // amounts in the rows.
        auto *card = new WithdrawCard(kSpot, {}, [] {});
        QVERIFY(showPage(card, {760, 900}));
        QTRY_VERIFY(card->assets().has_value());
        await(card->selectAsset({QStringLiteral("USDT"), QStringLiteral("Tether"), {}}));
        // USDT has more than one network, so one must be picked. The call ends when the picker
        // closes and is therefore started without waiting.
        detach(card->openNetworkPicker());
        QTRY_VERIFY(find<QWidget>(QStringLiteral("networkPickerDialog")));
        click(QStringLiteral("networkOption-0"));
        QTRY_VERIFY(card->selectedNetwork().has_value());
        QCOMPARE(card->selectedNetwork()->fee, fee);
        QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("withdrawSubmit"))->isVisible());
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("withdrawAmount")), amount);
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("withdrawAddress")), kTronAddress);
        click(QStringLiteral("withdrawSubmit"));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("confirmWithdrawDialog")));
        QTEST(text(QStringLiteral("confirmReceive")), "receive");
        // The withdrawal is cancelled, as the test is about the text of the confirmation, and the
        // dialog is closed before the test ends.
        click(QStringLiteral("cancelWithdraw"));
        QTRY_VERIFY(!find<QWidget>(QStringLiteral("confirmWithdrawDialog")));
    }

    // A withdrawal through the form: MAX, the confirmation's figures, the request, the reload afterwards.
    void withdraw()
    {
        // Counts how often the card asks its owner to reload after a withdrawal.
        int reloads = 0;
        // The holding's "usdt" must be found for the asset "USDT", or there would be no balance
        // for the MAX button.
        auto *card =
            new WithdrawCard(kSpot, {holding(QStringLiteral("usdt"), 0, 1234.5)}, [&reloads] { ++reloads; });
        QVERIFY(showPage(card, {760, 900}));
        QTRY_VERIFY(card->assets().has_value());
        await(card->selectAsset({QStringLiteral("USDT"), QStringLiteral("Tether"), {}}));
        detach(card->openNetworkPicker());
        QTRY_VERIFY(find<QWidget>(QStringLiteral("networkPickerDialog")));
        shot(QStringLiteral("network-picker"));
        click(QStringLiteral("networkOption-0"));
        QTRY_VERIFY(card->selectedNetwork().has_value());
        const DepositNetwork network = *card->selectedNetwork();
        // The button shows the balance with four places, while the click below fills in the plain
        // "1234.5" that can be sent.
        QCOMPARE(find<QAbstractButton>(QStringLiteral("withdrawMax"))->text(),
                 QStringLiteral("MAX 1234.5000"));
        QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("withdrawMax"))->isVisible());
        click(QStringLiteral("withdrawMax"));
        QCOMPARE(find<QLineEdit>(QStringLiteral("withdrawAmount"))->text(), QStringLiteral("1234.5"));
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("withdrawAddress")), kTronAddress);
        shot(QStringLiteral("withdraw-card"));
        click(QStringLiteral("withdrawSubmit"));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("confirmWithdrawDialog")));
        QCOMPARE(text(QStringLiteral("confirmAmount")), QStringLiteral("1234.5 USDT"));
        // The fee comes from the network that was chosen, so the test follows the demo data
        // instead of repeating its figures.
        QCOMPARE(text(QStringLiteral("confirmReceive")),
                 plainNumberText(1234.5 - network.fee) + QStringLiteral(" USDT"));
        shot(QStringLiteral("withdraw-confirm"));
        click(QStringLiteral("confirmWithdraw"));
        QTRY_COMPARE(toastText(), QStringLiteral("Withdrawal request submitted"));
        // The owner reloads once, and the address field is emptied so that the same withdrawal
        // can't be repeated by another press.
        QCOMPARE(reloads, 1);
        QCOMPARE(find<QLineEdit>(QStringLiteral("withdrawAddress"))->text(), QString());
        const QJsonObject sent =
            _service.requestsTo(kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/withdraw"))
                .last()
                .body.toObject();
        QCOMPARE(sent.value(QStringLiteral("amount")).toDouble(), 1234.5);
        QCOMPARE(sent.value(QStringLiteral("address")).toString(), kTronAddress);
        QVERIFY(!card->isSubmitting());
    }

    // A withdrawal the service refuses, or one without a reply whose outcome cannot be told either: the text
    // on the error line, read out; a toast too when the service answered. What was typed stays, and nothing
    // reloads. After a refusal the button sends again; after no reply it looks for the withdrawal among the
    // transfers, where its absence proves nothing, and never sends it again without asking, naming the
    // amount.
    void withdrawFails_data()
    {
        // The toast column is empty for the missing reply: the uncertain outcome is told on the
        // card's error line alone.
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << true << QStringLiteral("Insufficient balance")
                                 << QStringLiteral("Insufficient balance");
        QTest::newRow("no reply")
            << false
            << QStringLiteral("It is not known yet whether your withdrawal went through. Check the "
                              "account's transfers.")
            << QString();
    }

    void withdrawFails()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, error);
        int reloads = 0;
        // The form is opened while the service still answers, as it needs the assets and networks.
        // The failure is arranged afterwards.
        WithdrawCard *card = openWithdrawForm([&reloads] { ++reloads; });
        QVERIFY(card);
        if (reachable)
            _service.override("POST", route(QStringLiteral("withdraw")),
                              Reply::message(400, QStringLiteral("Insufficient balance")));
        else
            reachNobody();
        // Connected before the submit, so the announcement made when the failure arrives can't be
        // missed.
        QList<QString> alerts;
        QObject listening;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&alerts](QWidget *, const QString &text) { alerts << text; });

        click(QStringLiteral("withdrawSubmit"));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("confirmWithdrawDialog")));
        click(QStringLiteral("confirmWithdraw"));

        QTRY_COMPARE(card->errorLine(), std::optional<QString>(error));
        QCOMPARE(shownText(QStringLiteral("cardError")), error);
        QVERIFY(alerts.contains(error));
        QTEST(toastText(), "toast");
        // The card is ready again: the button works, the address is still typed and no reload was
        // asked for, since nothing is known to have changed.
        QVERIFY(!card->isSubmitting());
        QVERIFY(find<QAbstractButton>(QStringLiteral("withdrawSubmit"))->isEnabled());
        QCOMPARE(find<QLineEdit>(QStringLiteral("withdrawAddress"))->text(), kTronAddress);
        QCOMPARE(reloads, 0);
        // After a refusal the outcome is certain and there is nothing more to check. The rest
        // concerns a withdrawal whose fate is unknown.
        if (reachable)
            return;
        // The button changes its meaning, because sending again could pay out twice if the first
        // request did get through.
        QCOMPARE(find<QAbstractButton>(QStringLiteral("withdrawSubmit"))->accessibleName(),
                 QString("Check again"));
        // The service answers from here on, so the next press can look at the account's transfers.
        reachStandIn();
        // However quick, the second press is not the first one's double-click.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        // The interval belongs to the whole application. The guard puts it back even when a check
        // below ends the test early.
        const auto restore =
            qScopeGuard([interval] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval); });
        click(QStringLiteral("withdrawSubmit"));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("confirmDialog")));
        // One look at the transfers came before the question. The withdrawal isn't among them,
        // which is no proof, so the card asks and doesn't send.
        QCOMPARE(_service.requestsTo(spotPath(QStringLiteral("transfers"))).size(), 1);
        QTRY_VERIFY(shownText(QStringLiteral("confirmText")).contains(QStringLiteral("100 USDT")));
        click(QStringLiteral("confirmCancelButton"));
        QTRY_VERIFY(!find<QWidget>(QStringLiteral("confirmDialog")));
        // Declining leaves everything as it was: the same error line, no second confirmation and
        // the button still set to check.
        QCOMPARE(card->errorLine(), std::optional<QString>(error));
        QVERIFY(!find<QWidget>(QStringLiteral("confirmWithdrawDialog")));
        QCOMPARE(_service.requestsTo(spotPath(QStringLiteral("withdraw"))).size(), 0);
        QCOMPARE(find<QAbstractButton>(QStringLiteral("withdrawSubmit"))->accessibleName(),
                 QString("Check again"));
    }

    // While a withdrawal is on its way its button waits, and a second submit asks nothing and sends nothing.
    void oneWithdrawalAtATime()
    {
        int reloads = 0;
        WithdrawCard *card = openWithdrawForm([&reloads] { ++reloads; });
        QVERIFY(card);
        const QString path = kConnections + QStringLiteral("/") + kSpot + QStringLiteral("/withdraw");
        // The 300 ms keep the withdrawal under way while the checks below run.
        _service.override("POST", route(QStringLiteral("withdraw")), Reply{.status = 200, .delay = 300ms});
        click(QStringLiteral("withdrawSubmit"));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("confirmWithdrawDialog")));
        click(QStringLiteral("confirmWithdraw"));
        QTRY_VERIFY(!find<QWidget>(QStringLiteral("confirmWithdrawDialog")));
        QVERIFY(card->isSubmitting());
        // Checked while the request is out; the button comes back once the answer has arrived.
        QVERIFY(!find<QAbstractButton>(QStringLiteral("withdrawSubmit"))->isEnabled());

        // Calls the submit directly and so goes past the disabled button. The card itself has to
        // refuse a second withdrawal, whichever way it is asked.
        detach(card->confirmAndSubmit());
        // Long enough for a second confirmation to appear if one were coming, and short enough
        // that the first request is still unanswered.
        QTest::qWait(50);
        QVERIFY(!find<QWidget>(QStringLiteral("confirmWithdrawDialog")));

        QTRY_COMPARE(reloads, 1);
        // One request and one reload for two submits, and after that the form can be used again.
        QCOMPARE(_service.requestsTo(path).size(), 1);
        QVERIFY(!card->isSubmitting());
        QVERIFY(find<QAbstractButton>(QStringLiteral("withdrawSubmit"))->isEnabled());
    }
};

} // namespace talvix

// As with the record tests, the moc output has to be included below, because the class with
// Q_OBJECT is declared in this .cpp file and not in a header.
TALVIX_TEST(talvix::ExchangeScreensTest);

#include "exchange-screens-test.moc"
