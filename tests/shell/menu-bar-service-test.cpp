#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "account/auth-tokens.h"
#include "core/method-channel.h"
#include "exchange/exchange-replies.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "platform/platform.h"
#include "services/account/auth.service.h"
#include "services/menubar/menu-bar.service.h"
#include "services/shared-texts.h"
#include "services/shell/currency.h"
#include "services/shell/source-mode.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "state/biometric-lock.h"
#include "state/session.h"

#include <memory>

namespace talvix {

namespace {
// Holds the id of the chosen exchange connection, which is that connection's submenu key without
// its first four characters.
const QString kSourceKey = QStringLiteral("dashboard_source");
const QString kSummaryPath = QStringLiteral("/api/3005/web3/wallets/summary");

// Reduces a menu to its order and shape, with "-" for a separator, so that one comparison catches
// missing, extra and misplaced items. Submenus are not entered.
QStringList keys(const QList<MenuItem> &items)
{
    QStringList found;
    for (const MenuItem &item : items)
        found << (item.isSeparator() ? QStringLiteral("-") : item.key);
    return found;
}

// Searches one level only and gives null when the key is absent, so check the result before using
// it wherever the item may be missing. The pointer leads into the list passed in: it is good only
// while that list lives and is not replaced, which a refresh may do to the fake menu bar's own
// list.
const MenuItem *item(const QList<MenuItem> &items, const QString &key)
{
    for (const MenuItem &candidate : items) {
        if (candidate.key == key)
            return &candidate;
    }
    return nullptr;
}

QStringList labels(const QList<MenuItem> &items)
{
    QStringList found;
    for (const MenuItem &candidate : items)
        found << candidate.label;
    return found;
}
} // namespace

// QObject has to stay the first base, as moc requires. Qt Test runs the private slots in the order
// they are declared, with init() and cleanup() around each test and around each row of a test that
// has a _data() slot.
class MenuBarTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Stands in for the window: each call on the app channel is recorded by name, its
        // arguments are dropped, and an empty value is returned.
        MethodChannel(QString::fromLatin1(MethodChannel::kApp))
            .setMethodCallHandler([this](const QString &method, const QVariant &) {
                _appCalls << method;
                return QVariant();
            });
        await(MenuBarService::instance().start());
    }

    void init()
    {
        _service.clearOverrides();
        _appCalls.clear();
        _platform.preferences->values.clear();
        // The dock's mode is kept apart from the preferences, so clearing those would not undo a
        // switch to an exchange made by an earlier test.
        SourceMode::set(false);
    }

    void cleanup() { QVERIFY(tearDown()); }

    void sparkline_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("spark");
        // A single point has no course to draw, so the result is empty rather than one bar.
        QTest::newRow("one point") << QList<double>{5} << QString();
        QTest::newRow("rising") << QList<double>{0, 1, 2, 3, 4, 5, 6, 7} << QStringLiteral("▁▂▃▄▅▆▇█");
        // With lowest and highest equal the range is zero, and scaling by it would divide by zero;
        // a flat series gives the lowest bar throughout.
        QTest::newRow("flat") << QList<double>{3, 3, 3} << QStringLiteral("▁▁▁");
        // Eight bars give the steps 0 to 7, so 0.5 scales to 3.5, which rounds to 4, the fifth
        // bar. Rounding down would give "▄".
        QTest::newRow("halves round away") << QList<double>{0, 0.5, 1} << QStringLiteral("▁▅█");
    }

    void sparkline()
    {
        QFETCH(QList<double>, values);
        QFETCH(QString, spark);
        QCOMPARE(MenuBarService::sparkline(values), spark);
    }

    void sparklineTakesAtMostTwentyPoints()
    {
        QList<double> week;
        for (int i = 0; i < 45; ++i)
            week << i;
        // A step of 2 would leave 23 of the 45 points, over the limit of twenty, so the step is 3
        // and 45 / 3 = 15 remain. Each bar is a single QChar, so size() counts points.
        QCOMPARE(MenuBarService::sparkline(week).size(), 15); // every third point
    }

    void titleAnimationEasesOut()
    {
        QCOMPARE(MenuBarService::titleStep(100, 200, 0), 100.0);
        // Halfway through the 16 steps the title has covered 1 - 0.5³ = 0.875 of the way: 100 +
        // 0.875 × 100 = 187.5. A linear move would be at 150.
        QCOMPARE(MenuBarService::titleStep(100, 200, 8), 187.5);
        QCOMPARE(MenuBarService::titleStep(100, 200, 16), 200.0);
        QCOMPARE(MenuBarService::trayTitle(12400, true), QStringLiteral("🟢 $12.4K"));
        QCOMPARE(MenuBarService::trayTitle(12400, false), QStringLiteral("🔴 $12.4K"));
        // Without a known direction there is no coloured mark at all, not a neutral one.
        QCOMPARE(MenuBarService::trayTitle(12400, std::nullopt), QStringLiteral("$12.4K"));
    }

    // Signed out, only the fixed items: no figures, no connections of the last account.
    void signedOutMenuHasOnlyTheFixedItems()
    {
        signIn();
        await(MenuBarService::instance().refresh());
        // Makes sure there are figures to lose; otherwise the sign-out below would prove nothing.
        QVERIFY(MenuBarService::instance().total());
        QVERIFY(signOut());
        const QList<MenuItem> menu = _platform.menuBar->menu;
        QCOMPARE(keys(menu), (QStringList{"source", "show", "refresh", "copy", "currency", "-", "quit"}));
        // The one entry left is the on-chain source, which needs no connection.
        QCOMPARE(item(menu, "source")->submenu.size(), 1);
        QVERIFY(item(menu, "copy")->disabled);
        QCOMPARE(_platform.menuBar->title, QStringLiteral("Talvix"));
    }

    void onChainMenu()
    {
        signIn();
        await(MenuBarService::instance().refresh());
        const QList<MenuItem> menu = _platform.menuBar->menu;
        QCOMPARE(keys(menu).mid(0, 8), (QStringList{"total", "spark", "-", "h0", "h1", "h2", "-", "source"}));
        QVERIFY(item(menu, "total")->label.startsWith(QStringLiteral("On-chain: $")));
        // Anchored at the end, so the change has to close the label: three spaces, an arrow, an
        // optional sign and exactly two decimals, as in "   ▲ +1.25%".
        QVERIFY(item(menu, "total")
                    ->label.contains(QRegularExpression(QStringLiteral("   [▲▼] [+-]?\\d+\\.\\d\\d%$"))));
        QVERIFY(item(menu, "spark")->disabled);
        QVERIFY(item(menu, "spark")->label.startsWith(QStringLiteral("  ")));
        QVERIFY(!item(menu, "copy")->disabled);
        const QStringList sources = labels(item(menu, "source")->submenu);
        QCOMPARE(sources.first(), QStringLiteral("✓  On-chain Wallets"));
        QVERIFY(sources.size() > 1);
        // Unchecked sources are indented by spaces in place of the check mark, so a label's start
        // tells whether it is chosen.
        QVERIFY(sources.at(1).startsWith(QStringLiteral("     ")));
        QVERIFY(_platform.menuBar->title.contains(QStringLiteral("$")));

        MenuBarService::instance().onTrayMenuItemClick(QStringLiteral("copy"));
        // The copy is the fully formatted amount, not the shortened one that the title shows.
        QCOMPARE(QGuiApplication::clipboard()->text(), Currency::format(*MenuBarService::instance().total()));
    }

    // Switching to an exchange connection stores it, moves the dock and shows that account.
    void switchingTheSource()
    {
        signIn();
        await(MenuBarService::instance().refresh());
        const MenuItem *connection = &item(_platform.menuBar->menu, "source")->submenu.at(1);
        // Copied before the click, because the refresh that follows can replace the menu that
        // `connection` points into.
        const QString key = connection->key;
        MenuBarService::instance().onTrayMenuItemClick(key);
        QTRY_VERIFY(MenuBarService::instance().source() == key.mid(4));
        QCOMPARE(_platform.preferences->getString(kSourceKey), key.mid(4));
        QVERIFY(SourceMode::isExchange());
        // The source changes before its figures arrive, so the total may for a while be absent or
        // still the on-chain one. The null check comes first for that reason.
        QTRY_VERIFY(item(_platform.menuBar->menu, "total") &&
                    item(_platform.menuBar->menu, "total")->label.startsWith(QStringLiteral("Exchange: ")));
        const QList<MenuItem> menu = _platform.menuBar->menu;
        QVERIFY(!item(menu, "spark"));
        QVERIFY(labels(item(menu, "source")->submenu).at(1).startsWith(QStringLiteral("✓  ")));

        // The checked source again changes nothing.
        const int requests = int(_service.requests().size());
        MenuBarService::instance().onTrayMenuItemClick(key);
        // A request that should not happen cannot be polled for, so the test gives one time to
        // show up before counting again.
        QTest::qWait(50);
        QCOMPARE(int(_service.requests().size()), requests);
    }

    // A source whose figures fail clears the figures but keeps every source to switch to, checked where the
    // user put it, through later refreshes too.
    void failedSourceKeepsTheConnections()
    {
        signIn();
        await(MenuBarService::instance().refresh());
        const QStringList before = keys(item(_platform.menuBar->menu, "source")->submenu);
        QVERIFY(before.size() > 1);
        // The ":id" part matches whichever connection the menu lists first, so the test need not
        // know its id.
        _service.override("GET", QStringLiteral("/api/3006/exchange/connections/:id/balances"),
                          standin::Reply::message(500, QStringLiteral("down")));

        MenuBarService::instance().onTrayMenuItemClick(before.at(1));
        QTRY_COMPARE(MenuBarService::instance().source(), before.at(1).mid(4));
        // The first round checks what the click led to, the second what the explicit refresh at
        // the end of the first round led to.
        for (int refresh = 0; refresh < 2; ++refresh) {
            QTRY_VERIFY(!MenuBarService::instance().total());
            const QList<MenuItem> sources = item(_platform.menuBar->menu, "source")->submenu;
            QCOMPARE(keys(sources), before);
            QVERIFY(sources.at(1).label.startsWith(QStringLiteral("✓  ")));
            QCOMPARE(_platform.menuBar->title, QStringLiteral("Talvix"));
            await(MenuBarService::instance().refresh());
        }
    }

    // A total the menu bar could not have reads "—" in the menu with why under it, never $0.00, and the
    // title is the app's name; once the service answers, "Refresh" shows the total.
    void unknownTotalSaysWhy_data()
    {
        QTest::addColumn<bool>("onChain");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("note");
        for (const bool onChain : {true, false}) {
            const char *source = onChain ? "on-chain" : "exchange";
            // A reply with a message passes that message on as the note; the other failures carry
            // none, so the app's shared texts are expected.
            QTest::addRow("%s, 500", source) << onChain << "500"
                                             << "down";
            QTest::addRow("%s, no reply", source) << onChain << "no reply" << kConnectionErrorText;
            QTest::addRow("%s, no data", source) << onChain << "no data" << kUnexpectedResponseText;
            QTest::addRow("%s, not a number", source) << onChain << "not a number" << kUnexpectedResponseText;
        }
    }

    void unknownTotalSaysWhy()
    {
        QFETCH(bool, onChain);
        QFETCH(QString, failure);
        // The service takes its source from the stored key, so this has to be written before the
        // sign-in, which already starts a refresh.
        if (!onChain)
            _platform.preferences->values.insert(kSourceKey, kSpot);
        const QString path = onChain ? kSummaryPath : route(QStringLiteral("balances"));
        // Only the total is unreadable and the other fields are well formed, so the note can come
        // only from the total.
        const QJsonObject notANumber =
            onChain ? QJsonObject{{"totalUsd", "n/a"}, {"change24hUsd", 0}, {"change24hPercent", 0}}
                    : QJsonObject{{"totalValueUsd", "n/a"}, {"balances", QJsonArray()}};
        // The last branch serves two cases, an empty object and one with a total that is not a
        // number. Both are replies with a success status, so it is the content that has to be
        // rejected.
        if (failure == QLatin1String("500"))
            _service.override("GET", path, standin::Reply::message(500, QStringLiteral("down")));
        else if (failure == QLatin1String("no reply"))
            _service.dropReplies("GET", path);
        else
            _service.override(
                "GET", path,
                standin::Reply::json(failure == QLatin1String("no data") ? QJsonObject() : notANumber));
        signIn();
        await(MenuBarService::instance().refresh());
        QVERIFY(!MenuBarService::instance().total());
        QList<MenuItem> menu = _platform.menuBar->menu;
        QVERIFY(item(menu, "total"));
        QCOMPARE(item(menu, "total")->label,
                 onChain ? QStringLiteral("On-chain: —") : QStringLiteral("Exchange: —"));
        QFETCH(QString, note);
        QVERIFY(item(menu, "note"));
        QCOMPARE(item(menu, "note")->label, note);
        QVERIFY(item(menu, "note")->disabled);
        QVERIFY(item(menu, "copy")->disabled);
        QCOMPARE(_platform.menuBar->title, QStringLiteral("Talvix"));

        // Lifting the failure changes nothing by itself; the menu recovers through the click,
        // whose refresh runs on after the call returns.
        _service.clearOverrides();
        MenuBarService::instance().onTrayMenuItemClick(QStringLiteral("refresh"));
        QTRY_VERIFY(MenuBarService::instance().total());
        menu = _platform.menuBar->menu;
        QVERIFY(!item(menu, "note"));
        QVERIFY(item(menu, "total")->label.contains(QLatin1Char('$')));
        QVERIFY(_platform.menuBar->title.contains(QLatin1Char('$')));
    }

    // A refresh without a token, which a refresh of the session that meets passing trouble gives too, clears
    // the figures but not the connections to switch to: only the sign-out forgets them.
    void passingTroubleKeepsTheConnections()
    {
        signIn();
        await(MenuBarService::instance().refresh());
        const QStringList sources = keys(item(_platform.menuBar->menu, "source")->submenu);
        QVERIFY(sources.size() > 1);
        // The token expired a minute ago, so the next refresh must first renew it, and the 503
        // below makes that fail without refusing the session.
        await(AuthService::storeSession(token(now() - 60), QStringLiteral("refresh-1"), false));
        _service.override("POST", kRefreshPath, standin::Reply::message(503, QStringLiteral("busy")));
        await(MenuBarService::instance().refresh());
        QVERIFY(!MenuBarService::instance().total());
        QCOMPARE(_platform.menuBar->title, QStringLiteral("Talvix"));
        QCOMPARE(keys(item(_platform.menuBar->menu, "source")->submenu), sources);

        QVERIFY(signOut());
        QCOMPARE(item(_platform.menuBar->menu, "source")->submenu.size(), 1);
    }

    // The tray's total lives outside the window: a refresh whose call meets a refused renewal of the session
    // leaves the session to the calls the user makes.
    void refreshNeverEndsTheSession_data()
    {
        QTest::addColumn<bool>("onChain");
        QTest::addColumn<QString>("refused");
        // One row for each request a refresh makes, four for on-chain and two for an exchange,
        // since each could be the one to meet the refusal.
        QTest::newRow("connections") << true << kConnections;
        QTest::newRow("wallet summary") << true << kSummaryPath;
        QTest::newRow("held assets") << true << QStringLiteral("/api/3005/web3/wallets/assets");
        QTest::newRow("balance history") << true << QStringLiteral("/api/3005/web3/wallets/history");
        QTest::newRow("balances") << false << route(QStringLiteral("balances"));
        QTest::newRow("positions") << false << route(QStringLiteral("positions"));
    }

    void refreshNeverEndsTheSession()
    {
        QFETCH(bool, onChain);
        QFETCH(QString, refused);
        if (!onChain)
            _platform.preferences->values.insert(kSourceKey, kSpot);
        signIn();
        _service.override("GET", refused, standin::Reply::message(401, QStringLiteral("Unauthorized")));
        _service.override("POST", kRefreshPath,
                          standin::Reply::message(401, QStringLiteral("Invalid refresh token")));
        int expired = 0;
        // Context object for the connection. Declared after `expired`, it is destroyed first,
        // which disconnects the lambda before the counter it refers to is gone.
        QObject watcher;
        connect(&Session::instance(), &Session::expired, &watcher, [&expired] { ++expired; });

        await(MenuBarService::instance().refresh());
        // Proves that the 401 did lead to a renewal attempt; without one, the session would
        // survive for the wrong reason.
        QVERIFY(!_service.requestsTo(kRefreshPath).isEmpty());
        QVERIFY(!await(AuthService::getValidToken(false)));

        QVERIFY(Session::instance().isSignedIn());
        QCOMPARE(expired, 0);
    }

    // A sign-in shows the figures at once, not at the next tick.
    void signingInShowsTheTotalAtOnce()
    {
        // With an hour between ticks, a total that appears within the polling time can only come
        // from the sign-in itself.
        MenuBarService::instance().setRefreshInterval(std::chrono::hours(1));
        QCOMPARE(_platform.menuBar->title, QStringLiteral("Talvix"));
        signIn();
        QTRY_VERIFY(MenuBarService::instance().total());
        QVERIFY(_platform.menuBar->title.contains(QStringLiteral("$")));
        // The singleton keeps its interval after this test, so later ones would otherwise run with
        // the hour.
        MenuBarService::instance().setRefreshInterval(std::chrono::seconds(30));
    }

    void commandsReachTheWindow()
    {
        MenuBarService::instance().onTrayMenuItemClick(QStringLiteral("show"));
        MenuBarService::instance().onTrayMenuItemClick(QStringLiteral("h1"));
        MenuBarService::instance().onTrayMenuItemClick(QStringLiteral("quit"));
        // A holding's row opens the window just as "show" does, so "h1" arrives as a second
        // "show". The list also fixes the order of the calls.
        QTRY_COMPARE(_appCalls, (QStringList{"show", "show", "quit"}));
        emit _platform.menuBar->clicked();
        // Checked without waiting, so the menu has to open within the signal's own call.
        QCOMPARE(_platform.menuBar->popUps, 1);
    }

    void lockItemOnlyWhileTheLockIsOn()
    {
        signIn();
        _platform.authenticator->confirm = true;
        // Turning the lock on asks the owner first, which is why the authenticator is set to
        // confirm.
        QVERIFY(await(BiometricLock::setEnabled(true)));
        await(MenuBarService::instance().refresh());
        QVERIFY(item(_platform.menuBar->menu, "lock"));
        MenuBarService::instance().onTrayMenuItemClick(QStringLiteral("lock"));
        QVERIFY(BiometricLock::locked());
        QTRY_COMPARE(_appCalls, QStringList{"show"});
        // While locked the menu keeps the total, and its refresh: the tray is outside the window.
        QVERIFY(item(_platform.menuBar->menu, "total"));
        // Counts only requests made while locked. Two of them show that the timer keeps going, not
        // just that one refresh was under way.
        _service.clearRequests();
        MenuBarService::instance().setRefreshInterval(std::chrono::milliseconds(50));
        QTRY_VERIFY(_service.requestsTo(kSummaryPath).size() >= 2);
        MenuBarService::instance().setRefreshInterval(std::chrono::seconds(30));
        QVERIFY(BiometricLock::locked());
        BiometricLock::setLocked(false);
        // The result is the state afterwards, true for on and false for off, so false is what
        // success looks like here.
        QVERIFY(!await(BiometricLock::setEnabled(false)));
        // No refresh is asked for in between, so the change of the setting has to rebuild the menu
        // by itself.
        QVERIFY(!item(_platform.menuBar->menu, "lock"));
    }

private:
    // Names of the calls that reached the app channel, in order of arrival; emptied before each
    // test.
    QStringList _appCalls;
};

} // namespace talvix

TALVIX_TEST(talvix::MenuBarTest);
#include "menu-bar-service-test.moc"
