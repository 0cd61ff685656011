/*
 * Tests the chart views with no provider to answer them, beside two checks of plain text: the
 * symbol sent to the provider and the HTML document built around it. The view tests tell two
 * states apart: the page's document has finished, and a chart has loaded, which never happens
 * here. What is on screen in between depends on ChartView's load deadline, a setting shared by all
 * views, so a test sets it before it creates a screen and cleanup puts it back.
 */
#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "fixtures/sample-asset.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "screens/markets/asset-chart-screen.h"
#include "screens/markets/chart-cover.h"
#include "screens/markets/chart-view.h"
#include "screens/markets/inline-symbol-chart.h"
#include "services/markets/chart.service.h"
#include "services/markets/market-models.h"
#include "widgets/accessible-alerts.h"
#include "widgets/progress-ring.h"

using namespace std::chrono_literals;

namespace talvix {

// Chart pages: the provider's symbol, the page's document, and the views while the provider is out of reach.
class ChartTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::keepWebEngineOffline(); }

    // Runs after each test, also a failed one, so a deadline of 200 ms or an hour does not reach
    // the next test.
    void cleanup()
    {
        closeScreens();
        ChartView::setLoadDeadline(30s);
    }

    // The expected symbols are upper-cased, with separators and markup dropped; USDT is added
    // where no dollar quote ends the name. So "btc/usdt" becomes BTCUSDT, and "SOL" becomes
    // SOLUSDT.
    void tvSymbol_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("provider");
        QTest::newRow("pair") << "btc/usdt"
                              << "BTCUSDT";
        QTest::newRow("other quote") << "ETH-USDC"
                                     << "ETHUSDC";
        QTest::newRow("already dollars") << "BTCUSD"
                                         << "BTCUSD";
        QTest::newRow("bare") << "SOL"
                              << "SOLUSDT";
        // PERP is not taken for a quote, so the dash goes and USDT follows: ETHPERP, then
        // ETHPERPUSDT.
        QTest::newRow("perpetual") << "ETH-PERP"
                                   << "ETHPERPUSDT";
        QTest::newRow("empty") << ""
                               << "USDT";
        QTest::newRow("underscore") << "btc_usd"
                                    << "BTCUSD";
        // Of the five characters b and x remain, giving BX and then BXUSDT.
        QTest::newRow("markup") << "<b>\"x"
                                << "BXUSDT";
    }

    void tvSymbol()
    {
        QFETCH(QString, symbol);
        QTEST(InlineSymbolChart::tvSymbol(symbol), "provider");
    }

    void chartDocument_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << true << "#0D1117"
                              << "\"theme\": \"dark\"";
        QTest::newRow("light") << false << "#F3F5F9"
                               << "\"theme\": \"light\"";
    }

    void chartDocument()
    {
        QFETCH(bool, dark);
        const QString html = ChartService::embedHtml(QStringLiteral("BTCUSD"), dark);
        QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(html.contains(QStringLiteral("<title>BTCUSD — Talvix</title>")));
        QFETCH(QString, background);
        QVERIFY(html.contains(QStringLiteral("background: ") + background));
        QFETCH(QString, theme);
        QVERIFY(html.contains(theme));
        // Pins the layout too: the setting has a line of its own, indented by two spaces.
        QVERIFY(html.contains(QStringLiteral("\n  \"symbol\": \"BTCUSD\",\n")));
        QVERIFY(html.contains(QStringLiteral("<!-- TradingView Widget BEGIN -->")));
        QVERIFY(html.contains(QStringLiteral("Track all markets on TradingView")));
        // Whatever a symbol holds, it cannot leave its places.
        const QString hostile =
            ChartService::embedHtml(QStringLiteral("</script><script>x()</script>"), dark);
        // The script tag from the symbol may not appear as written anywhere in the document, title
        // and settings included.
        QVERIFY(!hostile.contains(QStringLiteral("<script>x()")));
        // The full-page chart has a rule of its own: USDT gets USD added here, while tvSymbol adds
        // USDT to a bare name.
        QCOMPARE(AssetChartScreen::chartSymbol(QStringLiteral("usdt")), QStringLiteral("USDTUSD"));
    }

    // With the provider out of reach the page still finishes, but no chart came: the spinner stays.
    void chartWaitsWithoutProvider()
    {
        QVERIFY(ChartView::isAvailable());
        ChartView::setLoadDeadline(1h); // not what this looks at
        auto *chart = new InlineSymbolChart(QStringLiteral("BTCUSDT"), 320);
        QVERIFY(showPage(chart, {700, 400}));
        auto *view = chart->findChild<ChartView *>();
        QVERIFY(view);
        // Finished means the document is in, not that a chart is; the checks after it rely on that
        // order.
        QTRY_VERIFY(view->hasFinished());
        QVERIFY(!chart->isLoaded());
        QVERIFY(chart->findChild<ProgressRing *>()->isVisible());
        shot(QStringLiteral("inline-chart-waiting"), 1000ms);

        auto *screen = new AssetChartScreen(testing::bitcoin());
        QVERIFY(showPage(screen, {1000, 700}));
        QCOMPARE(text(QStringLiteral("chartRank")), QStringLiteral("BTC · Rank #1"));
        QCOMPARE(text(QStringLiteral("chartPrice")), QStringLiteral("$64,250.50"));
        QCOMPARE(text(QStringLiteral("chartChange")), QStringLiteral("-1.20% today"));
        QVERIFY(!screen->isLoaded());
        shot(QStringLiteral("asset-chart-waiting"), 1000ms);
    }

    // While the chart loads, Tab goes round the page's controls, each named for a screen reader: the page
    // under the spinner is no stop until its chart shows.
    void everyStopNamedWhileTheChartLoads()
    {
        // An hour keeps the wait from running out, which would bring up Retry and add a stop.
        ChartView::setLoadDeadline(1h);
        auto *screen = new AssetChartScreen(testing::bitcoin());
        QVERIFY(showPage(screen, {1000, 700}));
        // Keyboard focus needs an active window; without it hasFocus() stays false.
        QVERIFY(activate(_window.get()));
        QTRY_VERIFY(screen->findChild<ChartView *>()->hasFinished()); // offline: the document, no chart
        auto *back = findShown(QStringLiteral("chartBack"));
        back->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(back->hasFocus());
        // Walks the focus chain from Back until it returns there, which is the passing exit.
        // Twenty steps bound the walk, so a focus caught in a loop without Back ends in the
        // failure below.
        for (int stop = 0; stop < 20; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (focused == back)
                return;
            QVERIFY2(!QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).isEmpty(),
                     focused->metaObject()->className());
        }
        QFAIL("Tab never came back to Back");
    }

    // A chart that does not come in time says so, read out, with "Retry", which Tab reaches from "Back";
    // Retry waits for the chart again.
    void chartThatNeverComesSaysSo()
    {
        ChartView::setLoadDeadline(200ms); // the provider is out of reach: no chart ever comes
        // Listening starts before the screen exists, so an announcement made early is not missed.
        QSignalSpy announced(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        auto *screen = new AssetChartScreen(testing::bitcoin());
        QVERIFY(showPage(screen, {1000, 700}));
        QVERIFY(activate(_window.get()));
        const QString unreachable =
            QStringLiteral("The chart could not be loaded. Check your connection and retry.");
        QTRY_VERIFY(
            std::any_of(announced.cbegin(), announced.cend(), [&unreachable](const QList<QVariant> &said) {
                // The signal carries the widget first and the text second.
                return said.at(1).toString() == unreachable;
            }));
        QCOMPARE(screen->findChild<ChartCover *>()->accessibleName(), unreachable);
        shot(QStringLiteral("asset-chart-unreachable"), 0ms);

        auto *back = findShown(QStringLiteral("chartBack"));
        back->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(back->hasFocus());
        QTest::keyClick(back, Qt::Key_Tab);
        QWidget *retry = QApplication::focusWidget();
        // Tab has to have moved on: focus still on Back would mean that Retry cannot be reached.
        QVERIFY(retry && retry != back);
        QCOMPARE(retry->accessibleName(), QStringLiteral("Retry"));

        // Raised before the key press: with 200 ms the new wait could run out before the cover is
        // seen as "Loading chart".
        ChartView::setLoadDeadline(1h);
        QTest::keyClick(retry, Qt::Key_Space);
        QTRY_COMPARE(screen->findChild<ChartCover *>()->accessibleName(), QStringLiteral("Loading chart"));
        QVERIFY(!screen->findChild<ChartView *>()->hasFailed());
    }
};

} // namespace talvix

TALVIX_TEST(talvix::ChartTest);
#include "chart-test.moc"
