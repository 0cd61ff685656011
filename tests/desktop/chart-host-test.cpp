#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "fixtures/sample-asset.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "screens/markets/asset-chart-screen.h"
#include "screens/markets/chart-cover.h"
#include "screens/markets/chart-host.h"
#include "screens/markets/chart-view.h"
#include "screens/markets/inline-symbol-chart.h"
#include "services/markets/market-models.h"
#include "widgets/accessible-alerts.h"

#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;

namespace talvix {

namespace {
// The parent of every process, by process id.
QHash<qint64, qint64> parents()
{
    QHash<qint64, qint64> parentOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        parentOf.insert(pid, line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong());
    }
    return parentOf;
}

// `pid` and every process started under it.
QSet<qint64> family(qint64 pid)
{
    const QHash<qint64, qint64> parentOf = parents();
    QSet<qint64> found{pid};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
            if (found.contains(it.value()) && !found.contains(it.key())) {
                found.insert(it.key());
                grew = true;
            }
        }
    }
    return found;
}

bool anyAlive(const QSet<qint64> &pids)
{
    return std::any_of(pids.cbegin(), pids.cend(), [](qint64 pid) {
        // A process gone but not yet reaped is gone too.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
    });
}

// The chart hosts running under this process.
int hostsRunning()
{
    int count = 0;
    const QHash<qint64, qint64> parentOf = parents();
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(it.key()));
        if (it.value() == getpid() && name.open(QIODevice::ReadOnly) &&
            name.readAll().trimmed() == "talvix-chart-ho") // the kernel keeps 15 characters
            ++count;
    }
    return count;
}

// The chart page's renderer among the processes of `host`.
qint64 rendererOf(qint64 host)
{
    for (const qint64 pid : family(host)) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains("--type=renderer"))
            return pid;
    }
    return 0;
}

bool mapped(const QString &library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(("/" + library).toUtf8());
}
} // namespace

