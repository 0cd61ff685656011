#include <QAbstractButton>
#include <QProcess>
#include <QTest>

#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/trading/position-history-screen.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "widgets/navigator.h"

using namespace talvix;

// A client of another process that walks the whole tree over the accessibility bus, as a screen reader's
// review or an inspector does, while the app opens and leaves a long table again and again: every object it
// is given stays one it can ask about, and the app lives through it.
class WalkedTreeTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    QProcess _walker;
    QByteArray _said;
    int _walks = 0;

    bool startWalker()
    {
        connect(&_walker, &QProcess::readyReadStandardOutput, this, [this] {
            _said += _walker.readAllStandardOutput();
            for (qsizetype end = _said.indexOf('\n'); end >= 0; end = _said.indexOf('\n')) {
                if (_said.startsWith("walked "))
                    ++_walks;
                _said.remove(0, end + 1);
            }
        });
        _walker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _walker.start(QStringLiteral(TALVIX_TREE_WALKER), {QCoreApplication::applicationName()});
        return _walker.waitForStarted();
    }

    // Waits until the walker has gone through the whole tree once more from now.
    bool walkedAgain()
    {
        const int from = _walks;
        return testing::waitFor([this, from] { return _walks >= from + 2; });
    }

    bool walkerRuns() const { return _walker.state() == QProcess::Running; }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(startWalker());
    }

    void cleanupTestCase()
    {
        QVERIFY(walkerRuns());
        _walker.terminate(); // it may be waiting for an answer of this program's
        QVERIFY(_walker.waitForFinished(60000));
    }

    void init()
    {
        SourceMode::set(false);
        await(ThemeController::setDark(true));
        signIn();
        showFuturesDesk(true);
    }

    void cleanup()
    {
        showFuturesDesk(false);
        QVERIFY(tearDown());
    }

    void positionHistoryOpened_data()
    {
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("opens");
        QTest::newRow("demo") << 0 << 6;
        QTest::newRow("heavy") << 100000 << 3;
    }

    void positionHistoryOpened()
    {
        QFETCH(int, closed);
        QFETCH(int, opens);
        if (closed > 0)
            _service.data().exchange.setFuturesHistory(closed);
        QVERIFY(openHome({1400, 900}));
        QVERIFY(testing::waitFor([this] { return _walks > 0; }));
        for (int open = 0; open < opens; ++open) {
            QVERIFY(testing::waitFor([this] {
                const QWidget *tab = findShown(QStringLiteral("dashboardTab-3"));
                return tab && tab->isVisible();
            }));
            click(QStringLiteral("dashboardTab-3"));
            QVERIFY(testing::waitFor([this] {
                const auto *button = findShown<QAbstractButton>(QStringLiteral("positionHistoryButton"));
                return button && button->isVisible();
            }));
            click(QStringLiteral("positionHistoryButton"));
            PositionHistoryScreen *screen = nullptr;
            QVERIFY(testing::waitFor([&screen] {
                screen = qobject_cast<PositionHistoryScreen *>(top());
                return screen && screen->table()->isVisible() && screen->table()->shownRowCount() > 0 &&
                       !screen->table()->isTakingRows();
            }));
            QVERIFY(walkedAgain());
            Navigator::of(screen)->pop();
            QVERIFY(testing::waitFor([] { return !qobject_cast<PositionHistoryScreen *>(top()); }));
            QVERIFY(walkedAgain());
            QVERIFY(walkerRuns());
        }
    }
};

TALVIX_TEST(WalkedTreeTest);
#include "walked-tree-test.moc"
