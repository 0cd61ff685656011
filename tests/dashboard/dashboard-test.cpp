#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "dashboard-tests.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/json-reader-of.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "screens/dashboard/add-alert-dialog.h"
#include "screens/dashboard/allocation-chart.h"
#include "screens/dashboard/dashboard-screen.h"
#include "screens/dashboard/net-worth-views.h"
#include "screens/dashboard/onchain-view.h"
#include "screens/dashboard/price-alerts-card.h"
#include "screens/dashboard/top-assets-card.h"
#include "screens/exchange/exchange-overview.h"
#include "screens/markets/markets-screen.h"
#include "screens/shell/home-shell.h"
#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange.service.h"
#include "services/markets/market.service.h"
#include "services/menubar/menu-bar.service.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "services/trading/trade-desk.h"
#include "services/wallets/wallet.service.h"
#include "state/settings.h"
#include "widgets/accessible-alerts.h"
#include "widgets/animated-count.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/donut-painter.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

using namespace std::chrono_literals;
using namespace talvix;
using standin::RecordedRequest;
using standin::Reply;

namespace {
// Used both to override replies and to look up recorded requests, so the two cannot drift apart.
// kAlerts is also the stem of the delete route: with "/:id" added it overrides the deletion of
// whichever id, with "/" and an id it finds the request for that one.
const QString kHistory = QStringLiteral("/api/3006/exchange/networth/history");
const QString kAlerts = QStringLiteral("/api/3004/assets/alerts");

// A window in the page colour of the look in force.
class Backdrop : public QWidget
{
protected:
    // The colour is looked up at each paint, so a change of theme shows at the next repaint. The
    // painter is a temporary and ends with the statement, before the event handler returns, as
    // QPainter needs.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), AppColors::of(this).background());
    }
};

// Goes through the labels in the order findChildren gives them, which callers compare with the
// order of the rows on screen. Without a match the list is empty, so a missing label shows up in
// the comparison and not as a crash.
QStringList textsOf(QWidget *root, const QString &name)
{
    QStringList texts;
    for (QLabel *view : root->findChildren<QLabel *>(name))
        texts << view->text();
    return texts;
}
} // namespace

