// A heavy trader's futures history, used as a user would: the App, signed in on the dashboard with the
// on-chain wallets, switches the dashboard's source to the futures connection, opens its position history,
// sorts it by each sortable column both ways, searches it key by key, pages through it (Page Down in the
// table and page steps of the page), goes back to the overview, whose statistics and calendar are made
// anew, opens the recap and the achievements, and switches back to the on-chain wallets. For each step it
// prints the UI thread's longest busy stretch by its run time, however many events it was (what a key press
// waits behind, as ../shared/tools/ui-stretch.py finds it; its run time in parentheses), and the longest
// stretch it worked on one event (its own processor time, which other programs do not lengthen; the time that
// passed meanwhile in parentheses), then the time from the position history's reply to the statistics first
// painted, and the App's resident memory on the dashboard before the switch and at rest after all of it.
// It also exports the position history from its screen and every closed trade from the statistics card, as
// a user does with their export buttons, and gives each export's time from the tap to its end and the App's
// peak resident memory meanwhile.
// The stand-in runs as a program of its own (talvix-standin beside this one), so that neither its work nor
// its memory counts. Offscreen unless QT_QPA_PLATFORM says otherwise (xcb under xvfb-run -a).
// Usage: talvix-history-bench [closed positions] [exports] (default 100000; the stand-in adds two orders to
// each). With "exports" it only opens what it exports and exports it.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QThread>

#include <QCoro/QCoroTimer>

#include "core/detach.h"
#include "core/http-client.h"
#include "fixtures/await.h"
#include "fixtures/fakes.h"
#include "main-window.h"
#include "main.h"
#include "platform/desktop-screen-info.h"
#include "platform/platform.h"
#include "runner.h"
#include "screens/community/achievements-screen.h"
#include "screens/community/wrapped-screen.h"
#include "screens/shell/home-shell.h"
#include "screens/trading/position-history-screen.h"
#include "services/account/auth.service.h"
#include "services/exchange/exchange.service.h"
#include "state/api-config.h"
#include "state/settings.h"
#include "widgets/export-button.h"
#include "widgets/navigator.h"
#include "widgets/record-table.h"
#include "widgets/table-search-field.h"

#include "own-measures.h"

#include <unistd.h>

#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>

using namespace std::chrono_literals;

namespace {
using talvix::bench::BusyStretches;
using talvix::bench::ownMemory;
using talvix::bench::peakMemory;
using talvix::bench::resetPeakMemory;
using talvix::bench::Stretch;
using namespace talvix;

constexpr double kFrameMs = 1000.0 / 60;
constexpr auto kPatience = 180s; // for each step on a loaded machine; a passing run never waits this long
constexpr auto kSettle = 1500ms; // after a step's result shows: what follows it (entrances, late loads)

// Keeps the longest stretch of each step.
class TimedApplication : public talvix::bench::EventTimingApplication
{
public:
    using EventTimingApplication::EventTimingApplication;

    // From now on, stretches count for `step`; an empty step counts none.
    void setStep(const QString &step)
    {
        const BusyStretches::Longest busy = _busyStretches.take();
        if (!_step.isEmpty() && busy.ms > _busy.value(_step).ms)
            _busy.insert(_step, busy);
        _step = step;
        if (!step.isEmpty() && !_steps.contains(step))
            _steps.append(step);
    }
    const QStringList &steps() const { return _steps; }
    Stretch longest(const QString &step) const { return _longest.value(step); }
    int overOneFrame(const QString &step) const { return _overOneFrame.value(step); }
    BusyStretches::Longest busy(const QString &step) const { return _busy.value(step); }

protected:
    bool timing() const override { return !_step.isEmpty(); }
    void record(Stretch stretch) override
    {
        if (stretch.ms > kFrameMs)
            ++_overOneFrame[_step];
        if (stretch.ms > _longest.value(_step).ms)
            _longest.insert(_step, std::move(stretch));
    }

private:
    QString _step;
    QStringList _steps;
    QHash<QString, Stretch> _longest;
    QHash<QString, int> _overOneFrame;
    BusyStretches _busyStretches; // made on the UI thread, so it samples that one
    QHash<QString, BusyStretches::Longest> _busy;
};

TimedApplication *timed()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

QCoro::Task<bool> until(std::function<bool()> done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (std::chrono::milliseconds(waited.elapsed()) > kPatience)
            co_return false;
        co_await QCoro::sleepFor(10ms);
    }
    co_return true;
}

template <typename T> T *shown(const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (T *found : window->findChildren<T *>(name)) {
            if (found->isVisible())
                return found;
        }
    }
    return nullptr;
}

