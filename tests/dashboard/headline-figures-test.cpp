#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <array>

#include "dashboard-tests.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/dashboard/allocation-chart.h"
#include "screens/dashboard/dashboard-screen.h"
#include "screens/dashboard/net-worth-views.h"
#include "screens/dashboard/onchain-view.h"
#include "screens/dashboard/price-alerts-card.h"
#include "screens/exchange/exchange-overview.h"
#include "screens/trading/trading-stats-card.h"
#include "screens/wallets/assets-table.h"
#include "screens/wallets/wallet-chart.h"
#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange.service.h"
#include "services/menubar/menu-bar.service.h"
#include "services/shared-texts.h"
#include "services/shell/currency.h"
#include "services/wallets/wallet.service.h"
#include "widgets/accessible-alerts.h"
#include "widgets/animated-count.h"
#include "widgets/form-focus.h"
#include "widgets/load-state-view.h"
#include "widgets/retry-note.h"
#include "widgets/scroll-column.h"
#include "widgets/unknown-retry.h"

using namespace std::chrono_literals;
using namespace talvix;
using standin::Reply;

namespace {
const QString kAllBalances = QStringLiteral("/api/3005/web3/wallets/balances");
const QString kPartialSum = QStringLiteral("the parts that loaded");

// A reply whose `data` is `data` with `member` set to `figure`, written as it stands in the JSON text: a
// number too large to be real, or NaN or Infinity as some JSON writers spell them.
Reply withFigure(QJsonObject data, const QString &member, const QByteArray &figure)
{
    data.insert(member, QStringLiteral("<figure>"));
    QByteArray body = QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
    body.replace("\"<figure>\"", figure);
    return Reply{.body = body};
}

const MenuItem *menuItem(const QList<MenuItem> &items, const QString &key)
{
    for (const MenuItem &item : items) {
        if (item.key == key)
            return &item;
    }
    return nullptr;
}

// What a stat card's value reads (a counting one, what it shows at the moment).
QString valueOf(const QWidget *card)
{
    if (const auto *count = card->findChild<AnimatedCount *>(QStringLiteral("statCardValue")))
        return count->text();
    const auto *label = card->findChild<QLabel *>(QStringLiteral("statCardValue"));
    return label ? label->text() : QStringLiteral("<no value>");
}
} // namespace