// QObject has to be the first base for moc. QtTest finds the private slots by name: a slot ending
// in _data fills the table for the slot named without it, which then runs once per row, while
// initTestCase, init and cleanup frame the run and its rows.
class DashboardTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // The app at its home shell, with the dashboard's sources and balances loaded.
    DashboardScreen *openDashboard(int width = 1400, int height = 900)
    {
        // A failure is handed back as null, for the caller's QVERIFY to report: the macro returns
        // without a value, so by default it does not fit in a helper that has a result.
        if (!openHome({width, height}))
            return nullptr;
        // The cast gives null when the tab holds another kind of widget; the check below turns
        // that into a failure as well.
        auto *screen = qobject_cast<DashboardScreen *>(_shell->tabScreen(Tab::dashboard));
        // The on-chain cards under the figures are made as they enter.
        if (!screen || !testing::waitFor([screen] {
                // The connections must have arrived and be more than none, so a test that serves
                // an empty list cannot open the screen this way. The last condition depends on the
                // source: with an exchange stored there are no on-chain cards to wait for.
                return !screen->state().onChain().loadingBalances &&
                       !screen->state().connections().isEmpty() &&
                       (screen->state().showsExchange() || screen->findChild<TopAssetsCard *>());
            }))
            return nullptr;
        return screen;
    }

    // A window with a navigator, for a card on its own (its dialogs and toasts need one).
    template <typename T> T *openAlone(T *view, int width = 460)
    {
        // The window comes first because showPage needs one to put the page into.
        openWindow<Backdrop>({width, 760});
        // The view at the top of a page at its own height, as a card stands in a column.
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        // The layout gives the view to the page as its parent, which is why callers pass a bare
        // "new" and do not delete it.
        column->addWidget(view);
        column->addStretch(1);
        // Null when the page did not come up, otherwise the same view with its own type, so the
        // caller can make and keep it in one expression.
        return showPage(page, {width, 760}) ? view : nullptr;
    }

    // What the menu offers, by title.
    static QStringList menuTitles(QMenu *menu)
    {
        QStringList titles;
        for (QAction *action : menu->actions()) {
            // Separators have no title to compare, so an index into this list may differ from an
            // index into the menu's actions.
            if (!action->isSeparator())
                titles << action->text();
        }
        return titles;
    }

    // Triggers the first entry that begins with the title, so "Futures desk" finds "Futures desk,
    // Orbix Futures". It returns straight after the trigger, since a choice closes the menu and
    // its actions should not be gone through any further. Without a match QFAIL marks the test as
    // failed but leaves just this helper; the caller runs on.
    static void choose(QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions()) {
            if (action->text().startsWith(title)) {
                action->trigger();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no menu entry %1").arg(title)));
    }

private slots:
    void initTestCase()
    {
        // Long enough that a toast is still there when a test comes to read its text. The value is
        // static, so setting it once covers the whole run.
        AppToast::lifetime = 60s;
        qRegisterMetaType<QWidget *>(); // what AccessibleAlerts::announced names, for its spy
    }

    // Runs before each test and, with a data table, before each row. The market data is seeded
    // again, so an alert that one test adds or removes does not change the counts in the next. The
    // exchange connections are not, which is why tests that alter them restore them.
    void init()
    {
        _service.data().markets.seed();
        _platform.preferences->values.clear();
        // The source mode is static and would carry an exchange chosen by one test into the next.
        SourceMode::set(false);
        // Awaited so that the theme is in force before a window is built; the colours compared and
        // the pictures taken then start from the same look.
        await(ThemeController::setDark(true));
        signInAfresh();
    }

    // QtTest calls this after a failed test too, and the check makes a teardown that goes wrong
    // count as a failure of the test it follows.
    void cleanup() { QVERIFY(tearDown()); }

    // The rows stand on both sides of the borders at 12 and at 18. Row names give a clock time for
    // the reader, but just the hour is passed on, so 11:59 is tested as 11.
    void greeting_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("profile");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("11:59") << 11 << true << "Demo"
                               << "Trader"
                               << "Good morning, Demo Trader";
        QTest::newRow("12:00") << 12 << true << "Demo"
                               << "Trader"
                               << "Good afternoon, Demo Trader";
        // With one of the two names empty the other stands alone, with no blank left over before
        // or after it.
        QTest::newRow("17:59") << 17 << true << "Demo"
                               << ""
                               << "Good afternoon, Demo";
        QTest::newRow("18:00") << 18 << true << ""
                               << "Trader"
                               << "Good evening, Trader";
        // Both names are empty, so the user name "demo" takes their place; hour 0 counts as
        // morning.
        QTest::newRow("no names") << 0 << true << ""
                                  << ""
                                  << "Good morning, demo";
        // Without a profile the greeting ends after the time of day, with no comma.
        QTest::newRow("no profile") << 23 << false << ""
                                    << ""
                                    << "Good evening";
    }

    void greeting()
    {
        QFETCH(int, hour);
        QFETCH(bool, profile);
        QFETCH(QString, first);
        QFETCH(QString, last);
        UserProfile user;
        // Set in every row, so that it would show up wrongly wherever a first or last name should
        // win over it.
        user.username = QStringLiteral("demo");
        user.firstName = first;
        user.lastName = last;
        // The row without a profile passes nullopt, and the user built above goes unused. QTEST
        // compares with the column named by its second argument.
        QTEST(DashboardScreen::greeting(hour, profile ? std::optional(user) : std::nullopt), "greeting");
    }

    // The menu hangs 4 px under the pill, right edges in line, and keeps 8 px inside the window.
    void menuPlacement_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QPoint>("pillCorner");
        QTest::addColumn<QPoint>("topLeft");
        // 1376 - 240 = 1136 across and 60 + 4 = 64 down, so the expected corners stand for a menu
        // 240 px wide. Changing that width means changing the first two rows.
        QTest::newRow("in line") << 1400 << QPoint(1376, 60) << QPoint(1136, 64);
        // In line with the pill the left edge would be 1398 - 240 = 1158 and the right one 2 px
        // from the window's; the limit is 1400 - 8 - 240 = 1152.
        QTest::newRow("at the right edge") << 1400 << QPoint(1398, 60) << QPoint(1152, 64);
        // 100 - 240 = -140 lies outside the window, so the left margin of 8 decides.
        QTest::newRow("near the left edge") << 1400 << QPoint(100, 60) << QPoint(8, 64);
    }

    // A calculation on plain numbers, so it can be checked without opening a window or a menu.
    void menuPlacement()
    {
        QFETCH(int, windowWidth);
        QFETCH(QPoint, pillCorner);
        QTEST(DashboardScreen::menuPlacement(windowWidth, pillCorner), "topLeft");
    }

    // The date is an argument, so the result does not hang on the day the test runs. The first
    // case holds the day to one digit without a leading zero, the second to two.
    void todayLabel()
    {
        QCOMPARE(DashboardScreen::todayLabel(QDate(2024, 3, 5)), QStringLiteral("Tue, 5 Mar"));
        QCOMPARE(DashboardScreen::todayLabel(QDate(2025, 12, 28)), QStringLiteral("Sun, 28 Dec"));
    }

    // The source menu lists the on-chain wallets, each connection and the actions; a choice shows the
    // connection's overview, tells the dock and the menu bar, and is found again after a restart.
    void sourceSwitch()
    {
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        QCOMPARE(screen->state().source(), kOnChain);
        QVERIFY(screen->onChainView());
        auto *pill = screen->findChild<QAbstractButton *>(QStringLiteral("sourcePill"));
        QCOMPARE(pill->accessibleName(), QStringLiteral("On-chain Wallets"));

        QTest::mouseClick(pill, Qt::LeftButton);
        // The menu opens in answer to the click, so the test waits for it to exist and then to be
        // visible before it reads the entries.
        QTRY_VERIFY(screen->sourceMenu() && screen->sourceMenu()->isVisible());
        QCOMPARE(menuTitles(screen->sourceMenu()),
                 (QStringList{"On-chain Wallets", "Main spot, Kestrel", "Futures desk, Orbix Futures",
                              "Connect exchange…", "Manage"}));
        // Drops the requests made while the screen opened; otherwise the later wait for the menu
        // bar's reload would be met at once by an old one.
        _service.clearRequests();
        choose(screen->sourceMenu(), QStringLiteral("Futures desk"));
        QTRY_COMPARE(screen->state().source(), kFutures);
        QVERIFY(!screen->sourceMenu());
        QCOMPARE(storedSource(), kFutures);
        QVERIFY(SourceMode::isExchange());
        QCOMPARE(pill->accessibleName(), QStringLiteral("Futures desk, Orbix Futures"));
        QVERIFY(!screen->onChainView());
        // Searched for anew after the switch, because the exchange's overview takes the place of
        // the on-chain view.
        const auto *overview = screen->findChild<ExchangeOverview *>();
        QVERIFY(overview);
        QCOMPARE(overview->account().connection().id, kFutures);
        // An exchange has four views, the on-chain source one, as the end of this test checks. The
        // pattern goes by object name, so renaming the chips would break both counts.
        QCOMPARE(screen->findChildren<QAbstractButton *>(QRegularExpression("^dashboardTab-")).size(), 4);
        // The menu bar reloads for the new source.
        QTRY_VERIFY(!_service.requestsTo(kConnections).isEmpty());

        // The same choice again brings the tab back to the overview and writes the choice again.
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("dashboardTab-2")),
                          Qt::LeftButton);
        QCOMPARE(screen->selectedTab(), 2);
        // The first choice has already stored this connection, so comparing again would prove
        // nothing. With another value put in, finding the connection there means it was written a
        // second time.
        _platform.preferences->values.insert(kSourceKey, QStringLiteral("scribbled"));
        // Started without waiting for its end; the comparison below runs the event loop until the
        // tab is back. The stored value is then read without a wait, so it must be written by that
        // time.
        detach(screen->onSourceSelected(kFutures));
        QTRY_COMPARE(screen->selectedTab(), 0);
        QCOMPARE(storedSource(), kFutures);

        // A new start shows the stored connection once the connections have arrived.
        _app.reset();
        // Dropping the app does not reset a static, so it is cleared by hand. If it is true later,
        // the new start has set it.
        SourceMode::set(false);
        screen = openDashboard();
        QVERIFY(screen);
        QTRY_COMPARE(screen->state().source(), kFutures);
        QVERIFY(SourceMode::isExchange());

        // Opens the menu without a click, and the next line uses it directly, so it has to exist
        // as soon as this call returns.
        screen->openDropdown();
        choose(screen->sourceMenu(), QStringLiteral("On-chain Wallets"));
        QTRY_VERIFY(screen->onChainView());
        QCOMPARE(storedSource(), kOnChain);
        QVERIFY(!SourceMode::isExchange());
        QCOMPARE(screen->findChildren<QAbstractButton *>(QRegularExpression("^dashboardTab-")).size(), 1);
    }

    // A connection renamed on the service reaches the overview that stays on it and its trading desk (the
    // names of their export sheets) once the sources are listed again.
    void renamedConnectionReachesTheDesk()
    {
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        detach(screen->onSourceSelected(kFutures));
        QTRY_VERIFY(screen->findChild<ExchangeOverview *>());
        // The third tab is opened before the rename so that a trading desk already exists and has
        // to take over the new label, instead of being built with it.
        QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("dashboardTab-2")),
                          Qt::LeftButton);
        QTRY_VERIFY(screen->findChild<TradeDesk *>());
        // A QPointer turns null when its object is destroyed. Compared with a fresh search later,
        // it shows that the overview was kept, even if a new one were to land at the same address.
        const QPointer<ExchangeOverview> overview = screen->findChild<ExchangeOverview *>();
        const auto futures = std::find_if(_service.data().exchange.connections.begin(),
                                          _service.data().exchange.connections.end(),
                                          [](const standin::DemoConnection &c) { return c.id == kFutures; });
        // Checked before the iterator is read, since the end of the list must not be dereferenced.
        QVERIFY(futures != _service.data().exchange.connections.end());
        const QString label = futures->label;
        // The stand-in's data outlives this test: the rows after it read the demo names.
        const auto restore = qScopeGuard([&] { futures->label = label; });
        futures->label = QStringLiteral("Swing desk");
        // Waits for the new list to be loaded, after which the label still has to travel to the
        // overview and from there to the desk.
        await(screen->state().loadSources());
        QTRY_COMPARE(overview->account().connection().label, QStringLiteral("Swing desk"));
        QCOMPARE(screen->findChild<ExchangeOverview *>(), overview.data());
        QCOMPARE(screen->findChild<TradeDesk *>()->connection().label, QStringLiteral("Swing desk"));
    }

    // A screen reader opens the source menu from the pill, reads every entry with its checked state and
    // switches the source by pressing one.
    void sourceMenuForScreenReaders()
    {
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        // Goes through the accessibility interface and not the mouse, so it also proves that the
        // pill offers an action a screen reader can call.
        QVERIFY(testing::act(testing::findAccessible(
            _app.get(), testing::isShown(QAccessible::ButtonMenu, "On-chain Wallets"))));
        QTRY_VERIFY(screen->sourceMenu() && screen->sourceMenu()->isVisible());
        QStringList entries;
        for (const testing::AccessibleNode &node : testing::accessibleTree(_app.get())) {
            // Entries that are in the tree but not on screen are passed over, as a screen reader
            // does not offer them.
            if (node.role != QAccessible::MenuItem || node.state.invisible)
                continue;
            const bool pressable =
                QAccessible::accessibleInterface(node.id)->actionInterface()->actionNames().contains(
                    QAccessibleActionInterface::pressAction());
            // The state is written into the text, so one comparison of lists covers name, order,
            // check mark and action. An entry without a press action would read "Manage (not
            // pressable)" and fail with a message that says why.
            entries << node.name + (node.state.checked ? QStringLiteral(" (checked)") : QString()) +
                           (pressable ? QString() : QStringLiteral(" (not pressable)"));
        }
        // The on-chain wallets are the source in force, so theirs is the one entry that may be
        // checked.
        QCOMPARE(entries, (QStringList{"On-chain Wallets (checked)", "Main spot, Kestrel",
                                       "Futures desk, Orbix Futures", "Connect exchange…", "Manage"}));
        QVERIFY(testing::act(testing::findAccessible(
            _app.get(), testing::isShown(QAccessible::MenuItem, "Futures desk, Orbix Futures"))));
        QTRY_COMPARE(screen->state().source(), kFutures);
        QTRY_VERIFY(!screen->sourceMenu());
    }

    // Each view of an exchange is a tab for a screen reader: pressing one selects it alone and shows its
    // content, also when it is the selected one already.
    void tabsForScreenReaders()
    {
        // Stored before the screen opens, so it starts on the exchange and its tabs are there
        // without going through the menu.
        _platform.preferences->values.insert(kSourceKey, kFutures);
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        // The stored source can be taken up once the connections have arrived, hence the wait even
        // though the screen is open.
        QTRY_COMPARE(screen->state().source(), kFutures);
        const QStringList tabs{"Overview", "Transfers", "Trade", "Positions"};
        // Goes forward and back, and presses 1 twice in a row for the tab that is already
        // selected. Ending with 0 shows that the first tab can be reached again.
        for (const int tab : {2, 1, 1, 3, 0}) {
            // The node is looked up before each press and not kept, as the tree may have changed
            // with the view shown by the press before.
            QTRY_VERIFY(
                testing::findAccessible(screen, testing::isShown(QAccessible::PageTab, tabs.at(tab))).object);
            QVERIFY(testing::act(
                testing::findAccessible(screen, testing::isShown(QAccessible::PageTab, tabs.at(tab)))));
            // The screen's own selection has to change within the press, while the overview below
            // it may follow later.
            QCOMPARE(screen->selectedTab(), tab);
            QTRY_COMPARE(screen->findChild<ExchangeOverview *>()->tab(), tab);
            // All selected tabs are gathered, so one left selected from the step before makes the
            // list too long and fails.
            QStringList selected;
            for (const testing::AccessibleNode &node : testing::accessibleTree(screen)) {
                if (node.role == QAccessible::PageTab && node.state.selected)
                    selected << node.name;
            }
            QCOMPARE(selected, QStringList{tabs.at(tab)});
        }
    }

    // Tab goes through the dashboard as it is laid out: the views' tabs, which come with the sources, before
    // the net-worth chart's ranges below them.
    void tabOrderFollowsTheLayout()
    {
        _platform.preferences->values.insert(kSourceKey, kFutures);
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        // Keyboard focus belongs to an active window; without this QApplication::focusWidget()
        // would have nothing to report.
        QVERIFY(activate(_app.get()));
        // The tabs come with the sources. Walking before they are there would test an order
        // without them.
        QTRY_VERIFY(testing::findAccessible(
                        screen, testing::isShown(QAccessible::PageTab, QStringLiteral("Overview")))
                        .object);
        auto *source = screen->findChild<QWidget *>(QStringLiteral("sourcePill"));
        QVERIFY(source);
        // Starts the walk at the pill, above both things looked for, with the reason a real Tab
        // press would give.
        source->setFocus(Qt::TabFocusReason);
        int firstTab = -1;
        int firstRange = -1;
        // Ends at the first range button. The limit keeps the walk from going round the window for
        // good if no range button takes the focus.
        for (int step = 1; step < 40 && firstRange < 0; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            // Just the first tab met is noted; the condition on firstTab keeps later ones from
            // overwriting it.
            if (firstTab < 0 &&
                QAccessible::queryAccessibleInterface(focused)->role() == QAccessible::PageTab)
                firstTab = step;
            if (focused->objectName().startsWith(QLatin1String("range-")))
                firstRange = step;
        }
        // Both start at -1, so "greater than 0" means found. Tab 2 and range 6 would pass; tab -1
        // and range 4 would fail, and the message shows which of the two was missing or early.
        QVERIFY2(firstTab > 0 && firstRange > 0 && firstTab < firstRange,
                 qPrintable(QStringLiteral("tab %1, range %2").arg(firstTab).arg(firstRange)));
    }

    // A stored connection that is gone shows the on-chain view and leaves the preference alone; without
    // connections the menu offers no "Manage".
    void storedSourceGone()
    {
        _platform.preferences->values.insert(kSourceKey, QStringLiteral("gone"));
        _service.override("GET", kConnections, Reply::json(QJsonArray()));
        // Opened without openDashboard, which waits for at least one connection and would give up
        // on the empty list served here.
        QVERIFY(openHome({1400, 900}));
        QTRY_VERIFY(_app->findChild<DashboardScreen *>());
        auto *screen = _app->findChild<DashboardScreen *>();
        // The screen must have asked for its connections first; before that, showing the on-chain
        // view would say nothing about how it treats a stored id that is gone.
        QTRY_VERIFY(!_service.requestsTo(kConnections).isEmpty());
        QTRY_VERIFY(!screen->state().onChain().loadingBalances);
        // What is expected here is that nothing changes, so there is no condition to wait for. The
        // pause gives the empty answer time to be taken in.
        QTest::qWait(50);
        QCOMPARE(screen->state().source(), kOnChain);
        QVERIFY(screen->onChainView());
        QVERIFY(!SourceMode::isExchange());
        // The fallback applies to what is shown and is not written back.
        QCOMPARE(storedSource(), QStringLiteral("gone"));
        screen->openDropdown();
        QCOMPARE(menuTitles(screen->sourceMenu()), (QStringList{"On-chain Wallets", "Connect exchange…"}));
        screen->closeDropdown();
    }

    // A load of the connections that failed leaves a connection made since out of the menu: the menu says
    // its list may be out of date, loads it again as it opens, and lists the new one once that gets through.
    void sourceMenuSaysWhenNotCurrent()
    {
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        // Holds its own copy of the list from before the change and puts it back however the test
        // ends.
        const auto restore = qScopeGuard([this, held = _service.data().exchange.connections] {
            _service.data().exchange.connections = held;
        });
        // Added on the service after the screen has loaded its list, so the dashboard cannot know
        // of it until a load gets through.
        _service.data().exchange.addConnection(QStringLiteral("u-1001"), QStringLiteral("kestrel"),
                                               QStringLiteral("Savings"), QStringLiteral("SAVINGS-KEY-0123"));
        _service.override("GET", kConnections, Reply::message(503, "down"));
        // This load meets the 503 and is awaited, so the failure is known before the menu opens.
        await(screen->state().loadSources());
        // Made after the failed load, so it counts what is announced from the opening of the menu
        // on.
        QSignalSpy said(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        // Leaves the request made by opening the menu as the one the wait below can find.
        _service.clearRequests();
        screen->openDropdown();
        QCOMPARE(menuTitles(screen->sourceMenu()),
                 (QStringList{"On-chain Wallets", "Main spot, Kestrel", "Futures desk, Orbix Futures",
                              "Connections could not be loaded, This list may be out of date.",
                              "Connect exchange…", "Manage"}));
        // Taken from the menu's own actions, separators included, unlike menuTitles. A separator
        // put in above the notice would shift this index. The notice is there to be read and not
        // chosen, so it is disabled.
        QVERIFY(!screen->sourceMenu()->actions().at(3)->isEnabled());
        QCOMPARE(said.size(), 1);
        // The signal carries a widget and then the text, so index 1 is the text. The spoken form
        // has a full stop where the menu entry has a comma.
        QCOMPARE(said.first().at(1).toString(),
                 QStringLiteral("Connections could not be loaded. This list may be out of date."));
        // Loaded again as it opens; while that fails, the menu still says so, once.
        QTRY_VERIFY(!_service.requestsTo(kConnections).isEmpty());
        // A second failure with the menu still open: the notice stays at its place and the count
        // of announcements stays at one.
        await(screen->state().loadSources());
        QCOMPARE(menuTitles(screen->sourceMenu()).at(3),
                 QStringLiteral("Connections could not be loaded, This list may be out of date."));
        QCOMPARE(said.size(), 1);
        screen->closeDropdown();

        _service.clearOverrides();
        // Opening starts another load, which now succeeds. The menu is first shown with the old
        // list and has to be changed while open, hence the wait on its titles.
        screen->openDropdown();
        QTRY_COMPARE(menuTitles(screen->sourceMenu()),
                     (QStringList{"On-chain Wallets", "Main spot, Kestrel", "Futures desk, Orbix Futures",
                                  "Savings, Kestrel", "Connect exchange…", "Manage"}));
        screen->closeDropdown();
    }

    // "Switch to" in the menu bar moves an open dashboard to that source at once, and the two do not tell
    // each other back and forth: each switch is stored once.
    void followsTheMenuBarsSwitch()
    {
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        await(MenuBarService::instance().refresh()); // the menu bar reads the source stored
        QCOMPARE(screen->state().source(), kOnChain);
        QStringList stored;
        // The receiver of the connection, which ends with it. It is declared after the list, so it
        // is destroyed first and the lambda cannot write to a list that is gone.
        QObject listening;
        // Notes the stored source at each change of its key. If the dashboard and the menu bar
        // answered each other, further entries would follow the first.
        connect(&Settings::instance(), &Settings::changed, &listening, [&stored](const QString &key) {
            if (key == kSourceKey)
                stored << storedSource();
        });

        // The menu bar's entries are told apart by a key, here "src:" followed by the id of the
        // source.
        MenuBarService::instance().onTrayMenuItemClick(QStringLiteral("src:") + kSpot);
        QTRY_COMPARE(screen->state().source(), kSpot);
        QTRY_VERIFY(screen->findChild<ExchangeOverview *>());
        QCOMPARE(screen->selectedTab(), 0);
        QVERIFY(SourceMode::isExchange());
        MenuBarService::instance().onTrayMenuItemClick(QStringLiteral("src:") + kOnChain);
        QTRY_COMPARE(screen->state().source(), kOnChain);
        QTRY_VERIFY(screen->onChainView());
        // The menu bar has to arrive at the same source before the list is compared, so that an
        // echo on its way would have been counted.
        QTRY_COMPARE(MenuBarService::instance().source(), kOnChain);
        // Two switches give two writes, each with the source just chosen; a third entry or another
        // order fails.
        QCOMPARE(stored, (QStringList{kSpot, kOnChain}));
    }

    // The strip shows the total and a chip per part; a refresh that nothing answers keeps them.
    void netWorthStrip()
    {
        auto *strip = openAlone(new NetWorthStrip, 700);
        QTRY_VERIFY(strip->data().has_value());
        const QString total = textOf(strip, QStringLiteral("netWorthTotal"));
        QVERIFY(total.startsWith(QLatin1Char('$')));
        QStringList chips;
        // A chip is named by its part and then the amount. Cutting at the last blank leaves the
        // part: "Main spot $1,200.00" becomes "Main spot", as the blank inside the name is not the
        // last.
        for (QWidget *chip : strip->findChildren<QWidget *>(QStringLiteral("netWorthChip")))
            chips << chip->accessibleName().left(chip->accessibleName().lastIndexOf(QLatin1Char(' ')));
        QCOMPARE(chips, (QStringList{"Wallets", "Main spot", "Futures desk"}));

        _service.override("GET", kSummary, Reply::message(500, "down"));
        _service.override("GET", kConnections, Reply::message(500, "down"));
        _service.clearRequests();
        QTest::mouseClick(strip->findChild<QWidget *>(QStringLiteral("netWorthRefresh")), Qt::LeftButton);
        // Waits for the request before waiting for the end of loading. Before the reload has begun
        // isLoading() is false as well, and the checks below would then look at the old state.
        QTRY_VERIFY(!_service.requestsTo(kConnections).isEmpty());
        QTRY_VERIFY(!strip->isLoading());
        QCOMPARE(textOf(strip, QStringLiteral("netWorthTotal")), total);
        QCOMPARE(strip->findChildren<QWidget *>(QStringLiteral("netWorthChip")).size(), 3);

        // A first load that nothing answers shows no figure at all rather than $0.00.
        auto *fresh = openAlone(new NetWorthStrip);
        // The overrides from above still hold, and this strip has no earlier figure it could keep.
        QTRY_VERIFY(!fresh->isLoading());
        QCOMPARE(textOf(fresh, QStringLiteral("netWorthTotal")), QStringLiteral("—"));
    }

    // Totals that could not be loaded read as not known, never as an empty portfolio.
    void unknownTotals()
    {
        // Every amount that could go into a total is made to fail: the wallets' summary, their
        // balances and both exchanges. The list of connections still answers, as openDashboard
        // waits for it.
        _service.override("GET", kSummary, Reply::message(500, "down"));
        _service.override("GET", QStringLiteral("/api/3005/web3/wallets/balances"),
                          Reply::message(500, "down"));
        _service.override("GET", balancesOf(kSpot), Reply::message(502, "Exchange unreachable"));
        _service.override("GET", balancesOf(kFutures), Reply::message(502, "Exchange unreachable"));
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        auto *strip = screen->findChild<NetWorthStrip *>();
        QTRY_VERIFY(!strip->isLoading());
        QCOMPARE(textOf(strip, QStringLiteral("netWorthTotal")), QStringLiteral("—"));
        // The second figure comes from the on-chain cards and not from the strip, so both have to
        // tell "not known" apart from zero.
        auto *balance = screen->findChild<QWidget *>(QStringLiteral("totalBalanceCard"));
        QVERIFY(balance && balance->isVisible());
        QCOMPARE(textOf(balance, QStringLiteral("statCardValue")), QStringLiteral("—"));
    }

    // The summary's sub texts: the 24-hour change's "+" comes from the dollar change (a loss is no gain,
    // whatever its percentage reads), and the stablecoins' share reads at one place, a sliver too.
    void summaryTexts_data()
    {
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("stable");
        QTest::addColumn<QString>("pnlLine");
        QTest::addColumn<QString>("stableLine");
        QTest::newRow("a gain") << 12.0 << 1.5 << 20.0 << "+1.50% from yesterday"
                                << "20.0% of portfolio";
        QTest::newRow("no change") << 0.0 << 0.0 << 0.0 << "+0.00% from yesterday"
                                   << "0.0% of portfolio";
        // The dollar change is below 0 while the percentage has been rounded to 0, so there is no
        // "+". 55.55 is stored as slightly less than that, so one place gives 55.5 and not 55.6.
        QTest::newRow("a loss of under a cent in a hundred")
            << -0.01 << 0.0 << 55.55 << "0.00% from yesterday"
            << "55.5% of portfolio";
        // The minus comes from the percentage itself. 0.05 is stored as slightly more than that
        // and so rounds up to 0.1.
        QTest::newRow("a loss") << -3.0 << -1.25 << 0.05 << "-1.25% from yesterday"
                                << "0.1% of portfolio";
    }

    void summaryTexts()
    {
        QFETCH(double, change);
        QFETCH(double, percent);
        QFETCH(double, stable);
        // The view wants a coroutine to call; this one finishes at once, so neither a service nor
        // a window is needed.
        OnChainView view([]() -> QCoro::Task<> { co_return; });
        WalletSummary summary;
        // With a total of 100 an amount in dollars equals its share in percent, so one column can
        // serve as both for the stablecoins.
        summary.totalUsd = 100;
        summary.change24hUsd = change;
        summary.change24hPercent = percent;
        summary.stableUsd = stable;
        summary.stablePercent = stable;
        OnChainState state;
        state.summary = summary;
        // Marks the balances as arrived, so the cards show the figures and not a state of loading.
        state.loadingBalances = false;
        view.setState(state);
        // The cards share the object name of their sub text, so each search begins at its own
        // card.
        QTEST(textOf(view.findChild<QWidget *>(QStringLiteral("pnlCard")), QStringLiteral("statCardSub")),
              "pnlLine");
        QTEST(textOf(view.findChild<QWidget *>(QStringLiteral("stablecoinsCard")),
                     QStringLiteral("statCardSub")),
              "stableLine");
    }

    // Wallet balances that come after the first load show their total at once, without counting up from 0.
    void firstTotalAtOnce()
    {
        OnChainView view([]() -> QCoro::Task<> { co_return; });
        // A first state without balances, so that the total comes in as a later change, as it does
        // on the screen.
        view.setState({});
        // The service object is a temporary. It lives to the end of this statement, and await does
        // not return before the answer is there.
        const ApiResult<AllWalletBalances> balances = await(WalletService().allWalletBalances());
        QVERIFY(balances && balances->totalUsd > 0);
        OnChainState loaded;
        loaded.balances = *balances;
        loaded.loadingBalances = false;
        view.setState(loaded);
        auto *total = view.findChild<QWidget *>(QStringLiteral("totalBalanceCard"))
                          ->findChild<AnimatedCount *>(QStringLiteral("statCardValue"));
        QVERIFY(total);
        // Read right after setState, without going back to the event loop. A count that had just
        // begun would still be near 0.
        QCOMPARE(total->shown(), balances->totalUsd);
        // The colour must be the settled one straight away too, for the same reason.
        QCOMPARE(total->textColour(), AppColors::of(total).text());
    }

    // A poll that brings the same balances makes nothing anew, so a screen reader's place in the card
    // survives it; a changed value changes only its text, and a wallet gone takes its group with it.
    void walletBalancesUpdateInPlace()
    {
        auto *view = openAlone(new OnChainView([]() -> QCoro::Task<> { co_return; }), 1100);
        QVERIFY(view);
        // Builds a holding from the values these checks read, with the symbol doubling as the
        // name.
        const auto holding = [](const char *symbol, bool native, double amount, double usd) {
            return AssetBalance{.symbol = QString::fromLatin1(symbol),
                                .name = QString::fromLatin1(symbol),
                                .isNative = native,
                                .amount = amount,
                                .valueUsd = usd};
        };
        OnChainState loaded;
        loaded.loadingBalances = false;
        // The amounts add up: 2000 + 1000 = 3000 for the first wallet, and with the second's 500
        // the total of 3500.
        loaded.balances = AllWalletBalances{
            .totalUsd = 3500,
            .wallets = {{.label = QStringLiteral("Main"),
                         .network = QStringLiteral("Ethereum"),
                         .totalUsd = 3000,
                         .balances = {holding("ETH", true, 1, 2000), holding("USDC", false, 1000, 1000)}},
                        {.label = QStringLiteral("Cold"),
                         .network = QStringLiteral("Bitcoin"),
                         .totalUsd = 500,
                         .balances = {holding("BTC", true, 0.01, 500)}}}};
        view->setState(loaded);
        // Searches anew at each call, so the answer reflects the groups there are now.
        const auto groups = [view] {
            return view->findChildren<QWidget *>(QStringLiteral("walletBalanceGroup"));
        };
        QTRY_COMPARE(groups().size(), 2);
        QCOMPARE(textsOf(groups().first(), QStringLiteral("holdingSymbol")),
                 QStringList({QStringLiteral("ETH"), QStringLiteral("USDC")}));

        QWidget *main = groups().first();
        // The last value in the first group is that of USDC, the one changed below, so its label
        // is the one most likely to be made anew.
        const QWidget *value = main->findChildren<QWidget *>(QStringLiteral("holdingValue")).last();
        // Compares addresses and not texts: a group rebuilt with the same content would look alike
        // and still lose a reader's place.
        const auto keptViews = [&] {
            return groups().first() == main &&
                   main->findChildren<QWidget *>(QStringLiteral("holdingValue")).last() == value;
        };
        view->setState(loaded);
        QVERIFY(keptViews());
        // Just the one holding moves from 1000 to 1001. The totals are left as they were, since
        // the test looks at the row's text and at the label's identity.
        loaded.balances->wallets[0].balances[1].valueUsd = 1001;
        view->setState(loaded);
        QVERIFY(keptViews());
        QCOMPARE(textsOf(main, QStringLiteral("holdingValue")),
                 QStringList({QStringLiteral("$2,000.00"), QStringLiteral("$1,001.00")}));

        // Takes away the wallet whose group is held in main, so that pointer must not be used from
        // here on.
        loaded.balances->wallets.removeFirst();
        view->setState(loaded);
        // The group may go a moment after setState, hence the wait for the count.
        QTRY_COMPARE(groups().size(), 1);
        QCOMPARE(textOf(groups().first(), QStringLiteral("walletGroupName")),
                 QStringLiteral("Cold · Bitcoin"));
    }

    // The history card loads a week, loads another range on a tap (none for the range shown), shows a
    // short history as building up and an error only while nothing is shown.
    void netWorthChart()
    {
        // A single point gives a value but no curve. With nothing to compare it with, the change
        // reads as up by 0, and the message takes the place of the line.
        _service.override(
            "GET", kHistory,
            Reply::json(QJsonObject{{"points", QJsonArray{QJsonObject{{"t", 1}, {"usd", 950.0}}}}}));
        auto *chart = openAlone(new NetWorthChart, 700);
        QTRY_VERIFY(chart->data().has_value());
        // The range travels as the query item "type"; without a tap the card asks for a week.
        QCOMPARE(_service.requestsTo(kHistory).last().query.queryItemValue("type"), QStringLiteral("1w"));
        QCOMPARE(textOf(chart, QStringLiteral("chartValue")), QStringLiteral("$950.00"));
        QCOMPARE(chart->findChild<QWidget *>(QStringLiteral("chartChange"))->accessibleName(),
                 QStringLiteral("Up $0.00 (0.00%)"));
        QCOMPARE(chart->findChild<LoadStateView *>()->message(),
                 QStringLiteral("Net-worth history is building up.\nCheck back soon for the curve."));

        _service.clearOverrides();
        // Empties the record so that the count of 0 below speaks of the tap alone.
        _service.clearRequests();
        QTest::mouseClick(chart->findChild<QAbstractButton *>(QStringLiteral("range-1w")), Qt::LeftButton);
        // No request is the expected outcome, so there is nothing to wait for; the pause gives a
        // wrong one time to be recorded.
        QTest::qWait(50);
        QCOMPARE(_service.requestsTo(kHistory).size(), 0);
        QTest::mouseClick(chart->findChild<QAbstractButton *>(QStringLiteral("range-1d")), Qt::LeftButton);
        QTRY_VERIFY(chart->data().has_value());
        QCOMPARE(_service.requestsTo(kHistory).last().query.queryItemValue("type"), QStringLiteral("1d"));
        QCOMPARE(chart->findChild<LoadStateView *>()->state(), LoadStateView::State::content);
        QCOMPARE(textOf(chart, QStringLiteral("chartPeriod")), QStringLiteral("past 24h"));

        // A refused reload keeps the chart; a refused load of a new range shows the error with "Retry".
        _service.override("GET", kHistory, Reply::message(503, "Net worth is being rebuilt."));
        // Loads the range already shown, so the refusal leaves a chart that is still right for it.
        await(chart->load());
        QCOMPARE(chart->findChild<LoadStateView *>()->state(), LoadStateView::State::content);
        // The chart on screen belongs to another range and cannot stand in for this one, so here
        // the refusal has to be shown. Its text is the service's own message.
        chart->setType(QStringLiteral("all"));
        QTRY_COMPARE(chart->error(), std::optional<QString>(QStringLiteral("Net worth is being rebuilt.")));
        QCOMPARE(chart->findChild<LoadStateView *>()->state(), LoadStateView::State::error);
    }

    void sweeps_data()
    {
        QTest::addColumn<QList<double>>("percents");
        QTest::addColumn<QList<double>>("sweeps");
        // 0.01% of a full turn is 0.0006, which is lifted to 0.06. The 0.0594 this adds is taken
        // from the largest slice: 70% is 4.39823 and becomes 4.33886. The middle slice keeps its
        // 1.88433, and the sum is still a full turn.
        QTest::newRow("a tiny share")
            << QList<double>{70, 29.99, 0.01} << QList<double>{4.33886, 1.88433, 0.06};
        // With nothing to share by, the turn is split evenly: 6.2831853 / 3 = 2.0943951. This also
        // avoids dividing by a sum of 0.
        QTest::newRow("all zero") << QList<double>{0, 0, 0} << QList<double>{2.0943951, 2.0943951, 2.0943951};
        QTest::newRow("one") << QList<double>{100} << QList<double>{6.2831853};
    }

    void sweeps()
    {
        QFETCH(QList<double>, percents);
        QFETCH(QList<double>, sweeps);
        QList<AllocationSegment> segments;
        for (const double percent : percents)
            segments << AllocationSegment{QStringLiteral("X"), 1, percent, {}, {}};
        const QList<double> got = AllocationChart::sweeps(segments);
        // Compared first, because the loop below uses the index of one list in the other.
        QCOMPARE(got.size(), sweeps.size());
        // The expected values are written to a few decimals, so they are compared within 0.00001.
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got.at(i) - sweeps.at(i)) < 1e-5, qPrintable(QString::number(got.at(i))));
        // A single slice is drawn 0.025 after twelve o'clock, 0.05 short of a full turn.
        const QList<DonutPainter::Arc> arcs = DonutPainter::arcs(DonutPainter::sweeps({100}));
        QVERIFY(std::abs(arcs.first().start - (-M_PI / 2 + 0.025)) < 1e-9);
        QVERIFY(std::abs(arcs.first().span - (2 * M_PI - 0.05)) < 1e-9);
    }

    void segmentLooks_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("expected");
        // The "#" may be missing; the index does not matter as long as the colour can be read.
        QTest::newRow("without #") << "F7931A" << 0 << QColor(0xF7, 0x93, 0x1A);
        QTest::newRow("blanks, lower case") << " #f7931a " << 3 << QColor(0xF7, 0x93, 0x1A);
        // The short form is not taken as a colour, so the fallback for index 1 is used.
        QTest::newRow("three digits") << "#FFF" << 1 << QColor(0xFF00E5A0);
        QTest::newRow("not hex") << "#ZZZZZZ" << 2 << QColor(0xFFF7931A);
        // An empty text falls back as well, and index 6 begins the list of fallback colours again.
        QTest::newRow("seventh like the first") << "" << 6 << QColor(0xFF6C63FF);
    }

    void segmentLooks()
    {
        QFETCH(QString, colour);
        QFETCH(int, index);
        const AllocationSegment segment{QStringLiteral("X"), 1, 1, {}, colour};
        QTEST(AllocationChart::colorFor(segment, index), "expected");
        // A share that is there but too small for one place is not rounded to zero, while a true 0
        // reads "0.0%". The decimal is kept at 9.5 and dropped at 10.
        QCOMPARE(roundedShareText(0.05), QStringLiteral("<0.1%"));
        QCOMPARE(roundedShareText(0), QStringLiteral("0.0%"));
        QCOMPARE(roundedShareText(10), QStringLiteral("10%"));
        QCOMPARE(roundedShareText(9.5), QStringLiteral("9.5%"));
    }

    // Without segments the ring holds 0, whatever the service counts as dust, beside what is held.
    void emptyAllocation_data()
    {
        QTest::addColumn<QJsonObject>("allocation");
        QTest::addColumn<QString>("message");
        // The replies carry no segments at all. Here the service reports a total of 0.04, yet the
        // ring must read $0.00; the 3 in the message comes from dustCount.
        QTest::newRow("only dust") << QJsonObject{{"totalUsd", 0.04}, {"walletCount", 2}, {"dustCount", 3}}
                                   << "Only dust balances\n3 assets under $0.01 in total";
        QTest::newRow("nothing") << QJsonObject{{"totalUsd", 0}, {"walletCount", 0}, {"dustCount", 0}}
                                 << "No on-chain balances yet.\nAdd a wallet to see your allocation.";
    }

    void emptyAllocation()
    {
        QFETCH(QJsonObject, allocation);
        _service.override("GET", QStringLiteral("/api/3005/web3/wallets/allocation"),
                          Reply::json(allocation));
        auto *card = openAlone(new AllocationChart);
        QTRY_VERIFY(!card->isLoading());
        // The row's name for the ring is the same in both cases, so just the message is a column.
        QTEST(textOf(card, QStringLiteral("allocationMessage")), "message");
        QCOMPARE(card->findChild<QWidget *>(QStringLiteral("allocationDonut"))->accessibleName(),
                 QStringLiteral("Allocation, total $0.00"));
    }

    void layoutWidths_data()
    {
        // The widths stand on both sides of each border: four cards a row from 1050, two from 520,
        // otherwise one; the charts go side by side from 900. At 1049 the cards have already
        // dropped to two while the charts still stand in two columns.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<bool>("twoColumns");
        QTest::newRow("1050") << 1050 << 4 << true;
        QTest::newRow("1049") << 1049 << 2 << true;
        QTest::newRow("900") << 900 << 2 << true;
        QTest::newRow("899") << 899 << 2 << false;
        QTest::newRow("520") << 520 << 2 << false;
        QTest::newRow("519") << 519 << 1 << false;
    }

    void layoutWidths()
    {
        QFETCH(int, width);
        QTEST(OnChainView::cardsPerRow(width), "perRow");
        QTEST(OnChainView::twoColumnCharts(width), "twoColumns");
    }

    // Zeros at the end are dropped along with the point, so 2 reads "2". The places kept depend on
    // the size: 1234.56789 is rounded to four, 0.00012 keeps its five, and 0.0000004 is too small
    // for those shown and reads "0".
    void balanceTexts()
    {
        QCOMPARE(coinAmountText(1.5), QStringLiteral("1.5"));
        QCOMPARE(coinAmountText(2), QStringLiteral("2"));
        QCOMPARE(coinAmountText(0.00012), QStringLiteral("0.00012"));
        QCOMPARE(coinAmountText(0.0000004), QStringLiteral("0"));
        QCOMPARE(coinAmountText(1234.56789), QStringLiteral("1234.5679"));
    }

    // An alert's target that cannot be a price is not known: "—", never "-$1.00", also to a screen reader.
    void alertTargetThatCannotBeReal_data()
    {
        // One value has the wrong sign, the other is a valid double far beyond what a price could
        // be, so a check for the sign alone would not do.
        QTest::addColumn<double>("target");
        QTest::newRow("below 0") << -1.0;
        QTest::newRow("1e300") << 1e300;
    }

    void alertTargetThatCannotBeReal()
    {
        QFETCH(double, target);
        const QJsonObject alert{{"_id", "a1"},
                                {"symbol", "BTC"},
                                {"targetPrice", target},
                                {"direction", "above"},
                                {"active", true}};
        // The list comes inside an object under "data", so the body is put together here in that
        // form.
        _service.override("GET", kAlerts,
                          Reply{.body = QJsonDocument(QJsonObject{{"data", QJsonArray{alert}}}).toJson()});
        auto *card = openAlone(new PriceAlertsCard);
        // The alert stays in the list although its price is unreadable, so it can still be
        // removed.
        QTRY_COMPARE(card->alerts().size(), 1);
        QCOMPARE(textsOf(card, QStringLiteral("alertPrice")), QStringList{QStringLiteral("—")});
        QCOMPARE(card->findChild<QWidget *>(QStringLiteral("removeAlert"))->accessibleName(),
                 QStringLiteral("Remove the BTC above — alert"));
    }

    // The alert card lists the service's alerts; a fired one says at which price, with its badge.
    void alertList()
    {
        auto *card = openAlone(new PriceAlertsCard);
        QTRY_VERIFY(!card->isLoading());
        QCOMPARE(card->alerts().size(), 4);
        QCOMPARE(textsOf(card, QStringLiteral("alertSymbol")), (QStringList{"DOGE", "SOL", "ETH", "BTC"}));
        // The fired alert comes first in the list. Its price is below 1 and so shows four places,
        // while the last row's 70000 shows none.
        QCOMPARE(textsOf(card, QStringLiteral("alertSubtitle")).first(), QStringLiteral("Fired at $0.1399"));
        QCOMPARE(textsOf(card, QStringLiteral("alertDirection")),
                 (QStringList{"below", "above", "below", "above"}));
        QCOMPARE(textsOf(card, QStringLiteral("alertPrice")).last(), QStringLiteral("$70000"));
        QCOMPARE(card->findChildren<QWidget *>(QStringLiteral("alertTriggered")).size(), 1);

        // An answer without a list reads as no alerts and not as an error.
        _service.override("GET", kAlerts, Reply::json(QJsonObject()));
        await(card->load());
        QCOMPARE(card->body()->message(), QStringLiteral("No alerts yet.\nTap “New” to watch a price."));
    }

    void alertTexts()
    {
        // Three steps of size: no places at 1000, two just below it, four below 1.
        QCOMPARE(roundedPriceText(1000), QStringLiteral("1000"));
        QCOMPARE(roundedPriceText(999.5), QStringLiteral("999.50"));
        QCOMPARE(roundedPriceText(0.5), QStringLiteral("0.5000"));
        // One alert is changed step by step, so each line depends on the ones before it: first the
        // price at creation, then an empty note, then neither, then a fired price.
        PriceAlert alert;
        alert.priceAtCreation = 2.5;
        QCOMPARE(PriceAlertsCard::subtitle(alert), QStringLiteral("Set when price was $2.50"));
        // An empty note is no note and must not push out the line about the price.
        alert.note = QString();
        QCOMPARE(PriceAlertsCard::subtitle(alert), QStringLiteral("Set when price was $2.50"));
        alert.priceAtCreation.reset();
        QCOMPARE(PriceAlertsCard::subtitle(alert), QStringLiteral("Watching…"));
        // Rounded to four places, 0.00012345 reads 0.0001.
        alert.triggeredPrice = 0.00012345;
        QCOMPARE(PriceAlertsCard::subtitle(alert), QStringLiteral("Fired at $0.0001"));
        // Fields of an unexpected kind: the number 7 is taken as the text "7", the text "true"
        // does not count as active, and an unknown direction is not read as above.
        const PriceAlert read = PriceAlert::read(
            testing::readerOf(QJsonObject{{"id", 7}, {"active", "true"}, {"direction", "sideways"}}));
        QCOMPARE(read.id, QStringLiteral("7"));
        QVERIFY(!read.active);
        QVERIFY(!read.isAbove());
    }

    // The dialog checks the symbol, then the price, and sends nothing until both are right.
    void addAlertChecks_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        const QString price = QStringLiteral("Enter a valid target price.");
        // Both fields are wrong here, and the message about the symbol shows that it is checked
        // first.
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Enter an asset symbol (e.g. BTC).";
        // The symbol is valid in these rows, so the error has to come from the price. Some of the
        // texts could be parsed as numbers and are refused all the same; "70,000" is refused for
        // its separator.
        for (const char *text : {"0", "-5", "abc", "NaN", "Infinity", "70,000"})
            QTest::newRow(text) << "btc" << text << price;
    }

    void addAlertChecks()
    {
        auto *dialog = openAlone(new AddAlertDialog);
        QFETCH(QString, symbol);
        QFETCH(QString, target);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("alertSymbol")), symbol);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("alertTarget")), target);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("alertCreate")),
                          Qt::LeftButton);
        QTEST(textOf(dialog, QStringLiteral("alertError")), "error");
        // Gives a request sent by mistake the time to arrive before the count of 0 is taken.
        QTest::qWait(30);
        QCOMPARE(_service.requestsTo(kAlerts).size(), 0);
    }

    // An alert made through the dialog: the symbol in capitals, the price as a number, a blank note left out;
    // the card then lists it. A refusal keeps the dialog open with the service's first message.
    void addAlert()
    {
        auto *card = openAlone(new PriceAlertsCard);
        QTRY_VERIFY(!card->isLoading());
        // Just the POST is refused, so the card can still load its list. The message is an array
        // here, of which the dialog shows the first.
        _service.override("POST", kAlerts,
                          Reply{.status = 400, .body = R"({"message":["Unknown symbol","Try again"]})"});
        QTest::mouseClick(card->findChild<QAbstractButton *>(QStringLiteral("newAlertButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(navigator()->top()->content()->objectName() == QStringLiteral("addAlertDialog"));
        // Held so that the checks can tell later whether this same dialog is still on top.
        QWidget *dialog = navigator()->top()->content();
        // Typed with blanks around it, which the request must not contain but the field keeps
        // after a refusal.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("alertSymbol")),
                         QStringLiteral(" eth "));
        // "1e3" is a valid way to write 1000 and has to reach the service as that number, not as
        // text.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("alertTarget")),
                         QStringLiteral(" 1e3 "));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("alertNote")), QStringLiteral("   "));
        auto *create = dialog->findChild<QAbstractButton *>(QStringLiteral("alertCreate"));
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_COMPARE(textOf(dialog, QStringLiteral("alertError")), QStringLiteral("Unknown symbol"));
        // After a refusal the button must work again, as the same one is pressed for the second
        // try.
        QVERIFY(create->isEnabled());
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("alertSymbol"))->text(),
                 QStringLiteral(" eth "));

        _service.clearOverrides();
        // Leaves the accepted request as the first one to be found below, instead of the refused
        // one.
        _service.clearRequests();
        QStringList announced;
        QObject listening;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&announced](QWidget *, const QString &text) { announced << text; });
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval()); // a click of its own
        QTest::mouseClick(create, Qt::LeftButton);
        // The dialog is taken off the navigator once the service accepts; dialog is used here for
        // its address alone.
        QTRY_VERIFY(navigator()->top()->content() != dialog);
        // value() gives an empty text for an index outside the list, so this can be evaluated
        // while nothing has been announced yet; last() could not.
        QTRY_COMPARE(announced.value(announced.size() - 1), QStringLiteral("Alert created: ETH below $1000"));
        const QJsonObject body = _service.requestsTo("POST", kAlerts).first().body.toObject();
        // The whole body is compared, so a note or a direction sent along would fail. The "below"
        // checked further down is thus not something the dialog sends.
        QCOMPARE(body, (QJsonObject{{"symbol", "ETH"}, {"targetPrice", 1000.0}}));
        // Four seeded alerts and the new one, which stands first.
        QTRY_COMPARE(card->alerts().size(), 5);
        QCOMPARE(card->alerts().first().symbol, QStringLiteral("ETH"));
        QCOMPARE(card->alerts().first().direction, QStringLiteral("below"));
    }

    // Each row is named by its alert, the one just made too (its announcement is no name); the dialog's
    // captions label their fields, so a reader does not read them among the dialog's loose texts.
    void alertRowsNamedByTheirAlerts()
    {
        auto *card = openAlone(new PriceAlertsCard);
        QTRY_VERIFY(!card->isLoading());
        QTest::mouseClick(card->findChild<QAbstractButton *>(QStringLiteral("newAlertButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(navigator()->top()->content()->objectName() == QStringLiteral("addAlertDialog"));
        QWidget *dialog = navigator()->top()->content();
        // The dialog's labels are searched by text because the caption is what a user sees; an
        // empty list of relations would mean that it stands loose beside its field.
        for (QLabel *caption : dialog->findChildren<QLabel *>()) {
            if (caption->text() == QStringLiteral("TARGET PRICE (USD)"))
                QVERIFY(!QAccessible::queryAccessibleInterface(caption)
                             ->relations(QAccessible::Labelled)
                             .isEmpty());
        }
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("alertSymbol")),
                         QStringLiteral("eth"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("alertTarget")),
                         QStringLiteral("1000"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("alertCreate")),
                          Qt::LeftButton);
        QTRY_COMPARE(card->alerts().size(), 5);
        // Waited for apart from the alerts, since the rows are made from that list and may come
        // after it.
        QTRY_COMPARE(card->findChildren<QWidget *>(QStringLiteral("alertRow")).size(), 5);
        QStringList names;
        for (QWidget *row : card->findChildren<QWidget *>(QStringLiteral("alertRow")))
            names << row->accessibleName();
        QVERIFY2(names.contains(QStringLiteral("ETH below $1000")), qPrintable(names.join(", ")));
        // A name has to be symbol, direction and price from start to end. An announcement such as
        // "Alert created: ETH below $1000" contains a good name but does not match, because of the
        // anchors. as_const keeps the loop from detaching the list.
        for (const QString &name : std::as_const(names))
            QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]+ (above|below) \\$[0-9.]+$"))
                         .match(name)
                         .hasMatch(),
                     qPrintable(name));
    }

    // A tap on the close mark removes the alert at once; a refusal keeps it and says so.
    void deleteAlert()
    {
        auto *card = openAlone(new PriceAlertsCard);
        QTRY_VERIFY(!card->isLoading());
        // Copied before the removal, as the first alert is a different one afterwards.
        const QString doomed = card->alerts().first().id;
        // The ":id" stands for whichever id, so the refusal applies to the first row without
        // naming it.
        _service.override("DELETE", kAlerts + QStringLiteral("/:id"), Reply::message(500, "down"));
        QTest::mouseClick(card->findChildren<QAbstractButton *>(QStringLiteral("removeAlert")).first(),
                          Qt::LeftButton);
        QTRY_COMPARE(toastText(), QStringLiteral("Could not remove the alert"));
        QCOMPARE(card->alerts().size(), 4);

        _service.clearOverrides();
        QTest::mouseClick(card->findChildren<QAbstractButton *>(QStringLiteral("removeAlert")).first(),
                          Qt::LeftButton);
        QTRY_COMPARE(toastText(), QStringLiteral("Alert removed"));
        // Compared without a wait, so the alert has to be out of the list by the time the toast
        // appears; 4 - 1 = 3.
        QCOMPARE(card->alerts().size(), 3);
        QCOMPARE(_service.requestsTo(kAlerts + QLatin1Char('/') + doomed).last().method,
                 QByteArray("DELETE"));
        QCOMPARE(card->findChildren<QWidget *>(QStringLiteral("alertRow")).size(), 3);

        // An id is one path segment, and an empty one sends nothing.
        _service.clearRequests();
        QVERIFY(!await(MarketService().deleteAlert(QString())));
        QCOMPARE(_service.requests().size(), 0);
        // The slash has to be encoded, or it would split the id into two segments and the route
        // with one ":id" would not match. The service decodes it and sees "a/b" again. It knows no
        // such alert, so the call still fails.
        QVERIFY(!await(MarketService().deleteAlert(QStringLiteral("a/b"))));
        QCOMPARE(_service.requests().last().param(QStringLiteral("id")), QStringLiteral("a/b"));
    }

    // "View all" switches the home shell to the markets; outside a shell it replaces the page by them.
    void topAssetsNavigation()
    {
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        auto *card = screen->findChild<TopAssetsCard *>();
        QTRY_COMPARE(card->rows().size(), 5);
        QCOMPARE(card->rows().first().symbol, QStringLiteral("BTC"));
        Navigator *root = navigator();
        // Counted before the tap: inside the shell the change of tab must not add a route.
        const qsizetype routes = root->routes().size();
        QTest::mouseClick(card->findChild<QAbstractButton *>(QStringLiteral("viewAllMarkets")),
                          Qt::LeftButton);
        QCOMPARE(_shell->currentTab(), Tab::markets);
        QCOMPARE(root->routes().size(), routes);
        // Takes the shell away, so the card opened next has to go through the navigator.
        _app.reset();

        auto *alone = openAlone(new TopAssetsCard);
        QTRY_COMPARE(alone->rows().size(), 5);
        // A zero change counts as a gain and carries a "+"; both signs show two places.
        QCOMPARE(signedPercentText(-0.5), QStringLiteral("-0.50%"));
        QCOMPARE(signedPercentText(0), QStringLiteral("+0.00%"));
        QTest::mouseClick(alone->findChild<QAbstractButton *>(QStringLiteral("viewAllMarkets")),
                          Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<MarketsScreen *>(navigator()->top()->content()));
        // One route means the page was replaced and not covered, so there is no card to go back
        // to.
        QCOMPARE(navigator()->routes().size(), 1);
    }

    // A first load that fails says so; a later tick that answers shows the rows.
    void topAssetsFailure()
    {
        // Shortened before the card is made, so that the next tick comes well within the time a
        // QTRY macro waits.
        TopAssetsCard::refreshInterval = 200ms;
        _service.override("GET", QStringLiteral("/api/3004/assets"), Reply::message(500, "down"));
        auto *card = openAlone(new TopAssetsCard);
        QTRY_VERIFY(card->hasError());
        QCOMPARE(card->findChild<LoadStateView *>()->message(), QStringLiteral("Couldn't load prices"));
        // The card is not told to reload; its own timer has to fetch the rows and clear the error.
        _service.clearOverrides();
        QTRY_COMPARE(card->rows().size(), 5);
        QVERIFY(!card->hasError());
        // The interval is static and would otherwise apply to the cards of later tests too.
        TopAssetsCard::refreshInterval = 20s;
    }

    // A poll that brings the same assets makes nothing anew, so a screen reader's place in the list survives
    // it; a changed price changes only the text that shows it.
    void topAssetsUpdateInPlace()
    {
        TopAssetsCard::refreshInterval = 100ms;
        // Shared between the test and the reply, which reads it at each request. The handler holds
        // a share of its own, so the number lives as long as the handler does.
        auto bitcoin = std::make_shared<double>(60000);
        _service.override("GET", QStringLiteral("/api/3004/assets"), [bitcoin](const RecordedRequest &) {
            QJsonArray rows;
            for (const auto &[symbol, price] : {std::pair{"BTC", *bitcoin}, {"ETH", 3000.0}, {"SOL", 150.0}})
                rows.append(QJsonObject{
                    {"name", symbol}, {"symbol", symbol}, {"price", price}, {"priceChange1d", 1.5}});
            return Reply::json(QJsonObject{{"data", rows}, {"total", 3}, {"page", 1}, {"pages", 1}});
        });
        auto *card = openAlone(new TopAssetsCard);
        QTRY_COMPARE(card->rows().size(), 3);
        // Taken once the rows are there, as the state that later polls are compared with; an empty
        // text from changes() means that nothing came or went.
        const testing::ObjectsInside views(card);
        const auto polls = [this] { return _service.requestsTo(QStringLiteral("/api/3004/assets")).size(); };
        // Counted from here, since an unknown number of polls has already gone by while the card
        // opened.
        const qsizetype before = polls();
        QTRY_VERIFY(polls() >= before + 2); // one poll's answer applied at least
        QCOMPARE(views.changes(), QString());

        *bitcoin = 61000;
        // Formatted with the same function the other prices use, so this checks that the new price
        // arrives and not how it is written.
        const QStringList prices{marketPriceText(61000), marketPriceText(3000), marketPriceText(150)};
        QTRY_COMPARE(textsOf(card, QStringLiteral("topAssetPrice")), prices);
        QCOMPARE(views.changes(), QString());
        TopAssetsCard::refreshInterval = 20s;
    }

    // A screen reader finds the greeting, both switches, the figures, the cards and the alert controls.
    void accessibility()
    {
        DashboardScreen *screen = openDashboard();
        QVERIFY(screen);
        // The tree below is read once, so each card that loads on its own must be done first; what
        // came later would be missing from it.
        QTRY_VERIFY(!screen->findChild<PriceAlertsCard *>()->isLoading());
        QTRY_VERIFY(!screen->findChild<AllocationChart *>()->isLoading());
        QTRY_VERIFY(screen->findChild<NetWorthStrip *>()->data().has_value());
        const QList<testing::AccessibleNode> tree = testing::accessibleTree(screen);
        // Asks for an exact role and name. Where the name holds an amount or depends on the hour,
        // the checks look at its start or end instead.
        const auto has = [&tree](QAccessible::Role role, const QString &name) {
            return std::any_of(tree.cbegin(), tree.cend(), [&](const testing::AccessibleNode &n) {
                return n.role == role && n.name == name;
            });
        };
        // The time of day is the real one here, so just "Good " and the name are fixed.
        QVERIFY(std::any_of(tree.cbegin(), tree.cend(), [](const testing::AccessibleNode &n) {
            return n.role == QAccessible::Heading && n.name.startsWith("Good ") &&
                   n.name.endsWith("Demo Trader");
        }));
        QVERIFY(has(QAccessible::ButtonMenu, QStringLiteral("On-chain Wallets")));
        QVERIFY(has(QAccessible::Button, QStringLiteral("Display currency USD")));
        // A view chip is a tab, read as selected or not.
        QVERIFY(has(QAccessible::PageTabList, QStringLiteral("Views")));
        QVERIFY(std::any_of(tree.cbegin(), tree.cend(), [](const testing::AccessibleNode &n) {
            return n.role == QAccessible::PageTab && n.name == QStringLiteral("Overview") && n.state.selected;
        }));
        for (const QString &heading : QStringList{"Net Worth", "Wallet Balances", "Allocation", "Top Assets",
                                                  "Price Alerts", "Portfolio Value", "My Assets"})
            QVERIFY2(has(QAccessible::Heading, heading), qPrintable(heading));
        for (const QString &text : QStringList{"TOTAL NET WORTH", "TOTAL BALANCE", "24H P&L", "ASSETS HELD",
                                               "STABLECOINS", "By market cap"})
            QVERIFY2(has(QAccessible::StaticText, text), qPrintable(text));
        QVERIFY(has(QAccessible::Button, QStringLiteral("New price alert")));
        // Each card's ranges say whose they are.
        QVERIFY(has(QAccessible::RadioButton, QStringLiteral("Net Worth, 1W")));
        QVERIFY(has(QAccessible::RadioButton, QStringLiteral("Portfolio Value, 1W")));
        // The button names the alert it removes, so several of them can be told apart without
        // seeing their rows.
        QVERIFY(has(QAccessible::Button, QStringLiteral("Remove the BTC above $70000 alert")));
        QVERIFY(has(QAccessible::Button, QStringLiteral("View all")));
        QVERIFY(std::any_of(tree.cbegin(), tree.cend(), [](const testing::AccessibleNode &n) {
            return n.role == QAccessible::Chart && n.name.startsWith("Allocation, total $");
        }));
        QVERIFY(std::any_of(tree.cbegin(), tree.cend(), [](const testing::AccessibleNode &n) {
            return n.role == QAccessible::StaticText && n.name.startsWith("Wallets $");
        }));
    }

    // The whole page, in a window tall enough to hold it.
    void overviewShots()
    {
        // The height decides what the picture holds, so a longer page needs a taller window here.
        DashboardScreen *screen = openDashboard(1400, 2300);
        QVERIFY(screen);
        // Each of these cards loads on its own, and a picture taken earlier would show it still
        // loading.
        QTRY_VERIFY(!screen->findChild<AllocationChart *>()->isLoading());
        QTRY_COMPARE(screen->findChild<TopAssetsCard *>()->rows().size(), 5);
        QTRY_VERIFY(screen->findChild<NetWorthChart *>()->data().has_value());
        QTest::qWait(600); // the entrances and the coin pictures
        shot(QStringLiteral("dashboard-onchain"), 300ms);
        // Switches through the state and not the menu, so no menu can be left in the picture.
        screen->state().choose(kSpot);
        QTRY_VERIFY(!screen->onChainView());
        QTest::qWait(300);
        shot(QStringLiteral("dashboard-exchange"), 300ms);
        QCOMPARE(screen->state().source(), kSpot);
    }

    // Below 700 px the page narrows its margins and its type.
    void compactShots()
    {
        DashboardScreen *screen = openDashboard(660, 900);
        QVERIFY(screen);
        auto *strip = screen->findChild<NetWorthStrip *>();
        QTRY_VERIFY(strip->data().has_value());
        QTest::qWait(500); // the entrances
        // The strip's position is mapped to the window, since its own x counts from its parent.
        // The narrow margin is 16 px, with 1 px allowed for rounding.
        QVERIFY(qAbs(strip->mapTo(_app.get(), QPoint(0, 0)).x() - 16) <= 1);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("greeting"))->font().pixelSize(), 19);
        // 660 lies between the borders at 520 and 1050, so the figures stand two in a row.
        QCOMPARE(OnChainView::cardsPerRow(660), 2);
        shot(QStringLiteral("dashboard-compact"), 300ms);
    }

    void alertShots()
    {
        auto *card = openAlone(new PriceAlertsCard, 480);
        QTRY_VERIFY(!card->isLoading());
        shot(QStringLiteral("price-alerts"), 300ms);
        QTest::mouseClick(card->findChild<QAbstractButton *>(QStringLiteral("newAlertButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(navigator()->top()->content()->objectName() == QStringLiteral("addAlertDialog"));
        QWidget *dialog = navigator()->top()->content();
        // Just the symbol is filled in, so the check stops at the price and the picture shows the
        // dialog with its error.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("alertSymbol")),
                         QStringLiteral("btc"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("alertCreate")),
                          Qt::LeftButton);
        shot(QStringLiteral("price-alert-dialog"), 300ms);
        QCOMPARE(textOf(dialog, QStringLiteral("alertError")), QStringLiteral("Enter a valid target price."));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output is
// included below, after the definition it needs.
TALVIX_TEST(DashboardTest);
#include "dashboard-test.moc"