// Scrolls the page that holds the statistics card down to its head, its win rate once shown, as a user who
// opens them does; whether the card is there.
bool scrollToStatistics()
{
    QWidget *card = shown<QWidget>(QStringLiteral("tradingStatsCard"));
    QWidget *head = shown<QWidget>(QStringLiteral("winRate"));
    for (QWidget *up = card; up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            area->ensureWidgetVisible(head ? head : card, 0, 0);
            return true;
        }
    }
    return false;
}

bool click(const QString &name)
{
    auto *button = shown<QAbstractButton>(name);
    if (button)
        button->click();
    return button;
}

// The time from the position history's reply to the statistics first painted after it.
class StatisticsClock : public QObject
{
public:
    StatisticsClock()
    {
        _clock.start();
        connect(&HttpClient::manager(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            if (_armed && !_replied && reply->url().path().endsWith(QLatin1String("/position-history")))
                _replied = _clock.elapsed();
        });
        qApp->installEventFilter(this);
    }

    void arm()
    {
        _armed = true;
        _replied.reset();
        _painted.reset();
    }
    bool done() const { return _painted.has_value(); }
    qint64 ms() const { return _painted && _replied ? *_painted - *_replied : -1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Statistics made anew while the history loaded is fresh take it without a reply.
        if (_armed && !_painted && event->type() == QEvent::Paint &&
            watched->objectName() == QLatin1String("winRate"))
            _painted = _clock.elapsed();
        return false;
    }

private:
    QElapsedTimer _clock;
    bool _armed = false;
    std::optional<qint64> _replied;
    std::optional<qint64> _painted;
};

// One export: from the tap to its end, and the App's peak resident memory meanwhile.
struct ExportFigures
{
    QString what;
    qint64 ms = -1;
    double peak = 0;
    double residentBefore = 0; // at rest, just before the tap
};

QStringList downloaded()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
        .entryList({QStringLiteral("*.xlsx")}, QDir::Files);
}

// Taps `button` and waits for its export to end with a file saved; none when it did not.
QCoro::Task<std::optional<ExportFigures>> exportBy(ExportButton *button, QString what)
{
    if (!button)
        co_return std::nullopt;
    const qsizetype saved = downloaded().size();
    ExportFigures figures{std::move(what)};
    figures.residentBefore = ownMemory().first;
    if (!resetPeakMemory())
        co_return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    button->click();
    auto waiting = until([button] { return !button->isBusy(); });
    const bool ended = co_await std::move(waiting);
    figures.ms = clock.elapsed();
    figures.peak = peakMemory();
    if (!ended || downloaded().size() != saved + 1)
        co_return std::nullopt;
    co_return figures;
}

struct Run
{
    int closed = 0;
    bool onlyExports = false;
    QString futures; // the connection's id
    QList<ExportFigures> exports;
    int code = 1;
};

QCoro::Task<> useTheHistory(PositionHistoryScreen *screen);
QCoro::Task<bool> openRecapAndAchievements();
void report(const Run &run, qint64 toStatistics, std::pair<double, double> before,
            std::pair<double, double> after);