// Every headline figure under a service that fails one call: it reads "—" (or, for a sum, what the parts
// that loaded add up to), says why beside it with "Retry", read out, and "Retry" brings the whole figure
// once the service is normal again.
class HeadlineFiguresTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    QList<ExchangeConnection> _connections;

    // The view that shows `view`'s figure, once its first load is over; an overview on `tab`.
    QWidget *openView(const QString &view, int tab = 0)
    {
        if (view == QLatin1String("strip")) {
            auto *strip = new NetWorthStrip;
            return showPage(strip, {900, 600}, [strip] { return !strip->isLoading(); }) ? strip : nullptr;
        }
        if (view == QLatin1String("on-chain")) {
            auto *screen = new DashboardScreen;
            const auto loaded = [screen] {
                return screen->onChainView() && !screen->state().onChain().loadingBalances;
            };
            return showPage(screen, {1400, 900}, loaded) ? screen->onChainView() : nullptr;
        }
        auto *scroll = new ScrollColumn(1200);
        const auto spot = std::find_if(_connections.cbegin(), _connections.cend(),
                                       [](const ExchangeConnection &c) { return c.id == kSpot; });
        auto *overview = new ExchangeOverview(*spot, tab);
        scroll->column()->addWidget(overview);
        scroll->column()->addStretch(1);
        return showPage(scroll, {1240, 900},
                        [overview] { return !overview->account().isLoading() && isBuilt(overview); })
                   ? overview
                   : nullptr;
    }

    // What `view` shows as the figure `card` names.
    static QString shown(QWidget *view, const QString &card)
    {
        if (card == QLatin1String("netWorthTotal"))
            return textOf(view, card);
        return valueOf(view->findChild<QWidget *>(card));
    }

    // `view` shows `figure` ("—", or the sum of the parts that loaded) as the figure `card` names, and the
    // note says `note`, read out, with "Retry".
    static void checkSaysWhy(QWidget *view, const QString &card, const QString &figure, const QString &note)
    {
        auto *mark = view->findChild<RetryNote *>();
        QVERIFY(mark);
        QTRY_COMPARE(mark->text(), note);
        QVERIFY(mark->isVisible());
        auto *retry = mark->findChild<QAbstractButton *>(QStringLiteral("retryNoteButton"));
        QVERIFY(retry && retry->isVisible());
        if (figure == kPartialSum) {
            auto *strip = qobject_cast<NetWorthStrip *>(view);
            QVERIFY(strip->total() && strip->total()->value());
            QCOMPARE(shown(view, card), Currency::format(*strip->total()->value()));
        } else {
            QCOMPARE(shown(view, card), figure);
        }
    }

    // Once the service answers well, `view` shows the whole figure again and its note goes.
    static void checkKnownAgain(QWidget *view, const QString &card)
    {
        auto *mark = view->findChild<RetryNote *>();
        QTRY_VERIFY(mark->isHidden());
        QVERIFY(shown(view, card) != QStringLiteral("—"));
        if (auto *strip = qobject_cast<NetWorthStrip *>(view))
            QVERIFY(strip->total()->isWhole());
    }

    // The rhythms a test shortened back to the app's, and the dashboard's source back to on-chain.
    void restoreRhythms()
    {
        UnknownRetry::interval = 30s;
        ExchangeAccount::reloadInterval = 30s;
        MenuBarService::instance().setRefreshInterval(1h);
        _platform.preferences->values.remove(kSourceKey);
    }

