#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/http-client.h"
#include "core/number-text.h"
#include "exchange/exchange-replies.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "screens/community/achievements-screen.h"
#include "screens/community/wrapped-screen.h"
#include "screens/exchange/exchange-overview.h"
#include "screens/trading/position-history-screen.h"
#include "screens/trading/statistics-views.h"
#include "screens/trading/trade-journal-sheet.h"
#include "screens/trading/trading-stats-card.h"
#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange.service.h"
#include "services/shell/export.service.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/load-state-view.h"
#include "widgets/pnl-calendar.h"
#include "widgets/scroll-column.h"
#include "widgets/table-model.h"
#include "widgets/table-search-field.h"
#include "widgets/table-view.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {

// The path a request to the futures connection goes to.
QString futuresPath(const QString &tail)
{
    return kConnections + QLatin1Char('/') + kFutures + QLatin1Char('/') + tail;
}

// Spelled out in UTC so that the expected dates and texts do not depend on the time zone of the
// machine.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// The service's days are UTC days, so the entry is stamped with midnight UTC of `date`; `pnl`
// keeps its sign and `trades` is the number closed that day.
PnlDay day(const QDate &date, double pnl, int trades)
{
    return PnlDay{QDateTime(date, QTime(0, 0), Qt::UTC), pnl, trades};
}

// A closed position as the service sends it.
QJsonObject closed(const QString &id, const QString &symbol, const QString &side, double pnl, int hoursAgo)
{
    // Counted back from now, so a larger `hoursAgo` is an older trade and a list with rising
    // values is newest first. The multiplication is done in 64 bits, as `addSecs` takes them.
    const QDateTime close = QDateTime::currentDateTimeUtc().addSecs(-qint64(hoursAgo) * 3600);
    // Every position was held for 5400 seconds, which is 90 minutes, and apart from `pnl` the
    // figures are the same for all, so that tests can tell rows apart by symbol, side and result.
    return {{"tradeId", id},
            {"symbol", symbol},
            {"side", side},
            {"size", 2},
            {"entryPrice", 100},
            {"markPrice", 105},
            {"leverage", 5},
            {"pnl", pnl},
            {"status", "closed"},
            {"openedAt", close.addSecs(-5400).toString(Qt::ISODateWithMs)},
            {"closedAt", close.toString(Qt::ISODateWithMs)}};
}

Reply historyReply(const QJsonArray &positions)
{
    return Reply::json(QJsonObject{{"positions", positions}});
}

// Runs `seen` each time a view is painted (or gets another event of the type given).
class PaintWatch : public QObject
{
public:
    // The watch takes part in the events of `view` alone, not in those of its children. It lives
    // on the stack of a test: Qt drops an event filter when the filter object is destroyed, so
    // nothing is called after the test's own variables have gone.
    PaintWatch(QObject *view, std::function<void()> seen, QEvent::Type type = QEvent::Paint)
        : _type(type), _seen(std::move(seen))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The callback runs before the view handles the event, so it sees the state that the
        // coming paint is about to draw.
        if (event->type() == _type)
            _seen();
        // False passes the event on; returning true would swallow the paint and change what is
        // being watched.
        return false;
    }

private:
    QEvent::Type _type;
    std::function<void()> _seen;
};

// Counts the paints of a view.
class PaintCounter : public QObject
{
public:
    // Keeps a reference to the caller's counter, so the counter must be declared before this
    // object and outlive it. The test may set it back to zero between two steps.
    PaintCounter(QObject *view, int &paints) : _paints(paints) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++_paints;
        return false;
    }

private:
    int &_paints;
};
} // namespace

class StatisticsScreensTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Stands in for the user's home folder during the run and is removed with its contents when
    // the test object goes.
    QTemporaryDir _home;
    // Read once in `initTestCase` and used by the screens that need a whole connection; the others
    // take just its id.
    ExchangeConnection _futures;
    // Taken when the object is made, before a test lowers the limit, so that `cleanup` can restore
    // the value the program starts with.
    const int _workerRows = TableModel::workerRows;

    // A widget that is not a page, shown in a scrolling page.
    void showInPage(QWidget *widget, QSize size = {1100, 860})
    {
        // The stretch below keeps the widget at its own height at the top of the column instead of
        // letting it fill the page.
        auto *scroll = new ScrollColumn(1000);
        scroll->column()->addWidget(widget);
        scroll->column()->addStretch(1);
        // A QVERIFY that fails here returns from this helper only: the test is marked as failed,
        // but the caller goes on with its next line.
        QVERIFY(showPage(scroll, size));
    }

    // Where the two folders must lie once HOME points at the temporary directory; `initTestCase`
    // compares them with what Qt answers.
    QString downloads() const { return _home.filePath(QStringLiteral("Downloads")); }
    QString documents() const { return _home.filePath(QStringLiteral("Documents")); }