QCoro::Task<> drive(Run &run)
{
    TimedApplication *app = timed();
    StatisticsClock statistics;
    const auto fail = [&run](const char *why) {
        std::fprintf(stderr, "talvix-history-bench: %s\n", why);
        run.code = 1;
        QCoreApplication::exit(1);
    };
    const auto settle = [] { return QCoro::sleepFor(kSettle); };
    // After reading the App's memory, whose few ms would otherwise count in the step that follows.
    const auto apart = [] { return QCoro::sleepFor(100ms); };

    auto waiting = until([] { return shown<QWidget>(QStringLiteral("dashboardScreen")) != nullptr; });
    bool ok = co_await std::move(waiting);
    if (!ok)
        co_return fail("the App is not signed in on its dashboard");
    co_await QCoro::sleepFor(8s); // the on-chain dashboard's loads and entrances
    const auto [residentBefore, privateBefore] = ownMemory();
    co_await apart();

    app->setStep(QStringLiteral("switch the source to the connection"));
    statistics.arm();
    Settings::dashboardSource.set(run.futures);
    const auto statisticsShown = [&statistics] {
        return scrollToStatistics() && statistics.done() && shown<QWidget>(QStringLiteral("pnlGrid"));
    };
    waiting = until(statisticsShown);
    ok = co_await std::move(waiting);
    if (!ok)
        co_return fail("the statistics never showed");
    co_await settle();
    const qint64 toStatistics = statistics.ms();

    app->setStep(QStringLiteral("open the position history"));
    click(QStringLiteral("dashboardTab-3"));
    waiting = until([] { return click(QStringLiteral("positionHistoryButton")); });
    co_await std::move(waiting);
    PositionHistoryScreen *screen = nullptr;
    waiting = until([&screen, &run] {
        screen = shown<PositionHistoryScreen>(QStringLiteral("positionHistoryScreen"));
        return screen && screen->table()->isVisible() && screen->table()->shownRowCount() >= run.closed;
    });
    ok = co_await std::move(waiting);
    if (!ok)
        co_return fail("the position history never showed");
    co_await settle();

    app->setStep(QStringLiteral("export the position history"));
    auto exporting = exportBy(shown<ExportButton>(QStringLiteral("historyExport")),
                              QStringLiteral("the position history, from its screen"));
    std::optional<ExportFigures> exported = co_await std::move(exporting);
    if (!exported)
        co_return fail("the position history was not exported");
    run.exports << *exported;
    co_await settle();

    if (!run.onlyExports)
        co_await useTheHistory(screen);

    app->setStep(QStringLiteral("back: statistics and calendar anew"));
    Navigator::of(screen)->pop();
    statistics.arm();
    click(QStringLiteral("dashboardTab-0"));
    waiting = until(statisticsShown);
    ok = co_await std::move(waiting);
    if (!ok)
        co_return fail("the statistics never showed again");
    co_await settle();

    app->setStep(QStringLiteral("export every closed trade"));
    exporting = exportBy(shown<ExportButton>(QStringLiteral("tradeHistoryExport")),
                         QStringLiteral("every closed trade, from the statistics"));
    exported = co_await std::move(exporting);
    if (!exported)
        co_return fail("the closed trades were not exported");
    run.exports << *exported;
    co_await settle();

    if (!run.onlyExports) {
        auto recapping = openRecapAndAchievements();
        ok = co_await std::move(recapping);
        if (!ok)
            co_return fail("the recap or the achievements never showed");
    }

    app->setStep({});
    co_await QCoro::sleepFor(5s); // at rest on the dashboard
    const auto [residentAfter, privateAfter] = ownMemory();

    if (!run.onlyExports) {
        co_await apart();
        app->setStep(QStringLiteral("switch back to the on-chain wallets"));
        Settings::dashboardSource.set(Settings::kOnChainSource);
        waiting = until([] { return shown<QWidget>(QStringLiteral("onChainView")) != nullptr; });
        ok = co_await std::move(waiting);
        if (!ok)
            co_return fail("the on-chain wallets never showed again");
        co_await settle();
        app->setStep({});
    }
    report(run, toStatistics, {residentBefore, privateBefore}, {residentAfter, privateAfter});
    run.code = 0;
    QCoreApplication::exit(0);
}

// Sorts the position history by each column both ways, searches it key by key and pages through it.
QCoro::Task<> useTheHistory(PositionHistoryScreen *screen)
{
    TimedApplication *app = timed();
    RecordTable<PositionHistoryEntry> *table = screen->table();
    const auto arranged = [table] { return !table->isArranging(); };
    const auto settle = [] { return QCoro::sleepFor(kSettle); };

    app->setStep(QStringLiteral("sort by each column, both ways"));
    for (int column = 0; column < table->tableModel()->columnCount(); ++column) {
        if (!table->tableModel()->columns().at(column).sortable)
            continue;
        for (int turn = 0; turn < 2; ++turn) {
            table->toggleSort(column);
            auto waiting = until(arranged);
            co_await std::move(waiting);
            co_await QCoro::sleepFor(300ms);
        }
    }
    screen->sortBy(QStringLiteral("recent"));
    auto waiting = until(arranged);
    co_await std::move(waiting);
    co_await settle();

    app->setStep(QStringLiteral("search, key by key"));
    QLineEdit *search = shown<TableSearchField>(QStringLiteral("historySearch"))->edit();
    const QString typed = QStringLiteral("btcusdt");
    for (const QChar key : typed) {
        search->insert(key);
        waiting = until(arranged);
        co_await std::move(waiting);
        co_await QCoro::sleepFor(200ms);
    }
    for (int i = 0; i < 7; ++i) {
        search->backspace();
        waiting = until(arranged);
        co_await std::move(waiting);
        co_await QCoro::sleepFor(200ms);
    }
    co_await settle();

    app->setStep(QStringLiteral("page through"));
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 0));
    for (int i = 0; i < 10; ++i) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(table, new QKeyEvent(type, Qt::Key_PageDown, Qt::NoModifier));
        co_await QCoro::sleepFor(200ms);
    }
    QScrollBar *page = screen->findChild<QScrollArea *>()->verticalScrollBar();
    page->setValue(0);
    for (int i = 0; i < 20; ++i) {
        page->triggerAction(QAbstractSlider::SliderPageStepAdd);
        co_await QCoro::sleepFor(150ms);
    }
    co_await settle();
}