private slots:
    void initTestCase()
    {
        signIn();
        _connections = *await(ExchangeService().list());
        QVERIFY(signOut());
        // The tray's figures, quiet unless a test asks for them.
        await(MenuBarService::instance().start());
        MenuBarService::instance().setRefreshInterval(1h);
    }

    void init() { signInAfresh(); }
    void cleanup() { QVERIFY(tearDown()); }

    void figures_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QJsonObject>("notANumber"); // the reply with its headline member not a number
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("figure"); // "—", or the sum of the parts that loaded
        QTest::addColumn<QString>("note");

        struct Headline
        {
            const char *name;
            QString view;
            QString card;
            QStringList routes;
            QJsonObject notANumber;
            QString figure;
            // Beside the figure for a refusal, no reply, and a reply that cannot be read.
            QString refused;
            QString noReply;
            QString wrongShape;
        };
        const QString spotMissing = QStringLiteral("Incomplete: Main spot did not load.");
        const QList<Headline> headlines{
            {"net worth, an account failing",
             "strip",
             "netWorthTotal",
             {balancesOf(kSpot)},
             QJsonObject{{"totalValueUsd", "n/a"}, {"balances", QJsonArray()}},
             kPartialSum,
             spotMissing,
             spotMissing,
             QStringLiteral("Incomplete: Main spot: unexpected response.")},
            {"total balance",
             "on-chain",
             "totalBalanceCard",
             {kAllBalances},
             QJsonObject{{"totalUsd", "n/a"}, {"wallets", QJsonArray()}},
             "—",
             "down",
             kConnectionErrorText,
             kUnexpectedResponseText},
            {"24h P&L",
             "on-chain",
             "pnlCard",
             {kSummary},
             QJsonObject{{"totalUsd", 10}, {"change24hUsd", true}, {"change24hPercent", 1}},
             "—",
             "down",
             kConnectionErrorText,
             kUnexpectedResponseText},
            {"total value",
             "overview",
             "totalValueCard",
             {route(QStringLiteral("balances"))},
             QJsonObject{{"totalValueUsd", "n/a"}, {"balances", QJsonArray()}},
             "—",
             "down",
             kConnectionErrorText,
             kUnexpectedResponseText},
            {"unrealized P&L",
             "overview",
             "unrealizedPnlCard",
             {route(QStringLiteral("positions"))},
             QJsonObject{{"totalUnrealizedPnl", QJsonObject()}, {"positions", QJsonArray()}},
             "—",
             "down",
             kConnectionErrorText,
             kUnexpectedResponseText},
            {"open positions",
             "overview",
             "openPositionsCard",
             {route(QStringLiteral("positions"))},
             QJsonObject{{"totalUnrealizedPnl", 0}, {"positions", "none"}},
             "—",
             "down",
             kConnectionErrorText,
             kUnexpectedResponseText},
            {"open orders",
             "overview",
             "openOrdersCard",
             {route(QStringLiteral("orders"))},
             QJsonObject{{"orders", 3}},
             "—",
             "down",
             kConnectionErrorBriefText,
             kUnexpectedResponseText},
        };
        for (const Headline &h : headlines) {
            const auto row = [&h](const char *failure, const QString &note) {
                QTest::addRow("%s, %s", h.name, failure) << h.view << h.card << h.routes << h.notANumber
                                                         << QString::fromLatin1(failure) << h.figure << note;
            };
            row("500", h.refused);
            row("no reply", h.noReply);
            row("no data", h.wrongShape);
            row("not a number", h.wrongShape);
        }
        // The other parts of the net worth: the wallets, and all of it.
        QTest::newRow("net worth, the wallets failing")
            << "strip"
            << "netWorthTotal" << QStringList{kSummary} << QJsonObject() << "500" << kPartialSum
            << "Incomplete: Wallets did not load.";
        QTest::newRow("net worth, every part failing")
            << "strip"
            << "netWorthTotal" << QStringList{kSummary, kConnections} << QJsonObject() << "500"
            << "—"
            << "down";
    }

    void figures()
    {
        QFETCH(QStringList, routes);
        QFETCH(QJsonObject, notANumber);
        QFETCH(QString, failure);
        for (const QString &path : std::as_const(routes)) {
            if (failure == QLatin1String("500"))
                _service.override("GET", path, Reply::message(500, QStringLiteral("down")));
            else if (failure == QLatin1String("no reply"))
                _service.dropReplies("GET", path);
            else if (failure == QLatin1String("no data"))
                _service.override("GET", path, Reply::json(QJsonObject()));
            else
                _service.override("GET", path, Reply::json(notANumber));
        }
        QStringList alerts;
        QObject listening;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&alerts](QWidget *, const QString &text) { alerts << text; });

        QFETCH(QString, view);
        QFETCH(QString, card);
        QFETCH(QString, figure);
        QFETCH(QString, note);
        QWidget *shownIn = openView(view);
        QVERIFY(shownIn);
        checkSaysWhy(shownIn, card, figure, note);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(alerts.contains(note));

        _service.clearOverrides();
        QTest::mouseClick(shownIn->findChild<QAbstractButton *>(QStringLiteral("retryNoteButton")),
                          Qt::LeftButton);
        checkKnownAgain(shownIn, card);
    }

    // A figure the service sends that cannot be real (past a thousand trillion either way, NaN or Infinity
    // as some JSON writers spell them, or a sum of holdings below 0) is not known, like one that did not
    // come: it reads "—" (or, for a sum, what the parts that loaded add up to), says why with "Retry", and
    // comes back by itself once the service sends a real one, nobody pressing "Retry".
    void figuresThatCannotBeReal_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("card"); // the tray's source
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("note");

        struct Place
        {
            const char *name;
            QString view;
            QString card;
            QString path;
            QJsonObject data;
            QString member;
            QString figure;
            QString note;
        };
        const QJsonObject summary{{"totalUsd", 10},  {"change24hUsd", 1}, {"change24hPercent", 1},
                                  {"assetCount", 1}, {"stableUsd", 2},    {"stablePercent", 20}};
        const QJsonObject walletBalances{{"totalUsd", 10}, {"wallets", QJsonArray()}};
        const QJsonObject balances{{"totalValueUsd", 10}, {"balances", QJsonArray()}};
        const QJsonObject positions{{"totalUnrealizedPnl", 0}, {"positions", QJsonArray()}};
        const QString dash = QStringLiteral("—");
        const QString unexpected = kUnexpectedResponseText;
        const QList<Place> places{
            {"net worth, the wallets", "strip", "netWorthTotal", kSummary, summary, "totalUsd", kPartialSum,
             "Incomplete: Wallets: unexpected response."},
            {"net worth, an account", "strip", "netWorthTotal", balancesOf(kSpot), balances, "totalValueUsd",
             kPartialSum, "Incomplete: Main spot: unexpected response."},
            {"total balance", "on-chain", "totalBalanceCard", kAllBalances, walletBalances, "totalUsd", dash,
             unexpected},
            {"24h P&L", "on-chain", "pnlCard", kSummary, summary, "change24hUsd", dash, unexpected},
            {"24h change", "on-chain", "pnlCard", kSummary, summary, "change24hPercent", dash, unexpected},
            {"stablecoins", "on-chain", "stablecoinsCard", kSummary, summary, "stableUsd", dash, unexpected},
            {"stable share", "on-chain", "stablecoinsCard", kSummary, summary, "stablePercent", dash,
             unexpected},
            {"total value", "overview", "totalValueCard", route(QStringLiteral("balances")), balances,
             "totalValueUsd", dash, unexpected},
            {"unrealized P&L", "overview", "unrealizedPnlCard", route(QStringLiteral("positions")), positions,
             "totalUnrealizedPnl", dash, unexpected},
            {"tray, on-chain", "tray", kOnChain, kSummary, summary, "totalUsd", "On-chain: —", unexpected},
            {"tray, an account", "tray", kSpot, route(QStringLiteral("balances")), balances, "totalValueUsd",
             "Exchange: —", unexpected},
        };
        for (const Place &p : places) {
            QList<const char *> values{"1e300", "-1e300", "NaN", "Infinity"};
            // A sum of holdings cannot be below 0.
            if (p.member == QLatin1String("totalUsd") || p.member == QLatin1String("totalValueUsd"))
                values << "-1";
            for (const char *value : std::as_const(values))
                QTest::addRow("%s, %s", p.name, value) << p.view << p.card << p.path << p.data << p.member
                                                       << QByteArray(value) << p.figure << p.note;
        }
    }

    void figuresThatCannotBeReal()
    {
        QFETCH(QString, view);
        QFETCH(QString, card);
        QFETCH(QString, path);
        QFETCH(QJsonObject, data);
        QFETCH(QString, member);
        QFETCH(QByteArray, value);
        QFETCH(QString, figure);
        QFETCH(QString, note);
        const auto restore = qScopeGuard([this] { restoreRhythms(); });
        UnknownRetry::interval = 150ms;
        ExchangeAccount::reloadInterval = 150ms;
        _service.override("GET", path, withFigure(data, member, value));

        if (view == QLatin1String("tray")) {
            if (card != kOnChain)
                _platform.preferences->values.insert(kSourceKey, card);
            MenuBarService &tray = MenuBarService::instance();
            await(tray.refresh());
            const QList<MenuItem> menu = _platform.menuBar->menu;
            QVERIFY(menuItem(menu, "total"));
            QCOMPARE(menuItem(menu, "total")->label, figure);
            QVERIFY(menuItem(menu, "note"));
            QCOMPARE(menuItem(menu, "note")->label, note);
            QVERIFY(menuItem(menu, "retry") && !menuItem(menu, "retry")->disabled);
            QCOMPARE(_platform.menuBar->title, QStringLiteral("Talvix"));

            _service.clearOverrides();
            tray.setRefreshInterval(150ms);
            QTRY_VERIFY(tray.total());
            QVERIFY(!menuItem(_platform.menuBar->menu, "note"));
            QVERIFY(!menuItem(_platform.menuBar->menu, "retry"));
            QVERIFY(_platform.menuBar->title.contains(QLatin1Char('$')));
            return;
        }

        QWidget *shownIn = openView(view);
        QVERIFY(shownIn);
        checkSaysWhy(shownIn, card, figure, note);
        if (QTest::currentTestFailed())
            return;

        _service.clearOverrides();
        checkKnownAgain(shownIn, card);
    }

    // An account's balances, positions or orders whose `data` is no object are a reply of the wrong shape:
    // not known, said why with "Retry", never an empty account (and so are balances of a total that cannot
    // be real). The summary's figure reads "—", its table says why instead of "No balances on this account",
    // the tray reads "Exchange: —" and the net worth is incomplete; each comes back by itself once the
    // service answers well.
    void accountRecordsOfTheWrongShape_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("place");
        // The tray's total and the net worth are read from the balances alone; each `data` that is no object
        // stands somewhere.
        const QList<std::array<const char *, 3>> rows{
            {"balances", "null", "summary"},   {"balances", "\"oops\"", "table"},
            {"balances", "[]", "tray"},        {"balances", "null", "net worth"},
            {"positions", "[]", "summary"},    {"positions", "null", "table"},
            {"orders", "\"oops\"", "summary"}, {"orders", "[]", "table"},
        };
        for (const auto &[records, data, place] : rows)
            QTest::addRow("%s %s, %s", records, data, place)
                << QString::fromLatin1(records) << QByteArray(data) << QString::fromLatin1(place);
        // Balances whose total cannot be real are not known either, whatever their list holds.
        QTest::newRow("balances of a total of 1e300, table")
            << QStringLiteral("balances") << QByteArray("{\"totalValueUsd\":1e300,\"balances\":[]}")
            << QStringLiteral("table");
    }

    void accountRecordsOfTheWrongShape()
    {
        QFETCH(QString, records);
        QFETCH(QByteArray, data);
        QFETCH(QString, place);
        const auto restore = qScopeGuard([this] { restoreRhythms(); });
        // The net worth's other account answers as ever.
        _service.override("GET", place == QLatin1String("net worth") ? balancesOf(kSpot) : route(records),
                          Reply{.body = "{\"data\":" + data + "}"});
        const QString unexpected = kUnexpectedResponseText;

        if (place == QLatin1String("tray")) {
            _platform.preferences->values.insert(kSourceKey, kSpot);
            MenuBarService &tray = MenuBarService::instance();
            await(tray.refresh());
            const QList<MenuItem> menu = _platform.menuBar->menu;
            QVERIFY(menuItem(menu, "total"));
            QCOMPARE(menuItem(menu, "total")->label, QStringLiteral("Exchange: —"));
            QVERIFY(menuItem(menu, "note"));
            QCOMPARE(menuItem(menu, "note")->label, unexpected);
            _service.clearOverrides();
            tray.setRefreshInterval(150ms);
            QTRY_VERIFY(tray.total());
            return;
        }
        if (place == QLatin1String("net worth")) {
            UnknownRetry::interval = 150ms;
            QWidget *strip = openView(QStringLiteral("strip"));
            QVERIFY(strip);
            checkSaysWhy(strip, QStringLiteral("netWorthTotal"), kPartialSum,
                         QStringLiteral("Incomplete: Main spot: unexpected response."));
            if (QTest::currentTestFailed())
                return;
            shot(QStringLiteral("wrong-shape-balances-net-worth"), 300ms);
            _service.clearOverrides();
            checkKnownAgain(strip, QStringLiteral("netWorthTotal"));
            return;
        }

        ExchangeAccount::reloadInterval = 150ms;
        const QHash<QString, int> tabs{{"balances", 0}, {"positions", 3}, {"orders", 4}};
        QWidget *overview = openView(QStringLiteral("overview"), tabs.value(records));
        QVERIFY(overview);
        if (place == QLatin1String("summary")) {
            const QHash<QString, QString> cards{{"balances", "totalValueCard"},
                                                {"positions", "openPositionsCard"},
                                                {"orders", "openOrdersCard"}};
            checkSaysWhy(overview, cards.value(records), QStringLiteral("—"), unexpected);
            if (QTest::currentTestFailed())
                return;
            shot(QStringLiteral("wrong-shape-") + records + QStringLiteral("-summary"), 300ms);
            _service.clearOverrides();
            checkKnownAgain(overview, cards.value(records));
            return;
        }
        // The table's body, made anew when the records that came change what the tab holds.
        const auto table = [overview] {
            return overview->findChild<LoadStateView *>(QStringLiteral("tableBody"));
        };
        QVERIFY(table());
        QTRY_COMPARE(table()->state(), LoadStateView::State::error);
        QCOMPARE(table()->message(), unexpected);
        shot(QStringLiteral("wrong-shape-") + records + QStringLiteral("-table"), 300ms);
        _service.clearOverrides();
        QTRY_VERIFY(isBuilt(overview) && table()->state() != LoadStateView::State::error);
        QVERIFY(table()->state() != LoadStateView::State::loading);
    }

    // Every card that can fail and has no poll of its own loads again by itself, nobody pressing "Retry":
    // while its failure shows on screen, and at once each time it is shown again.
    void failedCardsLoadAgainByThemselves_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("whileShown"); // else when shown again
        const QList<QPair<const char *, QString>> cards{
            {"Portfolio Value", QStringLiteral("/api/3005/web3/wallets/history")},
            {"Net Worth", QStringLiteral("/api/3006/exchange/networth/history")},
            {"My Assets", QStringLiteral("/api/3005/web3/wallets/assets")},
            {"Allocation", QStringLiteral("/api/3005/web3/wallets/allocation")},
            {"Price Alerts", QStringLiteral("/api/3004/assets/alerts")},
            {"Trading Stats", spotPath(QStringLiteral("position-history"))},
        };
        for (const auto &[card, path] : cards) {
            QTest::addRow("%s, while shown", card) << QString::fromLatin1(card) << path << true;
            QTest::addRow("%s, when shown again", card) << QString::fromLatin1(card) << path << false;
        }
    }

    void failedCardsLoadAgainByThemselves()
    {
        QFETCH(QString, card);
        QFETCH(QString, path);
        QFETCH(bool, whileShown);
        const auto restore = qScopeGuard([] { UnknownRetry::interval = 30s; });
        UnknownRetry::interval = whileShown ? 150ms : 1h;
        _service.dropReplies("GET", path);
        QWidget *view = nullptr;
        if (card == QLatin1String("Portfolio Value"))
            view = new WalletChart({});
        else if (card == QLatin1String("Net Worth"))
            view = new NetWorthChart;
        else if (card == QLatin1String("My Assets"))
            view = new AssetsTable;
        else if (card == QLatin1String("Allocation"))
            view = new AllocationChart;
        else if (card == QLatin1String("Price Alerts"))
            view = new PriceAlertsCard;
        else
            view = new TradingStatsCard(kSpot, {});
        auto *page = new ScrollColumn(900);
        page->column()->addWidget(view);
        page->column()->addStretch(1);
        QVERIFY(showPage(page, {1000, 900}));
        // Whether the card shows its failure now.
        const auto failed = [view] {
            if (auto *allocation = qobject_cast<AllocationChart *>(view))
                return allocation->error().has_value();
            const auto *body = view->findChild<LoadStateView *>();
            return body && body->state() == LoadStateView::State::error;
        };
        QTRY_VERIFY(failed());
        shot(QStringLiteral("card-failed-") + card.toLower().replace(QLatin1Char(' '), QLatin1Char('-')),
             300ms);

        const qsizetype asked = _service.requestsTo(path).size();
        _service.clearOverrides();
        if (!whileShown) {
            _window->hide();
            _window->show();
        }
        QTRY_VERIFY(!failed());
        QTRY_VERIFY(_service.requestsTo(path).size() > asked);
    }

    // A point of a value history that cannot be real is left out, and the card says so: it neither draws a
    // spike nor flattens the real points, and the latest value and the change are the real ones'.
    void chartPointsThatCannotBeReal_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QByteArray>("value");
        for (const char *card : {"Portfolio Value", "Net Worth"}) {
            for (const char *value : {"1e300", "-1"})
                QTest::addRow("%s, %s", card, value) << QString::fromLatin1(card) << QByteArray(value);
        }
    }

    void chartPointsThatCannotBeReal()
    {
        QFETCH(QString, card);
        QFETCH(QByteArray, value);
        const bool wallets = card == QLatin1String("Portfolio Value");
        const QString path = wallets ? QStringLiteral("/api/3005/web3/wallets/history")
                                     : QStringLiteral("/api/3006/exchange/networth/history");
        _service.override(
            "GET", path,
            Reply{.body = "{\"data\":{\"points\":[{\"t\":1000,\"usd\":100},{\"t\":2000,\"usd\":" + value +
                          "},{\"t\":3000,\"usd\":110}]}}"});
        QWidget *view = wallets ? static_cast<QWidget *>(new WalletChart({})) : new NetWorthChart;
        auto *page = new ScrollColumn(900);
        page->column()->addWidget(view);
        page->column()->addStretch(1);
        QVERIFY(showPage(page, {1000, 900}));
        QTRY_COMPARE(textOf(view, QStringLiteral("chartValue")), QStringLiteral("$110.00"));
        QCOMPARE(view->findChild<QWidget *>(QStringLiteral("chartChange"))->accessibleName(),
                 QStringLiteral("Up $10.00 (10.00%)"));
        auto *leftOut = view->findChild<QWidget *>(QStringLiteral("chartLeftOut"));
        QVERIFY(leftOut && leftOut->isVisible());
        QCOMPARE(textOf(view, QStringLiteral("chartLeftOut")),
                 QStringLiteral("1 point could not be read as a real value and is left out."));
        // Tab reaches the note, read whole: the chart itself is no stop.
        QVERIFY(tabOrder(view).contains(leftOut));
        QCOMPARE(leftOut->accessibleName(), textOf(view, QStringLiteral("chartLeftOut")));
    }

    // The Allocation total is a sum of holdings: one missing, not a number or not real is a reply of the
    // wrong shape, never "$0.00" nor a bare "—"; the card says why with "Retry" and comes back by itself.
    void allocationTotalThatCannotBeReal_data()
    {
        QTest::addColumn<QByteArray>("total"); // as it stands in the JSON text; empty: missing
        QTest::newRow("1e300") << QByteArray("1e300");
        QTest::newRow("below 0") << QByteArray("-1");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("text") << QByteArray("\"lots\"");
        QTest::newRow("missing") << QByteArray();
    }

    void allocationTotalThatCannotBeReal()
    {
        QFETCH(QByteArray, total);
        const auto restore = qScopeGuard([] { UnknownRetry::interval = 30s; });
        UnknownRetry::interval = 150ms;
        const QString path = QStringLiteral("/api/3005/web3/wallets/allocation");
        const QJsonObject segment{{"symbol", "ETH"}, {"valueUsd", 10}, {"percent", 100}};
        const QJsonObject data{{"walletCount", 1}, {"dustCount", 0}, {"segments", QJsonArray{segment}}};
        _service.override("GET", path,
                          total.isEmpty() ? Reply::json(data)
                                          : withFigure(data, QStringLiteral("totalUsd"), total));
        auto *card = new AllocationChart;
        auto *page = new ScrollColumn(900);
        page->column()->addWidget(card);
        page->column()->addStretch(1);
        QVERIFY(showPage(page, {1000, 900}));
        QTRY_COMPARE(card->error(), std::optional<QString>(kUnexpectedResponseText));
        QVERIFY(findShown<QAbstractButton>(QStringLiteral("allocationRetry")));
        QCOMPARE(findShown<QAbstractButton>(QStringLiteral("allocationRetry"))->accessibleDescription(),
                 kUnexpectedResponseText);
        QCOMPARE(card->findChild<QWidget *>(QStringLiteral("allocationDonut"))->accessibleName(),
                 QStringLiteral("Allocation, total —"));

        _service.clearOverrides();
        QTRY_VERIFY(card->data() && !card->error());
        QVERIFY(
            card->findChild<QWidget *>(QStringLiteral("allocationDonut"))->accessibleName().contains('$'));
    }

    // While the dashboard stays on screen, what it does not know loads again by itself: the wallets'
    // figures and the accounts' balances of the net worth.
    void dashboardLoadsUnknownFiguresWhileShown()
    {
        const auto restore = qScopeGuard([] { UnknownRetry::interval = 30s; });
        UnknownRetry::interval = 150ms;
        _service.override("GET", kAllBalances, Reply::message(500, QStringLiteral("down")));
        _service.override("GET", balancesOf(kSpot), Reply::message(500, QStringLiteral("down")));
        auto *onChain = openView(QStringLiteral("on-chain"));
        QVERIFY(onChain);
        auto *strip = _window->findChild<NetWorthStrip *>();
        QTRY_VERIFY(strip->total() && strip->total()->missing() == QStringList{"Main spot"});
        auto *mark = onChain->findChild<RetryNote *>();
        QTRY_COMPARE(mark->text(), QStringLiteral("down"));
        shot(QStringLiteral("dashboard-figures-unknown"), 300ms);

        _service.clearOverrides();
        QTRY_VERIFY(strip->total()->isWhole());
        QTRY_VERIFY(mark->isHidden());
        QVERIFY(valueOf(onChain->findChild<QWidget *>(QStringLiteral("totalBalanceCard"))) !=
                QStringLiteral("—"));
    }

    // The dashboard reloads nothing on a timer: what it does not know loads again each time it is shown
    // again, the accounts' balances of the net worth included.
    void dashboardLoadsUnknownFiguresWhenShownAgain()
    {
        _service.override("GET", kAllBalances, Reply::message(500, QStringLiteral("down")));
        _service.override("GET", balancesOf(kSpot), Reply::message(500, QStringLiteral("down")));
        auto *onChain = openView(QStringLiteral("on-chain"));
        QVERIFY(onChain);
        auto *strip = _window->findChild<NetWorthStrip *>();
        QTRY_VERIFY(strip->total() && strip->total()->missing() == QStringList{"Main spot"});
        auto *mark = onChain->findChild<RetryNote *>();
        QTRY_COMPARE(mark->text(), QStringLiteral("down"));
        QCOMPARE(valueOf(onChain->findChild<QWidget *>(QStringLiteral("totalBalanceCard"))),
                 QStringLiteral("—"));

        _service.clearOverrides();
        _window->hide();
        _window->show();
        QTRY_VERIFY(strip->total()->isWhole());
        QTRY_VERIFY(mark->isHidden());
        QVERIFY(valueOf(onChain->findChild<QWidget *>(QStringLiteral("totalBalanceCard"))) !=
                QStringLiteral("—"));
    }

    // The exchange overview's figures that are not known load again at its poll.
    void overviewLoadsUnknownFiguresAtItsPoll()
    {
        _service.override("GET", route(QStringLiteral("balances")),
                          Reply::message(500, QStringLiteral("down")));
        ExchangeAccount::reloadInterval = 150ms;
        QWidget *overview = openView(QStringLiteral("overview"));
        ExchangeAccount::reloadInterval = 30s;
        QVERIFY(overview);
        auto *mark = overview->findChild<RetryNote *>();
        QTRY_COMPARE(mark->text(), QStringLiteral("down"));
        QCOMPARE(shown(overview, QStringLiteral("totalValueCard")), QStringLiteral("—"));

        _service.clearOverrides();
        QTRY_VERIFY(mark->isHidden());
        QVERIFY(shown(overview, QStringLiteral("totalValueCard")) != QStringLiteral("—"));
    }
};

TALVIX_TEST(HeadlineFiguresTest);
#include "headline-figures-test.moc"