private slots:
    void initTestCase()
    {
        // Checked first, because with no temporary directory HOME would be set to a path that does
        // not exist.
        QVERIFY(_home.isValid());
        qputenv("HOME", QFile::encodeName(_home.path()));
        // Qt looks for the user's folder settings under XDG_CONFIG_HOME before ~/.config. Left
        // set, it could lead Downloads and Documents back to the real home folder despite the new
        // HOME.
        qunsetenv("XDG_CONFIG_HOME");
        // Confirms the redirection before a test can write a file: if either folder lies
        // elsewhere, the run stops here.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), downloads());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents());
        testing::keepWebEngineOffline();
        // Long enough that a toast is still up when a test reads its text, even after a slow wait.
        AppToast::lifetime = 60s;
        // This session serves to fetch the list of connections and nothing else. It is signed out
        // again below, as `init` signs in anew for each test.
        signIn();
        const auto connections = await(ExchangeService().list());
        QVERIFY(connections);
        for (const ExchangeConnection &connection : *connections) {
            if (connection.id == kFutures)
                _futures = connection;
        }
        // An entry that was not found leaves `_futures` as constructed, and this comparison fails,
        // rather than each later screen failing for a reason that is harder to read.
        QCOMPARE(_futures.id, kFutures);
        QVERIFY(signOut());
    }

    void init()
    {
        // Replaced and seeded again before signing in, so that journal notes saved by one test are
        // not there for the next, which may look for a position without a note.
        _service.data().exchange = standin::ExchangeData();
        _service.data().exchange.seed(_service.data().user);
        signInAfresh();
        openWindow({1100, 860});
        // A fixed theme, so the screenshots do not follow the desktop's own palette.
        _window->setPalette(AppColors::darkTheme());
    }

    void cleanup()
    {
        // These are static and outlive the test that changed them. They are put back before the
        // QVERIFY, which returns from the function when it fails and would otherwise leave a 50 ms
        // interval or a limit of two rows to the following tests.
        PnlCalendar::reloadInterval = 60s;
        TableModel::workerRows = _workerRows;
        QVERIFY(tearDown());
    }

    // --- The PnL calendar

    void weekColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        // The rows mark both ends of the range: 78 px and far less both give 4 columns, and 2000
        // px gives no more than 26. The row of 368 px lies between them, one column short of the
        // most.
        QTest::newRow("78") << 78.0 << 4;
        QTest::newRow("too narrow") << 20.0 << 4;
        QTest::newRow("368") << 368.0 << 25;
        QTest::newRow("2000") << 2000.0 << 26;
    }

    void weekColumns()
    {
        QFETCH(qreal, width);
        QTEST(PnlCalendar::weekColumns(width), "columns");
    }

    // 500 px of content and more put the totals beside a grid 186 px narrower.
    void contentLayout()
    {
        // At 500 px the grid keeps 500 - 186 = 314 px, enough for 21 columns. One pixel less and
        // the totals no longer stand beside it, so the narrower content has the wider grid: 499 px
        // and the full 26 columns.
        const PnlCalendar::ContentLayout wide = PnlCalendar::contentLayout(500);
        QVERIFY(wide.sideBySide);
        QCOMPARE(wide.gridWidth, 314.0);
        QCOMPARE(PnlCalendar::weekColumns(wide.gridWidth), 21);
        const PnlCalendar::ContentLayout narrow = PnlCalendar::contentLayout(499);
        QVERIFY(!narrow.sideBySide);
        QCOMPARE(narrow.gridWidth, 499.0);
        QCOMPARE(PnlCalendar::weekColumns(narrow.gridWidth), 26);
    }

    // Today is the UTC date whatever the user's zone; the last column is today's week from its Monday.
    void today_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("firstMonday");
        // 20:30 at five hours west of UTC is 01:30 UTC of the next day, so today is 6 March. Its
        // week begins on Monday 4 March, and the first of four columns lies three weeks earlier,
        // on 12 February.
        QTest::newRow("west of UTC in the evening")
            << QDateTime(QDate(2024, 3, 5), QTime(20, 30), QTimeZone(-5 * 3600)) << QDate(2024, 3, 6)
            << QDate(2024, 2, 12);
        // A Monday opens its own week and a Sunday still belongs to the week begun six days
        // before, so 4 and 10 March share the same first column.
        QTest::newRow("a Monday") << utc(2024, 3, 4, 0, 5) << QDate(2024, 3, 4) << QDate(2024, 2, 12);
        QTest::newRow("a Sunday") << utc(2024, 3, 10, 23, 59) << QDate(2024, 3, 10) << QDate(2024, 2, 12);
    }

    void today()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, today);
        // The date is checked first, since the first Monday is then worked out from the expected
        // date and not from the one the calendar returned.
        QCOMPARE(PnlCalendar::today(now), today);
        QTEST(PnlCalendar::firstMonday(today, 4), "firstMonday");
    }

    void monthLabels()
    {
        // The columns begin on 22 and 29 January, 5, 12, 19 and 26 February, and 4 March. A month
        // is named at the first column whose Monday falls in it: the week of 29 January contains 1
        // February but stays blank, and "Feb" stands over 5 February.
        const QDate first(2024, 1, 22);
        QStringList labels;
        for (int column = 0; column < 6; ++column)
            labels << PnlCalendar::monthLabel(first, column);
        QCOMPARE(labels, (QStringList{
                             "Jan",
                             "",
                             "Feb",
                             "",
                             "",
                             "",
                         }));
        QCOMPARE(PnlCalendar::monthLabel(first, 6), QStringLiteral("Mar"));
        // The year is padded to four digits, so that a key always has the form of an ISO date.
        QCOMPARE(PnlCalendar::key(QDate(987, 3, 5)), QStringLiteral("0987-03-05"));
    }

    void cells()
    {
        const AppColors colors = AppColors::of(nullptr);
        // The day's result equals the largest one given, 12.5, so the cell gets the strongest
        // fill, 0.95. The sign picks the colour and the size of the result picks the opacity.
        const QColor loss = PnlCalendar::cellFill(day(QDate(2024, 3, 5), -12.5, 3), false, 12.5, colors);
        QCOMPARE(loss.rgb(), AppColors::loss().rgb());
        QCOMPARE(loss.alpha(), qRound(0.95 * 255));
        // 5 of 20 is a quarter of the largest result and gives 0.425. Together with 0.95 for the
        // full result this fits 0.25 + 0.7 × share: 0.25 + 0.7 × 0.25 = 0.425, so even a small
        // result keeps a visible tint.
        const QColor half = PnlCalendar::cellFill(day(QDate(2024, 3, 5), 5, 1), false, 20, colors);
        QCOMPARE(half.alpha(), qRound(0.425 * 255));
        // With the flag set the cell is fully clear, although the day has the same result as the
        // one above.
        QCOMPARE(PnlCalendar::cellFill(day(QDate(2024, 3, 5), 5, 1), true, 20, colors).alpha(), 0);
        QCOMPARE(PnlCalendar::hoverText(QStringLiteral("2024-03-05"), day(QDate(2024, 3, 5), -12.5, 3)),
                 QStringLiteral("2024-03-05\n-$12.50\n3 trades closed"));
        // A day that ended at exactly zero reads as a gain, with a plus sign, and a single trade
        // is not given the plural. A day without an entry is a different case and says "No
        // trades".
        QCOMPARE(PnlCalendar::hoverText(QStringLiteral("2024-03-05"), day(QDate(2024, 3, 5), 0, 1)),
                 QStringLiteral("2024-03-05\n+$0.00\n1 trade closed"));
        QCOMPARE(PnlCalendar::hoverText(QStringLiteral("2024-03-06"), std::nullopt),
                 QStringLiteral("2024-03-06\nNo trades"));
    }

    // Given days, the calendar only shows them: no request, no reload; the totals count every day given.
    void givenDays()
    {
        // The wait of 200 ms below covers several of these intervals, so a calendar that did poll
        // would have sent a request by then.
        PnlCalendar::reloadInterval = 50ms;
        const QDate today = QDateTime::currentDateTimeUtc().date();
        // The four days stand for four cases: a profit, a loss, a profit too old for the grid, and
        // a day with a trade but no result.
        auto *calendar = new PnlCalendar(
            {.days = QList<PnlDay>{day(today, 40, 2), day(today.addDays(-3), -15.5, 1),
                                   day(today.addDays(-400), 10, 1), day(today.addDays(-8), 0, 1)}});
        showInPage(calendar);
        QTest::qWait(200);
        QVERIFY(_service.requestsTo(futuresPath(QStringLiteral("pnl-calendar"))).isEmpty());
        // 40 - 15.5 + 10 + 0 = 34.5. The two profit days are those of 40 and 10; the day of zero
        // counts neither as profit nor as loss.
        QCOMPARE(text(QStringLiteral("pnlNetValue")), QStringLiteral("+$34.50"));
        QCOMPARE(text(QStringLiteral("pnlProfitCaption")), QStringLiteral("PROFIT · 2 DAYS"));
        QCOMPARE(text(QStringLiteral("pnlLossCaption")), QStringLiteral("LOSS · 1 DAY"));
        QCOMPARE(text(QStringLiteral("pnlLossValue")), QStringLiteral("-$15.50"));
        // Screen readers hear how many of the days shown had trades (the year-old one is not shown), each day
        // as the arrows reach it (calendarByKeyboard).
        auto *grid = calendar->findChild<QWidget *>(QStringLiteral("pnlGrid"));
        // Three and not four, because the widest grid has 26 weeks and the day 400 days back lies
        // before it. The day of zero is among the three, since it had a trade.
        QCOMPARE(grid->accessibleDescription(),
                 QStringLiteral("3 days with trades; Up and Down move a day, Left and Right a week"));
        shot(QStringLiteral("pnl-calendar-days"), 800ms);

        // An empty list is a valid answer and clears the figures. The loss total keeps its minus
        // sign at zero, while the net value takes a plus.
        calendar->setDays({});
        QCOMPARE(grid->accessibleDescription(), QStringLiteral("No trades"));
        QCOMPARE(text(QStringLiteral("pnlNetValue")), QStringLiteral("+$0.00"));
        QCOMPARE(text(QStringLiteral("pnlLossValue")), QStringLiteral("-$0.00"));
        QCOMPARE(text(QStringLiteral("pnlProfitCaption")), QStringLiteral("PROFIT · 0 DAYS"));
    }

    // The calendar is a stop of Tab: the keyboard starts on today, Up and Down go from day to day, Left and
    // Right by weeks, each day read out as its hover text says, and it stays on the last day shown.
    void calendarByKeyboard()
    {
        const QDate today = QDateTime::currentDateTimeUtc().date();
        auto *calendar =
            new PnlCalendar({.days = QList<PnlDay>{day(today, 40, 2), day(today.addDays(-3), -15.5, 1),
                                                   day(today.addDays(-10), 5, 1)}});
        // Collects what is announced to screen readers. The connection is tied to `listening`, so
        // it ends with the test although the announcer is a single shared object.
        QStringList said;
        QObject listening;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&said](QWidget *, const QString &text) { said << text; });
        showInPage(calendar);
        auto *grid = calendar->findChild<QWidget *>(QStringLiteral("pnlGrid"));
        QVERIFY(grid->focusPolicy() & Qt::TabFocus);
        grid->setFocus(Qt::TabFocusReason);
        // Waits for the first announcement as well as the focus: the checks below read the last
        // text, which would not exist yet.
        QTRY_VERIFY(grid->hasFocus() && !said.isEmpty());
        const auto dayText = [](const QDate &date, const QString &rest) {
            return PnlCalendar::key(date) + QStringLiteral(", ") + rest;
        };
        QCOMPARE(said.last(), dayText(today, QStringLiteral("+$40.00, 2 trades closed")));
        // Three days up from today is the day of the loss, passing two days without trades.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(said.last(), dayText(today.addDays(-3), QStringLiteral("-$15.50, 1 trade closed")));
        // A week back from three days ago is ten days ago, the third day given.
        QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(said.last(), dayText(today.addDays(-10), QStringLiteral("+$5.00, 1 trade closed")));
        // A week on and a day down leads from ten days ago to three and then to two days ago, a
        // day without an entry.
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(said.last(), dayText(today.addDays(-2), QStringLiteral("No trades")));
        // The move to the right would land five days after today, so it is refused. The count
        // stays the same, which shows that the day is not read out a second time, and the focus
        // does not leave the grid either.
        const qsizetype told = said.size();
        QTest::keyClick(grid, Qt::Key_Right); // a week on is after today
        QCOMPARE(said.size(), told);
        QVERIFY(grid->hasFocus());
    }

    // Given a connection it loads and reloads; an error shows only while no days are held, and the days
    // survive a failed reload.
    void connectionDays()
    {
        PnlCalendar::reloadInterval = 100ms;
        // In force before the calendar is made, so that its very first load fails while it has no
        // days to show.
        _service.override("GET", route(QStringLiteral("pnl-calendar")), Reply::message(500, "Calendar down"));
        auto *calendar = new PnlCalendar({.load = [] { return ExchangeService().pnlCalendar(kFutures); }});
        showInPage(calendar);
        QTRY_COMPARE(text(QStringLiteral("pnlCalendarError")), QStringLiteral("Calendar down"));
        _service.clearOverrides();
        // No call asks for this load: the calendar's own interval brings it once the service
        // answers again. The error must then be gone both from the state and from the page.
        QTRY_VERIFY(calendar->days() && !calendar->days()->isEmpty());
        QVERIFY(!calendar->error());
        QVERIFY(text(QStringLiteral("pnlCalendarError")).isEmpty());
        QVERIFY(_service.requestsTo(futuresPath(QStringLiteral("pnl-calendar"))).size() >= 2);
        shot(QStringLiteral("pnl-calendar"), 800ms);

        const qsizetype held = calendar->days()->size();
        _service.override("GET", route(QStringLiteral("pnl-calendar")), Reply{.status = 500});
        const qsizetype before = _service.requestsTo(futuresPath(QStringLiteral("pnl-calendar"))).size();
        // Two more requests, not one: the second is sent after the failed answer to the first has
        // been dealt with, so the checks below see the calendar after a failure and not just
        // before it.
        QTRY_VERIFY(_service.requestsTo(futuresPath(QStringLiteral("pnl-calendar"))).size() > before + 1);
        QCOMPARE(calendar->days()->size(), held);
        QVERIFY(!calendar->error());
    }

    // A reload that brings the days shown draws nothing again; one with other days redraws the grid.
    void sameDaysDrawNothing()
    {
        PnlCalendar::reloadInterval = 100ms;
        // The reply reads this variable each time it is asked, so the test can change the
        // service's answer later by assigning to it, with no new override.
        int pnl = 40;
        _service.override("GET", route(QStringLiteral("pnl-calendar")), [&pnl](const RecordedRequest &) {
            const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
            const QJsonArray days{QJsonObject{{"date", today}, {"pnl", pnl}, {"trades", 2}}};
            return Reply::json(QJsonObject{{"days", days}});
        });
        auto *calendar = new PnlCalendar({.load = [] { return ExchangeService().pnlCalendar(kFutures); }});
        showInPage(calendar);
        QTRY_VERIFY(calendar->days() && !calendar->days()->isEmpty());
        QWidget *grid = find(QStringLiteral("pnlGrid"));
        int paints = 0;
        PaintCounter counting(grid, paints);
        const QString path = futuresPath(QStringLiteral("pnl-calendar"));
        const auto reloaded = [this, &path](qsizetype before) {
            // The poller never overlaps its loads: a request after the next means that one was applied.
            return testing::waitFor([&] { return _service.requestsTo(path).size() > before + 1; });
        };
        // Showing the page, and the arrival of the first days, paint the grid for reasons of their
        // own. One whole reload is waited for before the count is set to zero.
        QVERIFY(reloaded(_service.requestsTo(path).size())); // the first frames are over
        paints = 0;
        // This reload brings the same date, result and count as the last one, so not a single
        // paint may follow.
        QVERIFY(reloaded(_service.requestsTo(path).size()));
        QCOMPARE(paints, 0);

        // Now the day differs in its result alone, which must be enough to redraw the grid and
        // turn the net value to a loss.
        pnl = -25;
        QVERIFY(reloaded(_service.requestsTo(path).size()));
        QTRY_VERIFY(paints > 0);
        QCOMPARE(text(QStringLiteral("pnlNetValue")), QStringLiteral("-$25.00"));
    }

    // --- The statistics card

    void tileColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The widths lie on both sides of the two steps: the third column comes at exactly 360 px
        // and the fourth at exactly 560 px.
        QTest::newRow("359") << 359 << 2;
        QTest::newRow("360") << 360 << 3;
        QTest::newRow("559") << 559 << 3;
        QTest::newRow("560") << 560 << 4;
    }

    void tileColumns()
    {
        QFETCH(int, width);
        QTEST(TradingStatsCard::tileColumns(width), "columns");
    }

    void marginColour()
    {
        // The limit itself still counts as normal: exactly 80% keeps the accent colour, and the
        // loss colour starts above it.
        QCOMPARE(TradingStatsCard::marginColour(0.8), AppColors::accent());
        QCOMPARE(TradingStatsCard::marginColour(0.801), AppColors::loss());
    }

    // One winning trade: the figures that need a loss say "—", the profit factor is infinite.
    void oneWinTiles()
    {
        // Leverage and the opening and closing times are left unset, so the averages drawn from
        // them have nothing to work with, just as the figures that need a losing trade.
        PositionHistoryEntry win;
        win.symbol = QStringLiteral("ETHUSDT");
        win.pnl = 25;
        // A fee of -1 is not shown as a total: "Total fees" is among the dashes expected below.
        win.fee = -1;
        const QList<TradingStatsCard::Tile> tiles = TradingStatsCard::tilesOf(Stats::from({win}));
        QCOMPARE(tiles.size(), 14);
        // Looked up by label, so the test does not depend on the order of the tiles. A label that
        // is missing gives an empty string, which differs from the dash and fails as well.
        QHash<QString, QString> values;
        for (const TradingStatsCard::Tile &tile : tiles)
            values.insert(tile.label, tile.value);
        for (const char *none : {"Worst trade", "Avg loss", "Risk / reward", "Max drawdown", "Current DD",
                                 "Total fees", "Avg leverage", "Avg hold"})
            QCOMPARE(values.value(QLatin1String(none)), QStringLiteral("—"));
        // Gains divided by losses of zero has no finite value; the tile shows the sign for
        // infinity instead of a dash, since the trade did win.
        QCOMPARE(values.value(QStringLiteral("Profit factor")), QStringLiteral("∞"));
        QCOMPARE(values.value(QStringLiteral("Streak")), QStringLiteral("1 win"));
        QCOMPARE(tiles.first().sub, QStringLiteral("ETHUSDT"));
        QCOMPARE(*tiles.first().color, AppColors::gain());
    }

    // The futures connection's year of trades: the figures, the header's links and its export.
    void statsCard()
    {
        // 600 free and 400 locked make 1000 in all, of which 400 is 40% in use.
        auto *card = new TradingStatsCard(kFutures, {{}, 600, 400});
        showInPage(card);
        QTRY_VERIFY(!card->isLoading());
        // Shows that the figures come from the long seeded history and not from a short or empty
        // reply.
        QVERIFY(card->closed().size() > 1000);
        QVERIFY(text(QStringLiteral("winRate")).endsWith(QLatin1Char('%')));
        QCOMPARE(text(QStringLiteral("marginUsage")).left(3), QStringLiteral("40%"));
        QVERIFY(!card->tagStats().isEmpty());
        for (const char *name :
             {"achievementsButton", "wrappedButton", "shareCardButton", "tradeHistoryExport"})
            QVERIFY(find(QLatin1String(name))->isVisible());
        shot(QStringLiteral("stats-card"), 800ms);

        // The link needs closed trades to show, so it is pressed after the card has loaded.
        click(QStringLiteral("achievementsButton"));
        QTRY_VERIFY(find<AchievementsScreen>(QStringLiteral("achievementsScreen")));
        QCOMPARE(text(QStringLiteral("achievementsTitle")), QStringLiteral("Achievements"));
    }

    // A reload of the account redraws only the card's account part, and only when that part changed: the
    // figures of a year of trades stay as they are.
    void accountReload_data()
    {
        QTest::addColumn<double>("free");
        QTest::addColumn<double>("locked");
        QTest::addColumn<QString>("usage"); // none: no account part
        // 400 of 1000 is locked, then 500 of 1000. With nothing free and nothing locked there is
        // no total to take a share of, so the account part goes away altogether.
        QTest::newRow("the same") << 600.0 << 400.0 << QStringLiteral("40%");
        QTest::newRow("more locked") << 500.0 << 500.0 << QStringLiteral("50%");
        QTest::newRow("nothing left") << 0.0 << 0.0 << QString();
    }

    void accountReload()
    {
        QFETCH(double, free);
        QFETCH(double, locked);
        QFETCH(QString, usage);
        auto *card = new TradingStatsCard(kFutures, {{}, 600, 400});
        showInPage(card);
        QTRY_VERIFY(!card->isLoading());
        // Guarded pointers turn null when their widget is deleted. A plain pointer could hold the
        // same address as a widget made later and make a redrawn part look unchanged.
        const QPointer<QWidget> winRate = find(QStringLiteral("winRate"));
        const QPointer<QWidget> account = find(QStringLiteral("accountSection"));
        QVERIFY(winRate && account);

        card->setAccount({{}, free, locked});
        // The same widget must still be there, which shows that the figures were not built again.
        QVERIFY(winRate);
        QCOMPARE(winRate.data(), find(QStringLiteral("winRate")));
        if (usage.isEmpty()) {
            // Looks for the section as shown, so one that is merely hidden passes too.
            QVERIFY(!findShown(QStringLiteral("accountSection")));
        } else {
            QVERIFY(findShown(QStringLiteral("accountSection")));
            QCOMPARE(text(QStringLiteral("marginUsage")).left(3), usage);
            // Drawn again only when it changed.
            QCOMPARE(account.data() == find(QStringLiteral("accountSection")),
                     usage == QStringLiteral("40%"));
        }

        // After the row with nothing left, this also checks that the account part comes back once
        // there is a total again.
        card->setAccount({{}, 600, 400}); // back as it was
        QVERIFY(findShown(QStringLiteral("accountSection")));
        QCOMPARE(text(QStringLiteral("marginUsage")).left(3), QStringLiteral("40%"));
        QCOMPARE(winRate.data(), find(QStringLiteral("winRate")));
    }

    // Only open positions, or a refused history: no closed trades, no header links.
    void statsCardEmpty()
    {
        // The card shows the same text for a refused history as for an empty one, and the loading
        // ends in both cases.
        _service.override("GET", route(QStringLiteral("position-history")), Reply::message(500, "Down"));
        auto *card = new TradingStatsCard(kFutures, {});
        showInPage(card);
        QTRY_VERIFY(!card->isLoading());
        QCOMPARE(text(QStringLiteral("statsEmpty")), QStringLiteral("No closed trades yet."));
        // The link exists but is hidden, while the account section is not made at all, as the
        // account given is empty.
        QVERIFY(!find(QStringLiteral("achievementsButton"))->isVisible());
        QVERIFY(!find(QStringLiteral("accountSection")));
    }

    // Tab 0 of the futures overview holds the card and the calendar; the positions table opens the history.
    void overviewTab()
    {
        ExchangeViews views;
        // Registers the views before the overview is built with them, since the overview opens on
        // tab 0, where they belong.
        addStatisticsViews(views);
        auto *overview = new ExchangeOverview(_futures, 0, views);
        showInPage(overview, {1240, 900});
        QTRY_VERIFY(!overview->account().isLoading());
        QTRY_VERIFY(overview->findChild<TradingStatsCard *>());
        QVERIFY(overview->findChild<PnlCalendar *>());
        QTRY_VERIFY(!overview->findChild<TradingStatsCard *>()->isLoading());

        overview->setTab(3);
        // Switching tabs does not bring the button at once, so its presence and its visibility are
        // both waited for before the click.
        QTRY_VERIFY(find(QStringLiteral("positionHistoryButton")) &&
                    find(QStringLiteral("positionHistoryButton"))->isVisible());
        click(QStringLiteral("positionHistoryButton"));
        QTRY_VERIFY(qobject_cast<PositionHistoryScreen *>(_navigator->top()->content()));
    }

    // Tab 0 shown again brings the statistics and the calendar back as they were, at once, as their block
    // enters; they load anew behind it: the calendar shows its days while its service is silent.
    void tabShownAgainAsItWas()
    {
        ExchangeViews views;
        addStatisticsViews(views);
        auto *overview = new ExchangeOverview(_futures, 0, views);
        showInPage(overview, {1240, 900});
        QTRY_VERIFY(overview->findChild<PnlCalendar *>() && overview->findChild<PnlCalendar *>()->days());
        QTRY_VERIFY(overview->findChild<TradingStatsCard *>() &&
                    !overview->findChild<TradingStatsCard *>()->isLoading());
        // A copy of the days, because the calendar that holds them is taken down with the tab in
        // the next step.
        const QList<PnlDay> days = *overview->findChild<PnlCalendar *>()->days();
        QVERIFY(!days.isEmpty());

        overview->setTab(1);
        QVERIFY(!overview->findChild<PnlCalendar *>());
        // Set while no calendar exists. The calendar made next gets no answer, so days it shows
        // can have come only from what was kept.
        _service.dropReplies("GET", route(QStringLiteral("pnl-calendar")));
        overview->setTab(0);
        QTRY_VERIFY(overview->findChild<TradingStatsCard *>());
        const auto *card = overview->findChild<TradingStatsCard *>();
        // Read without waiting: a card that had to load first would still be loading at this
        // point.
        QVERIFY(!card->isLoading());
        QVERIFY(!card->closed().isEmpty());
        const auto *calendar = overview->findChild<PnlCalendar *>();
        QCOMPARE(calendar->days(), std::optional(days));
        // The missing reply must not appear as an error either, since days are held.
        QVERIFY(!calendar->error());
    }

    // A tour of every view of the connection's history loads it once: the statistics, the position
    // history, the statistics made anew, the recap, the achievements, the history again and another
    // overview of the connection each take the history the first load brought while it is fresh.
    void tourLoadsTheHistoryOnce()
    {
        ExchangeViews views;
        addStatisticsViews(views);
        const QString path = futuresPath(QStringLiteral("position-history"));
        QStringList loads; // the history's requests so far, after each step
        // Notes the running total of requests under the name of the step. A view that loads the
        // history again thus raises the number from its own step on.
        const auto step = [this, &loads, &path](const char *name) {
            loads << QLatin1String(name) + QStringLiteral(": ") +
                         QString::number(_service.requestsTo(path).size());
        };
        const auto statisticsShown = [](ExchangeOverview *overview) {
            return testing::waitFor([overview] {
                const auto *card = overview->findChild<TradingStatsCard *>();
                // A refused history also ends the loading, with no closed trades, so the list must
                // hold some before the step counts as done.
                return card && !card->isLoading() && !card->closed().isEmpty();
            });
        };
        const auto openHistory = [this](ExchangeOverview *overview) {
            overview->setTab(3);
            const auto shown = [this] {
                const QWidget *button = findShown(QStringLiteral("positionHistoryButton"));
                return button && button->isVisible();
            };
            // Returns false rather than failing here, so that the QVERIFY of the caller ends the
            // test; a QVERIFY inside the lambda would only leave the lambda.
            if (!testing::waitFor(shown))
                return false;
            click(QStringLiteral("positionHistoryButton"));
            return testing::waitFor([] {
                auto *screen = qobject_cast<PositionHistoryScreen *>(top());
                return screen && screen->entries() && !screen->entries()->isEmpty();
            });
        };

        auto *overview = new ExchangeOverview(_futures, 0, views);
        showInPage(overview, {1240, 900});
        QVERIFY(statisticsShown(overview));
        step("statistics");
        QVERIFY(openHistory(overview));
        step("history");
        _navigator->pop();
        // The next step works on the overview, so the test waits until the history screen is no
        // longer on top.
        QTRY_VERIFY(!qobject_cast<PositionHistoryScreen *>(top()));
        overview->setTab(0);
        QVERIFY(statisticsShown(overview));
        step("statistics anew");
        click(QStringLiteral("wrappedButton"));
        QTRY_VERIFY(qobject_cast<WrappedScreen *>(top()) && qobject_cast<WrappedScreen *>(top())->recap());
        step("recap");
        _navigator->pop();
        QTRY_VERIFY(findShown(QStringLiteral("achievementsButton")));
        click(QStringLiteral("achievementsButton"));
        QTRY_VERIFY(qobject_cast<AchievementsScreen *>(top()) &&
                    !qobject_cast<AchievementsScreen *>(top())->achievements().isEmpty());
        step("achievements");
        _navigator->pop();
        QVERIFY(openHistory(overview));
        step("history again");
        _navigator->pop();
        // A second overview of the same connection has its own card, so a count that stays at 1
        // shows that the history is shared beyond a single overview.
        auto *again = new ExchangeOverview(_futures, 0, views);
        showInPage(again, {1240, 900});
        QVERIFY(statisticsShown(again));
        step("another overview");
        // Compared as one text: a failure prints the whole tour, and the first number above 1
        // names the view that loaded again.
        QCOMPARE(loads.join(QStringLiteral(", ")),
                 QStringLiteral("statistics: 1, history: 1, statistics anew: 1, recap: 1, achievements: 1, "
                                "history again: 1, another overview: 1"));
    }

    // A view made for a connection that is no longer shown drops its late replies: they come after it has
    // gone, and change nothing.
    void lateRepliesDropped()
    {
        // Marked, so that a reply still on its way from an earlier test is not taken for one of these.
        const QList<QPair<QByteArray, QByteArray>> marked{{"X-Late", "1"}};
        // Both replies are empty lists held back for a second, which leaves time to delete the
        // views while their requests are under way.
        _service.override("GET", route(QStringLiteral("position-history")),
                          Reply{.body = R"({"data":{"positions":[]}})", .headers = marked, .delay = 1s});
        _service.override("GET", route(QStringLiteral("pnl-calendar")),
                          Reply{.body = R"({"data":{"days":[]}})", .headers = marked, .delay = 1s});
        QStringList late;
        QObject listening;
        // Listens at the shared network manager, not at the views, so the arrival of the replies
        // can be seen after the views are gone.
        connect(&HttpClient::manager(), &QNetworkAccessManager::finished, &listening,
                [&late](QNetworkReply *reply) {
                    if (reply->hasRawHeader("X-Late"))
                        late << reply->url().path();
                });
        QStringList alerts;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&alerts](QWidget *, const QString &text) { alerts << text; });
        auto *card = new TradingStatsCard(kFutures, {});
        auto *calendar = new PnlCalendar({.load = [] { return ExchangeService().pnlCalendar(kFutures); }});
        showInPage(card);
        // The requests must have reached the service before the views are deleted, or there would
        // be no late reply to drop.
        QTRY_COMPARE(_service.requestsTo(futuresPath(QStringLiteral("pnl-calendar"))).size(), 1);
        QTRY_COMPARE(_service.requestsTo(futuresPath(QStringLiteral("journal"))).size(), 1);
        // Proves the order the test depends on: neither marked reply has come in yet.
        QVERIFY(late.isEmpty());
        delete card;
        // The calendar was not put in the page, so nothing else deletes it.
        delete calendar;
        // The two marked replies, of the history and of the calendar, finish although their views
        // no longer exist. The journal's reply carries no mark and is not counted.
        QTRY_COMPARE(late.size(), 2);
        // Lets queued work that follows from the replies run first, so that a view or message it
        // wrongly caused would show in the checks below.
        QCoreApplication::processEvents();
        QVERIFY(_window->findChildren<TradingStatsCard *>().isEmpty());
        QVERIFY(alerts.isEmpty());
        QVERIFY(toastText().isEmpty());
    }

    // --- The position history

    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The size of the number decides the decimals: none for 12345.678, two for 42.5 and four
        // below one. The sign plays no part, so -0.5 gets four as well, and zero is written
        // without decimals.
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("12345.678") << 12345.678 << "12346";
        QTest::newRow("42.5") << 42.5 << "42.50";
        QTest::newRow("0.01234") << 0.01234 << "0.0123";
        QTest::newRow("-0.5") << -0.5 << "-0.5000";
    }

    void numberTexts()
    {
        QFETCH(double, value);
        QTEST(sizedFigureText(value), "text");
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Durations are cut down, not rounded: 59 minutes 59 seconds is 59m and 47 hours 59
        // minutes is 47h. Minutes give way to hours at 60 minutes, and hours to days at 48 hours.
        QTest::newRow("59 min") << qint64(59 * 60 + 59) << " · 59m";
        QTest::newRow("60 min") << qint64(3600) << " · 1h";
        QTest::newRow("47 h 59 min") << qint64(47 * 3600 + 59 * 60) << " · 47h";
        QTest::newRow("48 h") << qint64(48 * 3600) << " · 2d";
    }

    void durations()
    {
        QFETCH(qint64, seconds);
        PositionHistoryEntry entry;
        entry.openedAt = utc(2024, 3, 5, 9, 7);
        entry.closedAt = entry.openedAt->addSecs(seconds);
        QTEST(PositionHistoryScreen::duration(entry), "text");
        // Without a closing time there is no length to give, and the text is empty, so nothing is
        // appended to the row's line.
        entry.closedAt.reset();
        QCOMPARE(PositionHistoryScreen::duration(entry), QString());
        QCOMPARE(PositionHistoryScreen::fmtDate(entry.openedAt), QStringLiteral("2024-03-05 09:07"));
        QCOMPARE(PositionHistoryScreen::fmtDate(std::nullopt), QStringLiteral("—"));
    }

    // A row's times as the table draws them: an open position's line begins "Opened ".
    void dateLines_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("open") << "open"
                              << "Opened 2024-03-05 09:07"
                              << "still open";
        QTest::newRow("closed") << "closed"
                                << "2024-03-05 09:07"
                                << "→ 2024-03-05 12:07 · 3h";
    }

    void dateLines()
    {
        QFETCH(QString, status);
        PositionHistoryEntry entry;
        entry.status = status;
        entry.openedAt = utc(2024, 3, 5, 9, 7);
        // Set for the open row too, where it must be ignored: the status decides that a position
        // is open, not the absence of a closing time. For the closed row, 09:07 plus three hours
        // gives 12:07 and "3h".
        entry.closedAt = entry.openedAt->addSecs(3 * 3600);
        const QPair<QString, QString> lines = PositionHistoryScreen::dateLines(entry);
        QTEST(lines.first, "first");
        QTEST(lines.second, "second");
    }

    // The history lists every position, searches symbol, side and status, sorts and exports what it shows.
    void history()
    {
        // The sides are spelled in different ways on purpose: "long" and "buy" in small letters
        // count as long, "BUY" in capitals does not. The times run from one to four hours ago,
        // newest first.
        const QJsonArray positions{
            closed("A1", "BTCUSDT", "long", 12.5, 1), closed("A2", "ETHUSDT", "buy", -3, 2),
            closed("A3", "SOLUSDT", "BUY", 0, 3), closed("A4", "ETHUSDT", "short", 40, 4)};
        _service.override("GET", route(QStringLiteral("position-history")), historyReply(positions));
        auto *screen = new PositionHistoryScreen(_futures);
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_VERIFY(screen->entries());
        QCOMPARE(text(QStringLiteral("historyCount")), QStringLiteral("4 positions"));
        QVERIFY(find(QStringLiteral("historyExport"))->isVisible());
        auto *table = screen->table();
        QLineEdit *search = find<TableSearchField>(QStringLiteral("historySearch"))->edit();
        // Typing replaces the selected text. An empty query has no keys to send, so the selection
        // is removed with Backspace instead.
        auto type = [search](const QString &query) {
            search->selectAll();
            if (query.isEmpty())
                QTest::keyClick(search, Qt::Key_Backspace);
            else
                QTest::keyClicks(search, query);
        };
        // Reads the rows through the export, which checks two things at once: what the table
        // shows, in its order, and that an export would contain just that.
        auto ids = [table] {
            QStringList shown;
            for (const QJsonObject &row : table->exportRows())
                shown << row.value(QStringLiteral("symbol")).toString() + QLatin1Char('/') +
                             row.value(QStringLiteral("side")).toString();
            return shown;
        };
        QCOMPARE(ids(), (QStringList{"BTCUSDT/LONG", "ETHUSDT/BUY", "SOLUSDT/BUY", "ETHUSDT/SHORT"}));

        // "long" with spaces finds the side long, not buy; BUY in capitals reads as a short.
        type(QStringLiteral("  LONG "));
        // The spaces and the capitals do not matter. The search compares with the side as written
        // in the row, so the position bought with "buy" is not found by "long" although it counts
        // as a long one.
        QCOMPARE(ids(), QStringList{"BTCUSDT/LONG"});
        QVERIFY(!PositionHistoryScreen::isLong(screen->entries()->at(2)));
        QVERIFY(PositionHistoryScreen::isLong(screen->entries()->at(1)));
        type(QStringLiteral("eth"));
        screen->sortBy(QStringLiteral("pnl_desc"));
        // The sort works on the rows the search left: of the two ETHUSDT positions the gain of 40
        // comes before the loss of 3.
        QCOMPARE(ids(), (QStringList{"ETHUSDT/SHORT", "ETHUSDT/BUY"}));
        const QJsonObject row = table->exportRows().first();
        QCOMPARE(row.value(QStringLiteral("status")).toString(), QStringLiteral("CLOSED"));
        QCOMPARE(row.value(QStringLiteral("pnl")).toDouble(), 40.0);
        QStringList keys;
        for (const ExportColumn &column : table->tableModel()->exportColumns())
            keys << column.key;
        // The order of the exported columns is part of the check. The table also has a journal
        // column, which does not go into the export.
        QCOMPARE(keys, (QStringList{"symbol", "side", "status", "size", "entryPrice", "markPrice", "leverage",
                                    "pnl", "openedAt", "closedAt"}));
        type(QStringLiteral("nothing like it"));
        QCOMPARE(text(QStringLiteral("historyNoMatch")), QStringLiteral("No positions match your search."));
        // The count speaks of the whole history and not of the matches, so it stays at four even
        // when none is shown.
        QCOMPARE(text(QStringLiteral("historyCount")), QStringLiteral("4 positions"));
        // The search must be emptied first, or the sort would have no rows to put in order. The
        // oldest is then A4, closed four hours ago.
        type({});
        screen->sortBy(QStringLiteral("oldest"));
        QCOMPARE(ids().first(), QStringLiteral("ETHUSDT/SHORT"));
        screen->toggleChart(screen->entries()->at(0));
        QTRY_VERIFY(find(QStringLiteral("positionChart")));
        shot(QStringLiteral("position-history"), 800ms);
    }

    // A long history goes to the table in a worker: the list is painted only once the table holds it (never
    // an empty table or "No positions match your search." meanwhile), and of two loads under way the newer
    // shows, also when the older one's answer comes last.
    void longHistoryShownOnceTaken()
    {
        // Low enough that the reply of three rows further down takes the way of a long history
        // too; `cleanup` restores the limit.
        TableModel::workerRows = 2;
        auto *screen = new PositionHistoryScreen(_futures);
        QStringList shown; // the count, the rows the table shows and whether nothing matches, as painted
        // Watches the widget around the table and notes what it is about to draw. A state is added
        // only when it differs from the last one noted, so the list is the sequence of states and
        // repeated paints do not matter.
        PaintWatch watch(screen->table()->parentWidget(), [this, screen, &shown] {
            const QString painted =
                text(QStringLiteral("historyCount")) + QLatin1Char('/') +
                QString::number(screen->table()->shownRowCount()) +
                (find(QStringLiteral("historyNoMatch"))->isHidden() ? QString() : QStringLiteral("/none"));
            if (shown.isEmpty() || shown.last() != painted)
                shown << painted;
        });
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_VERIFY(!shown.isEmpty());
        const int all = int(screen->entries()->size());
        QVERIFY(all > 1000);
        // `arg` fills both places with the same number: the first paint must already have as many
        // rows as the count says, with no earlier entry for an empty table.
        QCOMPARE(shown, QStringList{QStringLiteral("%1 positions/%1").arg(all)});

        int answers = 0;
        QObject::connect(&HttpClient::manager(), &QNetworkAccessManager::finished, screen,
                         [&answers](QNetworkReply *reply) {
                             answers += reply->url().path().endsWith(QLatin1String("/position-history"));
                         });
        Reply older =
            historyReply({closed("B1", "BTCUSDT", "long", 1, 1), closed("B2", "ETHUSDT", "long", 2, 2)});
        // Holds back the answer to the first load so that it comes after the answer to the second.
        older.delay = 300ms;
        _service.override("GET", route(QStringLiteral("position-history")), older);
        // Started without waiting for it, since both loads have to be under way at the same time.
        detach(screen->load());
        _service.override(
            "GET", route(QStringLiteral("position-history")),
            historyReply({closed("C1", "BTCUSDT", "long", 1, 1), closed("C2", "ETHUSDT", "long", 2, 2),
                          closed("C3", "SOLUSDT", "long", 3, 3)}));
        detach(screen->load());
        // Counts answers, not paints: the late older answer has to be in before the paints are
        // judged, or its effect could come after the test had passed.
        QTRY_COMPARE(answers, 2);
        // Painted once the table took it; a wrong paint meanwhile stays in the list and never matches.
        QTRY_COMPARE(shown, (QStringList{QStringLiteral("%1 positions/%1").arg(all),
                                         QStringLiteral("3 positions/3")}));
        QCOMPARE(screen->entries()->size(), 3);
    }

    // A row offers screen readers what its keys do: its chart from any cell, its journal note from the
    // journal's cell.
    void rowActionsForScreenReaders()
    {
        auto *screen = new PositionHistoryScreen(_futures);
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_VERIFY(screen->entries() && screen->table()->shownRowCount() > 0);
        TableView *table = screen->table();
        // Goes through the accessibility interface of the table, as a screen reader does, instead
        // of sending keys or clicks.
        QAccessibleTableInterface *cells = QAccessible::queryAccessibleInterface(table)->tableInterface();
        QVERIFY(cells);
        // Asked of the model, so the test still finds the journal's cell when columns are moved.
        const int journal = table->tableModel()->columnOf(QStringLiteral("journal"));
        QAccessibleActionInterface *symbol = cells->cellAt(0, 0)->actionInterface();
        QVERIFY2(symbol->actionNames().contains(QStringLiteral("Open chart")),
                 qPrintable(symbol->actionNames().join(", ")));
        symbol->doAction(QStringLiteral("Open chart"));
        QTRY_VERIFY(find(QStringLiteral("positionChart")));
        QAccessibleActionInterface *note = cells->cellAt(0, journal)->actionInterface();
        QVERIFY2(note->actionNames().contains(QStringLiteral("Open journal note")),
                 qPrintable(note->actionNames().join(", ")));
        note->doAction(QStringLiteral("Open journal note"));
        QTRY_VERIFY(find<JournalSheet>(QStringLiteral("journalSheet")));
    }

    // A double-click opens the row's chart as one click does; it does not close it again.
    void doubleClickOpensTheChartOnce()
    {
        auto *screen = new PositionHistoryScreen(_futures);
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_VERIFY(screen->entries() && screen->table()->shownRowCount() > 0);
        TableView *table = screen->table();
        // The centre of the first cell in the coordinates of the viewport, which is also the
        // widget that receives the clicks below.
        const QPoint cell = table->visualRect(table->model()->index(0, 0)).center();
        // As the window system sends it: a click, then a second press that is the double-click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
        // Looked up after both presses and held by a guarded pointer. If the second press had
        // closed the chart, the widget could still exist until its deferred deletion, which is why
        // that is carried out before the second check.
        const QPointer<QWidget> chart = find(QStringLiteral("positionChart"));
        QVERIFY(chart);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // a detail taken down goes now
        QVERIFY(chart);
    }

    // "No positions match your search." shows when a search leaves no row, never while a load brings its
    // rows: a screen reader hears a text that shows.
    void noMatchOnlyForASearch()
    {
        auto *screen = new PositionHistoryScreen(_futures);
        int shows = 0;
        // Watches for the Show event and not for paints, because a text that is shown and hidden
        // again before the next frame would not be painted, yet a screen reader could have heard
        // it.
        PaintWatch counting(
            screen->findChild<QWidget *>(QStringLiteral("historyNoMatch")), [&shows] { ++shows; },
            QEvent::Show);
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_VERIFY(screen->entries() && screen->table()->shownRowCount() > 0);
        // A second load, this time with rows already in the table: replacing them must not show
        // the text in between.
        await(screen->load());
        QTRY_VERIFY(screen->entries() && screen->table()->shownRowCount() > 0);
        QCOMPARE(shows, 0);
        QTest::keyClicks(find<TableSearchField>(QStringLiteral("historySearch"))->edit(),
                         QStringLiteral("zzzz"));
        QTRY_COMPARE(shows, 1);
    }

    // The futures demo's year of history, exported through the service.
    void historyExport()
    {
        auto *screen = new PositionHistoryScreen(_futures);
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_VERIFY(screen->entries());
        QVERIFY(screen->entries()->size() > 1000);
        // The export has to follow the search, so a filter is set that leaves part of the history.
        screen->table()->setQuery(QStringLiteral("btc"));
        const ExportResult result = await(screen->exportHistory());
        // The message appears when the check fails and gives the service's own reason, if there
        // was one.
        QVERIFY2(result.succeeded(), qPrintable(result.error.value_or(QString())));
        const RecordedRequest request =
            _service.requestsTo(QStringLiteral("/api/3001/user/export/xlsx")).last();
        const QJsonObject body = request.body.toObject();
        QCOMPARE(body.value(QStringLiteral("sheetName")).toString(),
                 QStringLiteral("Futures desk Positions"));
        const QJsonArray rows = body.value(QStringLiteral("rows")).toArray();
        // Comparing the number of rows shows that nothing shown is left out, and the loop that
        // nothing filtered out is sent.
        QCOMPARE(rows.size(), screen->table()->shownRowCount());
        for (const QJsonValue &row : rows)
            QVERIFY(
                row.toObject().value(QStringLiteral("symbol")).toString().contains(QStringLiteral("BTC")));
    }

    // The statistics card exports the closed trades as the service sent them, in their order, and none of the
    // open positions, wherever the history lists them.
    void statsExportLeavesOpenPositionsOut()
    {
        // Takes a closed position and turns it into an open one by changing its status and
        // removing the closing time, as the service has none to send.
        const auto open = [](const QString &id, const QString &symbol) {
            QJsonObject position = closed(id, symbol, "long", 4, 0);
            position.insert("status", "open");
            position.remove("closedAt");
            return position;
        };
        // Open positions stand before, between and after the closed ones, so leaving out only the
        // first or last entries would not pass.
        const QJsonArray positions{open("O1", "XRPUSDT"),
                                   closed("A1", "BTCUSDT", "long", 12.5, 1),
                                   open("O2", "ADAUSDT"),
                                   closed("A2", "ETHUSDT", "short", -3, 2),
                                   closed("A3", "SOLUSDT", "long", 0, 3),
                                   open("O3", "DOGEUSDT")};
        _service.override("GET", route(QStringLiteral("position-history")), historyReply(positions));
        auto *card = new TradingStatsCard(kFutures, {{}, 600, 400});
        showInPage(card);
        QTRY_VERIFY(!card->isLoading());
        QCOMPARE(card->closed().size(), 3);
        const ExportResult result = await(card->exportStats());
        QVERIFY2(result.succeeded(), qPrintable(result.error.value_or(QString())));
        const QJsonArray rows = _service.requestsTo(QStringLiteral("/api/3001/user/export/xlsx"))
                                    .last()
                                    .body.toObject()
                                    .value(QStringLiteral("rows"))
                                    .toArray();
        QStringList exported;
        for (const QJsonValue &row : rows)
            exported << row.toObject().value(QStringLiteral("symbol")).toString() + QLatin1Char('/') +
                            QString::number(row.toObject().value(QStringLiteral("pnl")).toDouble());
        // Same order as in the reply. The losing trade and the one of zero are there too, so
        // neither the sign nor a zero result keeps a closed trade out.
        QCOMPARE(exported, (QStringList{"BTCUSDT/12.5", "ETHUSDT/-3", "SOLUSDT/0"}));
    }

    // A journal that could not be read opens no editor that would overwrite a stored note.
    void journalReadFailed()
    {
        // Only the journal fails; the history itself still loads, so the rows are there and their
        // notes are simply not known.
        _service.override("GET", route(QStringLiteral("journal")), Reply{.status = 500});
        auto *screen = new PositionHistoryScreen(_futures);
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_VERIFY(screen->entries());
        QVERIFY(screen->journalFailed());
        const PositionHistoryEntry first = screen->entries()->last();
        // Not awaited, so the test can look for the toast and for the missing sheet itself.
        detach(screen->openJournal(first));
        QTRY_VERIFY(!toastText().isEmpty());
        QCOMPARE(toastText(), QStringLiteral("Your journal could not be loaded. Refresh to try again."));
        QVERIFY(!find(QStringLiteral("journalSheet")));

        _service.clearOverrides();
        // A later load that reads the journal clears the failed state and brings the stored notes.
        await(screen->load());
        QVERIFY(!screen->journalFailed());
        QVERIFY(!screen->journal().isEmpty());
    }

    // A note written in the sheet is saved, comes back to the history and reads back from the service.
    void journalNote()
    {
        auto *screen = new PositionHistoryScreen(_futures);
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_VERIFY(screen->entries());
        // Picks a closed position with no note yet, so that the sheet opens empty and the text and
        // tags found later are those entered here.
        const auto found = std::find_if(screen->entries()->cbegin(), screen->entries()->cend(),
                                        [screen](const PositionHistoryEntry &e) {
                                            return !e.isOpen() && !screen->journal().contains(e.id);
                                        });
        QVERIFY(found != screen->entries()->cend());
        // A copy, which stays valid even if the screen replaces the list that the iterator points
        // into.
        const PositionHistoryEntry entry = *found;
        detach(screen->openJournal(entry));
        QTRY_VERIFY(find<JournalSheet>(QStringLiteral("journalSheet")));
        auto *sheet = find<JournalSheet>(QStringLiteral("journalSheet"));
        QCOMPARE(text(QStringLiteral("journalTitle")), QStringLiteral("Journal · ") + entry.symbol);
        QTest::keyClicks(sheet->noteEdit(), QStringLiteral("Waited for the retest."));
        // One tag is chosen from the suggestions and one is typed, with spaces and a capital that
        // must be gone afterwards.
        click(QStringLiteral("suggestion-plan"));
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("journalTag")), QStringLiteral("  Patience "));
        QTest::keyClick(find<QLineEdit>(QStringLiteral("journalTag")), Qt::Key_Return);
        QCOMPARE(sheet->tags(), (QStringList{"plan", "patience"}));
        // A chosen tag is no longer offered. Either way of taking the suggestion out passes,
        // whether it is removed or hidden.
        QVERIFY(!find(QStringLiteral("suggestion-plan")) ||
                !find(QStringLiteral("suggestion-plan"))->isVisible());
        shot(QStringLiteral("journal-sheet"), 800ms);
        click(QStringLiteral("journalSave"));
        // The screen's own journal must have the note, without a load asked for by the test.
        QTRY_COMPARE(screen->journal().value(entry.id).note, QStringLiteral("Waited for the retest."));
        QCOMPARE(toastText(), QStringLiteral("Journal saved."));
        QTRY_VERIFY(!find(QStringLiteral("journalSheet")));

        // Read directly from the service, past the journal that the screen holds, to show that the
        // note was stored there.
        const ApiResult<JournalService::Journal> read = await(JournalService().list(kFutures));
        QVERIFY(read);
        QCOMPARE(read->value(entry.id).tags, (QStringList{"plan", "patience"}));
    }

    // A save the service refuses says so by toast; the sheet stays open with what was written, and saves it
    // once the service takes it.
    void journalSaveRefused()
    {
        // Opens the window again with snack bars shown, as the test reads the toasts of a sheet
        // that is opened here without a screen behind it.
        openWindow(QSize(1100, 860), SnackBars::shown);
        _service.override("PUT", route(QStringLiteral("journal")), Reply::message(500, "Journal down"));
        auto *sheet =
            new JournalSheet(kFutures, std::nullopt, QStringLiteral("BTCUSDT"), QStringLiteral("T1"), 5);
        const std::shared_ptr<testing::Closed> closed = openDialog(sheet);
        QTest::keyClicks(sheet->noteEdit(), QStringLiteral("Too early."));
        click(QStringLiteral("journalSave"));
        QTRY_COMPARE(toastText(), QStringLiteral("Could not save the journal entry."));
        // Checked after the toast, when the refusal has been handled: a sheet that closed in spite
        // of it would be done by now and the text lost.
        QVERIFY(!closed->done);
        // The button has to be usable again before the second click, since a click on a disabled
        // button does nothing.
        QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("journalSave"))->isEnabled());

        _service.clearOverrides();
        click(QStringLiteral("journalSave"));
        QTRY_VERIFY(closed->done);
        QCOMPARE(toastText(), QStringLiteral("Journal saved."));
        // The sheet hands back the saved entry as its result, with the text typed before the
        // refusal.
        QCOMPARE(closed->value->value<JournalEntry>().note, QStringLiteral("Too early."));
        // One request for each click: the refused save is not repeated by itself.
        QCOMPARE(_service.requestsTo(futuresPath(QStringLiteral("journal"))).size(), 2);
    }

    void tagRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("added");
        // The rules apply to the tag after trimming and lower-casing. "Breakout" therefore equals
        // the "breakout" already chosen, and three spaces leave nothing to add. The longest tag
        // accepted has 24 characters.
        QTest::newRow("trimmed, lower-cased") << "  FOMO " << true;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("24 characters") << QString(24, QLatin1Char('a')) << true;
        QTest::newRow("25 characters") << QString(25, QLatin1Char('a')) << false;
        QTest::newRow("already chosen") << "Breakout" << false;
    }

    void tagRules()
    {
        QFETCH(QString, typed);
        QFETCH(bool, added);
        // Starts with one tag, so the count becomes 2 when the typed tag is taken and stays at 1
        // when it is refused.
        JournalSheet sheet(kFutures, JournalEntry{{}, {"breakout"}}, QStringLiteral("BTCUSDT"),
                           QStringLiteral("T1"), 5);
        sheet.addTag(typed);
        QCOMPARE(sheet.tags().size(), added ? 2 : 1);
        if (added)
            QCOMPARE(sheet.tags().last(), typed.trimmed().toLower());

        // Twelve chosen tags take no more.
        JournalEntry full;
        for (int i = 0; i < JournalSheet::kMaxTags; ++i)
            full.tags << QStringLiteral("t%1").arg(i);
        JournalSheet fullSheet(kFutures, full, QStringLiteral("BTCUSDT"), QStringLiteral("T1"), 5);
        // This tag is valid in itself, so only the number already chosen can be the reason for
        // refusing it.
        fullSheet.addTag(QStringLiteral("one more"));
        QCOMPARE(fullSheet.tags().size(), JournalSheet::kMaxTags);
    }

    // A paste that would go over 2,000 characters is cut to the limit, keeping what was there.
    void noteCap()
    {
        JournalSheet sheet(kFutures, JournalEntry{QStringLiteral("Start. "), {}}, QStringLiteral("BTCUSDT"),
                           QStringLiteral("T1"), -3);
        QPlainTextEdit *note = sheet.noteEdit();
        // The paste must come after the stored text; at the start it would show nothing about
        // keeping what was there.
        note->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QString(2100, QLatin1Char('x')));
        note->paste();
        // "Start. " has 7 characters and the paste 2,100, which makes 2,107. Cut to 2,000, the
        // note keeps its beginning and the first 1,993 characters of the paste.
        QCOMPARE(note->toPlainText().size(), JournalSheet::kNoteLimit);
        QVERIFY(note->toPlainText().startsWith(QStringLiteral("Start. xxx")));
        // An emoji at the cut is never split in half.
        note->setPlainText(QString(1999, QLatin1Char('y')));
        note->moveCursor(QTextCursor::End);
        // The emoji takes two UTF-16 units, so 1,999 would become 2,001. Cutting at 2,000 would
        // keep half of the pair, an invalid character, so nothing is inserted and the length stays
        // at 1,999.
        note->insertPlainText(QStringLiteral("😀"));
        QCOMPARE(note->toPlainText().size(), 1999);
    }

    // A stored note over the limit shows whole and is saved whole with a tag change; it takes no more text,
    // but can be shortened.
    void longStoredNote()
    {
        // 2,400 characters and 9 more make 2,409. The ending differs from the rest, so a note cut
        // at the limit could not be taken for the whole one.
        const QString stored = QString(2400, QLatin1Char('n')) + QStringLiteral(" the end.");
        JournalSheet sheet(kFutures, JournalEntry{stored, {}}, QStringLiteral("BTCUSDT"),
                           QStringLiteral("T1"), 4);
        QPlainTextEdit *note = sheet.noteEdit();
        QCOMPARE(note->toPlainText(), stored);
        note->moveCursor(QTextCursor::End);
        note->insertPlainText(QStringLiteral("!"));
        // The text is compared in full, not just by length: refusing the new character must not
        // cut the stored part to the limit.
        QCOMPARE(note->toPlainText(), stored);

        // Only a tag changes, yet the note goes along in the same request. Sending a shortened
        // text here would destroy what the service holds.
        sheet.addTag(QStringLiteral("swing"));
        await(sheet.save());
        const QList<RecordedRequest> saves = _service.requestsTo(futuresPath(QStringLiteral("journal")));
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.first().method, QByteArray("PUT"));
        QCOMPARE(saves.first().body.toObject().value(QStringLiteral("note")).toString(), stored);

        // Removing text is allowed although the result, at 2,408 characters, is still over the
        // limit. Typing is refused again right after it, until the note is short enough.
        QTest::keyClick(note, Qt::Key_Backspace);
        QCOMPARE(note->toPlainText(), stored.chopped(1));
        QTest::keyClicks(note, QStringLiteral("xy"));
        QCOMPARE(note->toPlainText(), stored.chopped(1));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::StatisticsScreensTest);

#include "statistics-screens-test.moc"