// Opens the recap and the achievements, each until it shows, and goes back; whether both showed.
QCoro::Task<bool> openRecapAndAchievements()
{
    const auto settle = [] { return QCoro::sleepFor(kSettle); };
    timed()->setStep(QStringLiteral("open the recap and the achievements"));
    click(QStringLiteral("wrappedButton"));
    WrappedScreen *recap = nullptr;
    auto waiting = until([&recap] {
        recap = shown<WrappedScreen>({});
        return recap && recap->recap();
    });
    bool ok = co_await std::move(waiting);
    if (!ok)
        co_return false;
    co_await settle();
    Navigator::of(recap)->pop();
    co_await settle();
    click(QStringLiteral("achievementsButton"));
    AchievementsScreen *achievements = nullptr;
    waiting = until([&achievements] {
        achievements = shown<AchievementsScreen>({});
        return achievements && !achievements->achievements().isEmpty();
    });
    ok = co_await std::move(waiting);
    if (!ok)
        co_return false;
    co_await settle();
    Navigator::of(achievements)->pop();
    co_await settle();
    co_return true;
}

void report(const Run &run, qint64 toStatistics, std::pair<double, double> before,
            std::pair<double, double> after)
{
    TimedApplication *app = timed();
    std::printf("closed positions: %d\n", run.closed);
    std::printf("longest UI-thread busy stretch by run time (run time in it), then longest on one event "
                "(processor time; time passed), events over %.1f ms:\n",
                kFrameMs);
    double longest = 0;
    double longestBusy = 0;
    for (const QString &step : app->steps()) {
        const Stretch stretch = app->longest(step);
        const BusyStretches::Longest busy = app->busy(step);
        longest = std::max(longest, stretch.ms);
        longestBusy = std::max(longestBusy, busy.ms);
        std::printf("  %-40s %8.1f ms (%7.1f ms) %8.1f ms (%7.1f ms) %3d over  %s\n", qPrintable(step),
                    busy.ms, busy.runMs, stretch.ms, stretch.wallMs, app->overOneFrame(step),
                    qPrintable(stretch.what));
    }
    std::printf("  %-40s %8.1f ms %20.1f ms\n", "longest of all", longestBusy, longest);
    std::printf("from the position history's reply to the statistics painted: %lld ms\n",
                static_cast<long long>(toStatistics));
    std::printf("memory on the on-chain dashboard: %.1f MB resident (%.1f MB private)\n", before.first,
                before.second);
    for (const ExportFigures &exported : run.exports)
        std::printf("export of %s: %lld ms, peak %.1f MB resident, %+.1f MB over the on-chain dashboard, "
                    "%+.1f MB over the moment before\n",
                    qPrintable(exported.what), static_cast<long long>(exported.ms), exported.peak,
                    exported.peak - before.first, exported.peak - exported.residentBefore);
    std::printf("memory at rest after all of it: %.1f MB resident (%.1f MB private), %+.1f MB\n", after.first,
                after.second, after.first - before.first);
}

// The stand-in as a program of its own, with the history asked for; its origin, or an empty one.
QUrl startStandIn(QProcess &standIn, int closed)
{
    standIn.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../standin/talvix-standin"));
    standIn.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--futures-history"),
                          QString::number(closed)});
    standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    standIn.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }); // it ends with this one
    standIn.start();
    QByteArray said;
    while (standIn.waitForReadyRead(int(std::chrono::milliseconds(kPatience).count()))) {
        said += standIn.readAll();
        const QRegularExpressionMatch origin =
            QRegularExpression(QStringLiteral("listening on (\\S+)")).match(QString::fromUtf8(said));
        if (origin.hasMatch())
            return QUrl(origin.captured(1));
    }
    return {};
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    Run run;
    run.closed = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    run.onlyExports = argc > 2 && QByteArray(argv[2]) == "exports";

    QProcess standIn;
    const QUrl origin = startStandIn(standIn, run.closed);
    if (origin.isEmpty()) {
        std::fprintf(stderr, "talvix-history-bench: the stand-in did not start\n");
        return 1;
    }
    ApiConfig::setOrigin(origin);
    auto *window = new MainWindow;
    testing::FakePlatform fakes;
    Platform::registerScreenInfo(std::make_shared<DesktopScreenInfo>());
    Platform::registerWindowManager(std::make_shared<MainWindowManager>(window));
    Runner runner(window);
    const ApiResult<LoginResult> signedIn =
        await(AuthService().login(QStringLiteral("demo"), QStringLiteral("demo1234"), false));
    const ApiResult<QList<ExchangeConnection>> connections = await(ExchangeService().list());
    for (const ExchangeConnection &connection :
         connections.toOptional().value_or(QList<ExchangeConnection>())) {
        if (connection.exchange == QLatin1String("orbix"))
            run.futures = connection.id;
    }
    if (!signedIn || run.futures.isEmpty()) {
        std::fprintf(stderr, "talvix-history-bench: cannot sign in or find the futures connection\n");
        return 1;
    }
    detach(talvix::main());
    detach(drive(run));
    QApplication::exec();
    delete window;
    standIn.terminate();
    standIn.waitForFinished();
    return run.code;
}