// Under X11 the chart pages run in the chart host program: one at a time, gone a while after the last chart
// page closed, and a host that dies takes neither the app nor its pages' covers with it.
class ChartHostTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QWidget *>(); // what AccessibleAlerts::announced names, for its spy
        testing::keepWebEngineOffline();
        ChartHost::instance().setGrace(1500ms);
    }

    void cleanup() { closeScreens(); }

    void oneHostWhileChartsAreOpen()
    {
        QVERIFY(ChartHost::isUsable());
        auto *screen = showPage(new AssetChartScreen(testing::bitcoin()), {1000, 700});
        QVERIFY(screen);
        auto *view = screen->findChild<ChartView *>();
        QVERIFY(view && view->isHosted());
        QTRY_VERIFY(ChartHost::instance().processId() != 0);
        const qint64 host = ChartHost::instance().processId();
        QTRY_VERIFY(view->isEmbedded());
        QTRY_VERIFY(view->hasFinished());
        // Offline: the document loads without the provider's chart, and the cover stays.
        QVERIFY(!screen->isLoaded());
        QVERIFY(screen->findChild<ChartCover *>()->isVisible());

        // A second chart page goes to the same host.
        auto *inline_ = showPage(new InlineSymbolChart(QStringLiteral("ETH-USDT"), 320), {700, 400});
        QVERIFY(inline_);
        auto *second = inline_->findChild<ChartView *>();
        QTRY_VERIFY(second->hasFinished());
        QCOMPARE(ChartHost::instance().processId(), host);
        QCOMPARE(hostsRunning(), 1);
        QVERIFY2(!mapped(QStringLiteral("libQt6WebEngineCore.so")), "the web engine loaded into the app");

        // Once no chart page is open, the host stays for its grace period, then goes with all its processes.
        const QSet<qint64> processes = family(host);
        QVERIFY(processes.size() > 1); // the engine's own processes
        closeScreens();
        QCOMPARE(ChartHost::instance().processId(), host);
        QTRY_COMPARE(ChartHost::instance().processId(), 0);
        QTRY_VERIFY(!anyAlive(processes));
        QCOMPARE(hostsRunning(), 0);
        QVERIFY(!mapped(QStringLiteral("libQt6WebEngineCore.so")));
    }

    // Tab moves from the page's controls into the chart and on past its last control back to them; the
    // keys inside the chart go to the host's window, as a user's do.
    void tabMovesThroughTheChart()
    {
        auto *screen = showPage(new AssetChartScreen(testing::bitcoin()), {1000, 700});
        QVERIFY(screen);
        auto *view = screen->findChild<ChartView *>();
        QTRY_VERIFY(view->hasFinished() && view->isEmbedded());
        view->pageFinished(true); // as when the provider's chart came: offline it never does
        screen->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen->window()));
        QWidget *back = find(QStringLiteral("chartBack"));
        back->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(back->hasFocus());

        QTest::keyClick(back, Qt::Key_Tab);
        QTRY_VERIFY(!QApplication::focusWidget()); // the host's window has the keyboard
        // The chart's controls, then out of it: past the last one, the keyboard is the app's again.
        const auto backInApp = [back] { return QApplication::focusWidget() == back; };
        for (int key = 0; key < 5; ++key) {
            QCOMPARE(
                QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")}),
                0);
            if (QTest::qWaitFor(backInApp, 3000))
                break;
        }
        QVERIFY(backInApp());
    }

    // A chart page that opens within the grace period keeps the host.
    void backAndForthKeepsTheHost()
    {
        QVERIFY(showPage(new AssetChartScreen(testing::bitcoin()), {1000, 700}));
        QTRY_VERIFY(ChartHost::instance().processId() != 0);
        const qint64 host = ChartHost::instance().processId();
        closeScreens();
        auto *screen = showPage(new AssetChartScreen(testing::bitcoin()), {1000, 700});
        QVERIFY(screen);
        QTRY_VERIFY(screen->findChild<ChartView *>()->hasFinished());
        QCOMPARE(ChartHost::instance().processId(), host);
    }

    // A renderer that dies fails its page alone: the host lives on, and Retry opens the page there again.
    void killedRendererShowsTheFailureWithRetry()
    {
        auto *screen = showPage(new AssetChartScreen(testing::bitcoin()), {1000, 700});
        QVERIFY(screen);
        auto *view = screen->findChild<ChartView *>();
        QTRY_VERIFY(view->hasFinished());
        const qint64 host = ChartHost::instance().processId();
        const qint64 renderer = rendererOf(host);
        QVERIFY(renderer != 0);

        QVERIFY(::kill(pid_t(renderer), SIGKILL) == 0);
        auto *cover = screen->findChild<ChartCover *>();
        QTRY_VERIFY(cover->showsFailure());
        QVERIFY(!view->isEmbedded());
        click(QStringLiteral("retryButton"));
        QTRY_VERIFY(view->isEmbedded());
        QTRY_VERIFY(view->hasFinished());
        QVERIFY(!view->hasFailed());
        QCOMPARE(ChartHost::instance().processId(), host);
    }

    void killedHostShowsTheFailureWithRetry()
    {
        auto *screen = showPage(new AssetChartScreen(testing::bitcoin()), {1000, 700});
        QVERIFY(screen);
        auto *view = screen->findChild<ChartView *>();
        QTRY_VERIFY(view->hasFinished());
        const qint64 host = ChartHost::instance().processId();
        const QSet<qint64> processes = family(host);

        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        QVERIFY(::kill(pid_t(host), SIGKILL) == 0);
        auto *cover = screen->findChild<ChartCover *>();
        QTRY_VERIFY(cover->showsFailure());
        QVERIFY(std::any_of(alerts.cbegin(), alerts.cend(), [](const QList<QVariant> &alert) {
            return alert.at(1).toString() == QStringLiteral("The chart stopped unexpectedly.");
        }));
        QVERIFY(view->hasFailed());
        QVERIFY(cover->isVisible());
        QCOMPARE(shownText(QStringLiteral("loadError")), QStringLiteral("The chart stopped unexpectedly."));
        QVERIFY(findShown(QStringLiteral("retryButton"))->isVisible());
        QTRY_VERIFY(!anyAlive(processes));
        QCOMPARE(ChartHost::instance().processId(), 0);

        // Retry starts a new host for the page, behind the spinner again.
        click(QStringLiteral("retryButton"));
        QVERIFY(!cover->showsFailure());
        QTRY_VERIFY(ChartHost::instance().processId() != 0);
        QVERIFY(ChartHost::instance().processId() != host);
        QTRY_VERIFY(view->hasFinished());
        QVERIFY(!view->hasFailed());
        QCOMPARE(hostsRunning(), 1);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::ChartHostTest);
#include "chart-host-test.moc"
