#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include "dashboard-tests.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/dashboard/dashboard-screen.h"
#include "screens/dashboard/net-worth-views.h"
#include "screens/dashboard/onchain-view.h"
#include "screens/exchange/exchange-overview.h"
#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange.service.h"
#include "services/menubar/menu-bar.service.h"
#include "services/shared-texts.h"
#include "services/shell/currency.h"
#include "services/wallets/wallet.service.h"
#include "widgets/accessible-alerts.h"
#include "widgets/animated-count.h"
#include "widgets/retry-note.h"
#include "widgets/scroll-column.h"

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

    // The view that shows `view`'s figure, once its first load is over.
    QWidget *openView(const QString &view)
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
        auto *overview = new ExchangeOverview(*spot, 0);
        scroll->column()->addWidget(overview);
        scroll->column()->addStretch(1);
        return showPage(scroll, {1240, 900}, [overview] { return !overview->account().isLoading(); })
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
             spotMissing},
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

    // A figure the service sends that cannot be real (past a thousand trillion either way, or NaN or Infinity
    // as some JSON writers spell them) is not known, like one that did not come: it reads "—" (or, for a
    // sum, what the parts that loaded add up to), says why with "Retry", and comes back by itself once the
    // service sends a real one, nobody pressing "Retry".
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
             "Incomplete: Wallets did not load."},
            {"net worth, an account", "strip", "netWorthTotal", balancesOf(kSpot), balances, "totalValueUsd",
             kPartialSum, "Incomplete: Main spot did not load."},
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
            for (const char *value : {"1e300", "-1e300", "NaN", "Infinity"})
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
        const auto restore = qScopeGuard([this] {
            RetryNote::reloadInterval = 30s;
            ExchangeAccount::reloadInterval = 30s;
            MenuBarService::instance().setRefreshInterval(1h);
            _platform.preferences->values.remove(kSourceKey);
        });
        RetryNote::reloadInterval = 150ms;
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

    // While the dashboard stays on screen, what it does not know loads again by itself: the wallets'
    // figures and the accounts' balances of the net worth.
    void dashboardLoadsUnknownFiguresWhileShown()
    {
        const auto restore = qScopeGuard([] { RetryNote::reloadInterval = 30s; });
        RetryNote::reloadInterval = 150ms;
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
