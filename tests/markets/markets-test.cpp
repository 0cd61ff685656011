#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>

#include "core/detach.h"
#include "core/number-text.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "screens/markets/asset-chart-screen.h"
#include "screens/markets/chart-cover.h"
#include "screens/markets/chart-view.h"
#include "screens/markets/markets-screen.h"
#include "screens/shell/home-shell.h"
#include "services/markets/market.service.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/icon-button.h"
#include "widgets/load-state-view.h"
#include "widgets/table-search-field.h"
#include "widgets/table-view.h"

using namespace std::chrono_literals;
using namespace talvix;
using standin::RecordedRequest;
using standin::Reply;

namespace {
const QString kAssets = QStringLiteral("/api/3004/assets");

// The given assets as one page of a listing.
Reply page(const QList<QJsonObject> &assets, int page = 1, int pages = 1)
{
    QJsonArray rows;
    for (const QJsonObject &asset : assets)
        rows.append(asset);
    return Reply::json(
        QJsonObject{{"data", rows}, {"total", int(assets.size()) * pages}, {"page", page}, {"pages", pages}});
}

QJsonObject asset(int rank, const QString &name, double price, double change = 0)
{
    return {{"rank", rank},
            {"name", name},
            {"symbol", name.left(3).toUpper()},
            {"price", price},
            {"priceChange1h", change},
            {"priceChange1d", change},
            {"marketCap", price * 1e6},
            {"volume", price * 1e4}};
}

// Whether the process has mapped a library whose file name starts so.
bool mapped(const QString &library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(("/" + library).toUtf8());
}
} // namespace

class MarketsTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    MarketsScreen *_screen = nullptr;

    // A markets screen in a window of `width` of its own, once its first load is over.
    MarketsScreen *openScreen(int width = 1100)
    {
        openWindow({width, 860});
        _screen = new MarketsScreen;
        return showPage(_screen, {width, 860}, [this] { return !_screen->isLoading(); });
    }

    // The rows in their order on screen, as the export writes them.
    QStringList shownNames() const
    {
        QStringList names;
        for (const QJsonObject &row : _screen->table()->exportRows())
            names << row.value("name").toString();
        return names;
    }

    void clickHeader(const QString &column)
    {
        QHeaderView *header = _screen->table()->horizontalHeader();
        const int section = _screen->table()->tableModel()->columnOf(column);
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    QList<RecordedRequest> listings() const { return _service.requestsTo(kAssets); }

private slots:
    void initTestCase()
    {
        testing::keepWebEngineOffline();
        MarketsScreen::searchDelay = 150ms;
    }

    void init()
    {
        _service.data().markets.seed();
        await(ThemeController::setDark(true));
        signInAfresh();
    }

    void cleanup()
    {
        _screen = nullptr;
        MarketsScreen::refreshInterval = 20s;
        QVERIFY(tearDown());
    }

    void numberTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("price 1000") << "price" << 1000.0 << "$1,000.00";
        QTest::newRow("price 1.5") << "price" << 1.5 << "$1.50";
        QTest::newRow("price 0.05") << "price" << 0.05 << "$0.0500";
        QTest::newRow("price 0.001234") << "price" << 0.001234 << "$0.001234";
        QTest::newRow("trillions") << "compact" << 1.2e12 << "$1.20T";
        QTest::newRow("billions") << "compact" << 45.6e9 << "$45.60B";
        QTest::newRow("millions") << "compact" << 2.5e6 << "$2.5M";
        QTest::newRow("below a thousand") << "compact" << 999.6 << "$1000";
        QTest::newRow("small fall") << "change" << -0.004 << "0.00%";
        QTest::newRow("rise") << "change" << 3.456 << "3.46%";
    }

    void numberTexts()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        const QString text = kind == "price"     ? marketPriceText(value)
                             : kind == "compact" ? compactDollarText(value)
                                                 : percentText(value);
        QTEST(text, "text");
    }

    // Several keys within the pause send one search, for page 1; a search that finds nothing shows the empty
    // view without paging; clearing it lists everything again.
    void search()
    {
        QVERIFY(openScreen());
        QTest::mouseClick(_screen->findChild<QAbstractButton *>("nextPage"), Qt::LeftButton);
        QTRY_COMPARE(_screen->page(), 2);
        QTRY_VERIFY(!_screen->isLoading());
        _service.clearRequests();
        auto *edit = _screen->findChild<TableSearchField *>("marketsSearch")->edit();
        QTest::keyClicks(edit, "sol");
        QTRY_COMPARE(listings().size(), 1);
        QTRY_VERIFY(!_screen->isLoading());
        QCOMPARE(listings().first().query.queryItemValue("search"), QStringLiteral("sol"));
        QCOMPARE(listings().first().query.queryItemValue("page"), QStringLiteral("1"));
        QVERIFY(shownNames().contains("Solana"));

        QTest::keyClicks(edit, "zzzz");
        QTRY_COMPARE(_screen->body()->state(), LoadStateView::State::empty);
        QCOMPARE(_screen->body()->message(),
                 QStringLiteral("No assets found\nTry a different name or symbol."));

        edit->clear();
        Q_EMIT _screen->findChild<TableSearchField *>("marketsSearch")->changed(QString());
        QTRY_COMPARE(_screen->total(), int(_service.data().markets.assets.size()));
        QCOMPARE(_screen->table()->shownRowCount(), 20);
    }

    // A tap on a caption sorts the page: prices from the highest, again from the lowest; names and ranks
    // start from the top of the alphabet and the first rank.
    void sort()
    {
        _service.override("GET", kAssets,
                          page({asset(1, "Bravo", 5), asset(2, "alpha", 50), asset(3, "Charlie", 0.5)}));
        QVERIFY(openScreen());
        QCOMPARE(shownNames(), (QStringList{"Bravo", "alpha", "Charlie"}));
        clickHeader("price");
        QCOMPARE(shownNames(), (QStringList{"alpha", "Bravo", "Charlie"}));
        clickHeader("price");
        QCOMPARE(shownNames(), (QStringList{"Charlie", "Bravo", "alpha"}));
        clickHeader("name");
        QCOMPARE(shownNames(), (QStringList{"alpha", "Bravo", "Charlie"}));
        clickHeader("rank");
        QCOMPARE(shownNames(), (QStringList{"Bravo", "alpha", "Charlie"}));
        // The sort holds through a quiet reload.
        clickHeader("price");
        await(_screen->load());
        QCOMPARE(shownNames(), (QStringList{"alpha", "Bravo", "Charlie"}));
    }

    // Names sort by the character codes of their lower-cased texts, the same on every computer: an accented
    // letter after "z", "10x" before "9x".
    void namesSortByCharacterCodes()
    {
        // A locale's order would put "É" with "e" and "9x" before "10x".
        const QLocale locale;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restore = qScopeGuard([&locale] { QLocale::setDefault(locale); });
        _service.override("GET", kAssets,
                          page({asset(1, "Zeta", 5), asset(2, "9x", 5), asset(3, "Émile", 5),
                                asset(4, "10x", 5), asset(5, "beta", 5)}));
        QVERIFY(openScreen());
        clickHeader("name");
        QCOMPARE(shownNames(), (QStringList{"10x", "9x", "beta", "Zeta", "Émile"}));
    }

    // The "#" column keeps its narrow width at any width of the table; the other columns share the rest.
    void rankColumnIsNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow window, table scrolls") << 700;
        QTest::newRow("wide window") << 1400;
    }

    void rankColumnIsNarrow()
    {
        QFETCH(int, width);
        QVERIFY(openScreen(width));
        TableView *table = _screen->table();
        const int rank = table->tableModel()->columnOf(QStringLiteral("rank"));
        QCOMPARE(table->columnWidth(rank), 48);
        const int name = table->tableModel()->columnOf(QStringLiteral("name"));
        const int price = table->tableModel()->columnOf(QStringLiteral("price"));
        QVERIFY(qAbs(table->columnWidth(name) * 2 - table->columnWidth(price) * 3) <= 3); // shares 3 and 2
    }

    // A descending sort is the ascending one reversed: assets of equal price come in the reverse of the order
    // the page delivered them.
    void descendingReversesEqualKeys()
    {
        _service.override(
            "GET", kAssets,
            page({asset(1, "One", 5), asset(2, "Two", 5), asset(3, "Three", 5), asset(4, "Four", 9)}));
        QVERIFY(openScreen());
        clickHeader("price");
        QCOMPARE(shownNames(), (QStringList{"Four", "Three", "Two", "One"}));
        clickHeader("price");
        QCOMPARE(shownNames(), (QStringList{"One", "Two", "Three", "Four"}));
    }

    // The search field has no button that clears it.
    void searchWithoutClearButton()
    {
        QVERIFY(openScreen());
        auto *search = _screen->findChild<TableSearchField *>("marketsSearch");
        QTest::keyClicks(search->edit(), "sol");
        auto *clear = search->findChild<QWidget *>("tableSearchClear");
        QVERIFY(!clear || !clear->isVisible());
    }

    // The previous and next buttons walk the pages and do nothing past either end.
    void pager()
    {
        QVERIFY(openScreen());
        const int pages = _screen->pages();
        QVERIFY(pages >= 5);
        auto *previous = _screen->findChild<IconButton *>("previousPage");
        auto *next = _screen->findChild<IconButton *>("nextPage");
        QVERIFY(!previous->isEnabled());
        QCOMPARE(textOf(_screen, "marketsPage"), QStringLiteral("Page 1 of %1").arg(pages));
        QCOMPARE(textOf(_screen, "marketsTotal"),
                 QStringLiteral("%1 assets").arg(_service.data().markets.assets.size()));
        _service.clearRequests();
        QTest::mouseClick(previous, Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(listings().size(), 0);
        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_COMPARE(_screen->page(), 2);
        QTRY_VERIFY(!_screen->isLoading());
        QCOMPARE(_screen->table()->exportRows().first().value("rank").toInt(), 21);
        _screen->goToPage(pages);
        QTRY_COMPARE(_screen->page(), pages);
        QTRY_VERIFY(!_screen->isLoading());
        QVERIFY(!next->isEnabled());
        _service.clearRequests();
        _screen->goToPage(pages + 1);
        QTest::qWait(50);
        QCOMPARE(listings().size(), 0);
    }

    // A page that does not come leaves the rows shown and the pager on their page, and says so; the next
    // page that comes clears it.
    void pageChangeFails_data()
    {
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::addColumn<QString>("message");
        QTest::newRow("refused")
            << 500
            << "Page 2 did not load. Could not load market data. Check that the asset service is running.";
        QTest::newRow("no reply") << 0 << "Page 2 did not load. Connection error. Check your server.";
    }

    void pageChangeFails()
    {
        QFETCH(int, status);
        QVERIFY(openScreen());
        const int pages = _screen->pages();
        if (status)
            _service.override("GET", kAssets, Reply::message(status, "down"));
        else
            reachNobody();
        QStringList announced;
        QObject listening;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&announced](QWidget *, const QString &text) { announced << text; });
        QTest::mouseClick(_screen->findChild<QAbstractButton *>("nextPage"), Qt::LeftButton);
        QTRY_VERIFY(!_screen->isLoading());
        QCOMPARE(_screen->body()->state(), LoadStateView::State::content);
        QCOMPARE(_screen->page(), 1);
        QCOMPARE(textOf(_screen, "marketsPage"), QStringLiteral("Page 1 of %1").arg(pages));
        QCOMPARE(_screen->table()->exportRows().first().value("rank").toInt(), 1);
        auto *error = _screen->findChild<QLabel *>("marketsPageError");
        QVERIFY(error->isVisible());
        QTEST(error->text(), "message");
        QTEST(announced.value(0), "message");

        reachStandIn();
        _service.clearOverrides();
        QTest::mouseClick(_screen->findChild<QAbstractButton *>("nextPage"), Qt::LeftButton);
        QTRY_COMPARE(_screen->page(), 2);
        QCOMPARE(textOf(_screen, "marketsPage"), QStringLiteral("Page 2 of %1").arg(pages));
        QVERIFY(!error->isVisible());
    }

    // A reload that answers after a later one never overwrites it.
    void lateLoadDropped()
    {
        QVERIFY(openScreen());
        _service.override("GET", kAssets, [this](const RecordedRequest &request) {
            _service.data().markets.move();
            Reply reply = request.query.queryItemValue("page") == QLatin1String("1")
                              ? page({asset(1, "Stale", 1)}, 1, 5)
                              : page({asset(21, "Fresh", 2)}, 2, 5);
            if (request.query.queryItemValue("page") == QLatin1String("1"))
                reply.delay = 400ms;
            return reply;
        });
        detach(_screen->load()); // a quiet reload of page 1, slow to answer
        _screen->goToPage(2);
        QTRY_COMPARE(shownNames(), QStringList{"Fresh"});
        QTest::qWait(600);
        QCOMPARE(shownNames(), QStringList{"Fresh"});
        QCOMPARE(_screen->page(), 2);
    }

    // A failing first load shows why with "Retry"; with rows shown a failing reload changes nothing.
    void failures_data()
    {
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 500
                                 << "Could not load market data. Check that the asset service is running.";
        QTest::newRow("no reply") << 0 << "Connection error. Check your server.";
    }

    void failures()
    {
        QFETCH(int, status);
        if (status)
            _service.override("GET", kAssets, Reply::message(status, "down"));
        else
            reachNobody();
        QVERIFY(openScreen());
        QCOMPARE(_screen->body()->state(), LoadStateView::State::error);
        QTEST(_screen->body()->message(), "message");
        reachStandIn();
        _service.clearOverrides();
        QTest::mouseClick(_screen->findChild<QAbstractButton *>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(_screen->body()->state(), LoadStateView::State::content);
        const QString updated = textOf(_screen, "marketsSubtitle");
        QVERIFY(updated.startsWith("Live · updated "));
        _service.override("GET", kAssets, Reply::message(500, "down"));
        await(_screen->load());
        QCOMPARE(_screen->body()->state(), LoadStateView::State::content);
        QCOMPARE(textOf(_screen, "marketsSubtitle"), updated);
    }

    // A quiet reload that comes round while a page change or a search is on its way neither throws it away
    // nor mixes the page shown with the new search: it waits, then reloads what the user asked for.
    void pollDuringUserLoad_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("pager");
        QTest::newRow("page change") << "next" << 3 << ""
                                     << "Page 3 of 5";
        QTest::newRow("search") << "search" << 1 << "sol"
                                << "Page 1 of 1";
    }

    void pollDuringUserLoad()
    {
        // Every listing answers late, so that quiet reloads fall within the user's load.
        _service.override("GET", kAssets, [](const RecordedRequest &request) {
            const int wanted = request.query.queryItemValue("page").toInt();
            const bool searched = !request.query.queryItemValue("search").isEmpty();
            Reply reply = searched
                              ? page({asset(5, "Solana", 150)}, wanted, 1)
                              : page({asset(20 * (wanted - 1) + 1, QStringLiteral("Page %1").arg(wanted), 1)},
                                     wanted, 5);
            reply.delay = 300ms;
            return reply;
        });
        MarketsScreen::refreshInterval = 100ms;
        QVERIFY(openScreen());
        _screen->goToPage(2);
        QTRY_COMPARE(_screen->page(), 2);
        QTRY_VERIFY(!_screen->isLoading());

        QFETCH(QString, action);
        if (action == QLatin1String("next"))
            QTest::mouseClick(_screen->findChild<QAbstractButton *>("nextPage"), Qt::LeftButton);
        else
            QTest::keyClicks(_screen->findChild<TableSearchField *>("marketsSearch")->edit(), "sol");
        QFETCH(QString, pager);
        QTRY_COMPARE(textOf(_screen, "marketsPage"), pager);
        // Quiet reloads go on, of what the user asked for, and the page stays.
        QFETCH(int, page);
        QFETCH(QString, search);
        const auto asked = [this, page, search] {
            const RecordedRequest last = listings().last();
            return last.query.queryItemValue("page").toInt() == page &&
                   last.query.queryItemValue("search") == search;
        };
        const qsizetype before = listings().size();
        QTRY_VERIFY(listings().size() >= before + 2 && asked());
        QTRY_VERIFY(!_screen->isLoading());
        QCOMPARE(textOf(_screen, "marketsPage"), pager);
        QCOMPARE(_screen->page(), page);
    }

    // The quiet reload comes round while the screen is shown, and waits while it is hidden.
    void refreshWhileShown()
    {
        MarketsScreen::refreshInterval = 150ms;
        QVERIFY(openScreen());
        _service.clearRequests();
        QTRY_VERIFY(listings().size() >= 2);
        _screen->hide();
        QTest::qWait(50);
        _service.clearRequests();
        QTest::qWait(400);
        QCOMPARE(listings().size(), 0);
        _screen->show();
        QTRY_COMPARE(listings().size(), 1);
    }

    // The export writes the rows as shown, with the page in the sheet's and the file's names.
    void exportRows()
    {
        QVERIFY(openScreen());
        _screen->goToPage(3);
        QTRY_COMPARE(_screen->page(), 3);
        QTRY_VERIFY(!_screen->isLoading());
        clickHeader("volume");
        _service.override("POST", "/api/3001/user/export/xlsx", Reply{.status = 500});
        await(_screen->exportTable());
        const RecordedRequest request = _service.requestsTo("/api/3001/user/export/xlsx").last();
        const QJsonObject body = request.body.toObject();
        QCOMPARE(body.value("sheetName").toString(), QStringLiteral("Markets (page 3)"));
        QStringList keys;
        for (const QJsonValue &column : body.value("columns").toArray())
            keys << column.toObject().value("key").toString();
        QCOMPARE(keys, (QStringList{"rank", "name", "symbol", "price", "change1h", "change24h", "marketCap",
                                    "volume"}));
        const QJsonArray rows = body.value("rows").toArray();
        QCOMPARE(rows.size(), 20);
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i - 1).toObject().value("volume").toDouble() >=
                    rows.at(i).toObject().value("volume").toDouble());
    }

    // A screen reader finds the table with its captions and each row's texts, and the paging controls.
    void accessibility()
    {
        QVERIFY(openScreen());
        const QList<testing::AccessibleNode> tree = testing::accessibleTree(_screen);
        const auto has = [&tree](QAccessible::Role role, const QString &name) {
            return std::any_of(tree.cbegin(), tree.cend(), [&](const testing::AccessibleNode &n) {
                return n.role == role && n.name == name;
            });
        };
        QVERIFY(has(QAccessible::Table, QStringLiteral("Markets")));
        for (const QString &caption :
             QStringList{"#", "Asset", "Price", "1h %", "24h %", "Market Cap", "Volume (24h)"})
            QVERIFY2(has(QAccessible::ColumnHeader, caption), qPrintable(caption));
        const standin::DemoAsset &first = _service.data().markets.assets.first();
        QVERIFY(has(QAccessible::Cell, first.name + QStringLiteral(", ") + first.symbol));
        QVERIFY(std::any_of(tree.cbegin(), tree.cend(), [](const testing::AccessibleNode &n) {
            return n.role == QAccessible::Cell && (n.name.startsWith("up ") || n.name.startsWith("down "));
        }));
        for (const QString &button : QStringList{"Previous page", "Next page", "Export to Excel"})
            QVERIFY2(has(QAccessible::Button, button), qPrintable(button));
    }

    // The web engine stays out of the process through a whole session, every tab visited, until a chart page
    // opens; that page then shows its cover (no provider is in reach here). Runs before any other test opens
    // a chart.
    void webEngineLoadsWithTheFirstChart()
    {
        const QString engine = QStringLiteral("libQt6WebEngineCore.so");
        QVERIFY(!mapped(engine));
        HomeShell *shell = openHome({1280, 860});
        QVERIFY(shell);
        for (const TabInfo &info : kTabs) {
            shell->select(info.tab);
            QTest::qWait(300); // its first load and entrance
        }
        shell->select(Tab::markets);
        auto *screen = qobject_cast<MarketsScreen *>(shell->tabScreen(Tab::markets));
        QTRY_VERIFY(screen->table()->shownRowCount() > 0);
        QVERIFY2(!mapped(engine), "the web engine is loaded before any chart page");

        const QModelIndex first = screen->table()->model()->index(0, 1);
        QTest::mouseClick(screen->table()->viewport(), Qt::LeftButton, {},
                          screen->table()->visualRect(first).center());
        QTRY_VERIFY(_app->findChild<AssetChartScreen *>());
        auto *chart = _app->findChild<AssetChartScreen *>();
        QTRY_VERIFY(chart->isVisible());
        QVERIFY(mapped(engine));
        auto *view = chart->findChild<ChartView *>();
        QVERIFY(view);
        QTRY_VERIFY(view->hasFinished());
        QVERIFY(!chart->isLoaded());
        QVERIFY(chart->findChild<ChartCover *>()->isVisible());
    }

    // A click lands where it was aimed, also the first one on a page just shown: the press gives the table
    // the keyboard, and the page must not move under the pointer before the release.
    void firstClickOnAFreshPageOpensTheChart()
    {
        HomeShell *shell = openHome({1280, 760});
        QVERIFY(shell && activate(_app.get()));
        shell->select(Tab::markets);
        auto *screen = qobject_cast<MarketsScreen *>(shell->tabScreen(Tab::markets));
        QTRY_VERIFY(screen->table()->shownRowCount() > 0 && isSettled(screen));
        TableView *table = screen->table();
        QScrollArea *page = nullptr;
        for (QWidget *w = table->parentWidget(); w && !page; w = w->parentWidget())
            page = qobject_cast<QScrollArea *>(w);
        QVERIFY(page);
        QVERIFY2(table->height() > page->viewport()->height(), "the table fits: nothing to scroll");
        QVERIFY(!table->hasFocus());
        const QModelIndex first = table->model()->index(0, 1);
        const QPoint at = table->viewport()->mapTo(_app.get(), table->visualRect(first).center());
        QWindow *window = _app->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QTRY_VERIFY(_app->findChild<AssetChartScreen *>() &&
                    _app->findChild<AssetChartScreen *>()->isVisible());
        QCOMPARE(
            _app->findChild<AssetChartScreen *>()->findChild<QLabel *>(QStringLiteral("chartName"))->text(),
            table->exportRows().first().value("name").toString());
    }

    // The tab inside the app, in both looks.
    void shots()
    {
        auto *screen = openTab<MarketsScreen>(Tab::markets, {1280, 860},
                                              [](MarketsScreen *shown) { return !shown->isLoading(); });
        QVERIFY(screen);
        QTRY_COMPARE(screen->table()->shownRowCount(), 20);
        QTest::qWait(400);                      // the coin pictures arrive
        shot(QStringLiteral("markets"), 300ms); // the cross-fade from the other look
    }
};

TALVIX_TEST(MarketsTest);
#include "markets-test.moc"
