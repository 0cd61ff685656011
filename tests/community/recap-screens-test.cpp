#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "exchange/exchange-replies.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/temporary-home.h"
#include "fixtures/test-run.h"
#include "screens/community/achievements-screen.h"
#include "screens/community/trader-card-screen.h"
#include "screens/community/wrapped-screen.h"
#include "services/community/trade-recap.h"
#include "services/shared-texts.h"
#include "stand-in.h"
#include "trading/closed-trades.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-toast.h"
#include "widgets/load-state-view.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {

// Builds the screen that a data row of historyUnreadable names. Any name but the first two gives
// the trader card, so a new row needs its own branch here or it would test the card again.
QWidget *recapScreen(const QString &name)
{
    if (name == QStringLiteral("achievementsScreen"))
        return new AchievementsScreen(kFutures, QStringLiteral("Achievements"));
    if (name == QStringLiteral("wrappedScreen"))
        return new WrappedScreen(kFutures, QStringLiteral("your account"));
    return new TraderCardScreen(kFutures, QStringLiteral("Talvix Trader"));
}
} // namespace

// The recap of an exchange account's trades: its achievements, the wrapped pages and the trader card.
class RecapScreensTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    testing::TemporaryHome _home;

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        // The temporary home must already be in effect here: traderCard deletes the Downloads
        // folder, and this check stops the run before that could reach a real one.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), _home.downloads());
        // Long enough for a toast to be still up when traderCard polls for its text, even on a
        // slow machine.
        AppToast::lifetime = 60s;
    }

    void init()
    {
        // Starts from a fresh ExchangeData before seeding, so trades left by an earlier test do
        // not add to the seeded ones.
        _service.data().exchange = standin::ExchangeData();
        _service.data().exchange.seed(_service.data().user);
        signInAfresh();
    }

    void cleanup() { QVERIFY(tearDown()); }

    void achievementsGrid()
    {
        auto *screen = new AchievementsScreen(kFutures, QStringLiteral("Achievements"));
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->achievements().size(), 11);
        // The expected count is worked out from the same seeded history the screen loaded, so a
        // change to the seed needs no new number here. Only the total of 11 achievements is fixed.
        const TradeRecap recap = *await(TradeRecap::of(TradeHistory::load(kFutures)));
        QCOMPARE(text(QStringLiteral("achievementsCount")),
                 QStringLiteral("%1 of 11 unlocked").arg(recap.unlockedCount()));
        QCOMPARE(_window->findChildren<QWidget *>(QStringLiteral("achievementTile")).size(), 11);
        shot(QStringLiteral("achievements"), 800ms);
    }

    // A refused history counts as none: nothing unlocked, no recap pages.
    void emptyRecap()
    {
        _service.override("GET", route(QStringLiteral("position-history")), Reply::message(500, "Down"));
        auto *screen = new AchievementsScreen(kFutures, QStringLiteral("Achievements"));
        QVERIFY(showPage(screen, {1100, 860}));
        QTRY_COMPARE(text(QStringLiteral("achievementsCount")), QStringLiteral("0 of 11 unlocked"));
        auto *wrapped = new WrappedScreen(kFutures, QStringLiteral("your account"));
        QVERIFY(showPage(wrapped, {1100, 860}));
        QTRY_VERIFY(!wrapped->isLoading());
        // Without trades the screen makes no pager at all, so callers must expect null even after
        // loading is over.
        QVERIFY(!wrapped->pager());
        QVERIFY(_window->findChildren<QLabel *>().size() > 0);
        // The text must be in a label that is visible, since a hidden label with the same words
        // would tell the user nothing.
        bool said = false;
        for (QLabel *label : wrapped->findChildren<QLabel *>())
            said = said || (label->isVisible() &&
                            label->text() == QStringLiteral("No closed trades to wrap up yet."));
        QVERIFY(said);
    }

    // Each row pairs a name for recapScreen() with the object name of the LoadStateView inside
    // that screen.
    void historyUnreadable_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("body");

        QTest::newRow("achievements") << "achievementsScreen"
                                      << "achievementsBody";
        QTest::newRow("wrapped") << "wrappedScreen"
                                 << "wrappedState";
        QTest::newRow("trader card") << "traderCardScreen"
                                     << "traderCardBody";
    }

    // A history that cannot be read shows why, read out, with "Retry", which brings the recap.
    void historyUnreadable()
    {
        QFETCH(QString, screen);
        QFETCH(QString, body);
        // The status is 200 but the body is not JSON, which counts as unreadable; the 500 in
        // emptyRecap counts as an empty history instead. The delay of 100 ms keeps the screen
        // loading long enough for the first state check below, which does not wait.
        _service.override("GET", route(QStringLiteral("position-history")),
                          Reply{.status = 200, .body = "<html>", .delay = 100ms});
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        QVERIFY(showPage(recapScreen(screen), {1100, 860}));
        auto *state = _window->findChild<LoadStateView *>(body);
        QCOMPARE(state->state(), LoadStateView::State::loading);
        QTRY_COMPARE(state->state(), LoadStateView::State::error);
        QCOMPARE(state->message(), kUnexpectedResponseText);
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).at(1).toString(), kUnexpectedResponseText);
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::Button, QStringLiteral("Retry")));

        // The override has to go before the click, or the retry would get the same unreadable
        // body.
        _service.clearOverrides();
        click(QStringLiteral("retryButton"));
        // Checked without waiting: the click itself must put the view back to loading. The pointer
        // found earlier is used again, so the screen has to keep the same view through a retry.
        QCOMPARE(state->state(), LoadStateView::State::loading);
        QTRY_COMPARE(state->state(), LoadStateView::State::content);
        // Still the one alert from the failure: neither loading nor the content that follows is
        // announced as an alert.
        QCOMPARE(alerts.size(), 1);
    }

    void recapPages()
    {
        // One trade with every other figure left at its default shows what each page reads at
        // zero: a rate of 0%, a result with a plus sign and a dash for a missing symbol.
        TradeRecap zero;
        zero.trades = 1;
        const QList<WrappedScreen::Page> pages = WrappedScreen::pages(zero, QStringLiteral("your account"));
        QCOMPARE(pages.size(), 9);
        QCOMPARE(pages.at(0).value, QStringLiteral("Talvix\nWrapped"));
        QCOMPARE(pages.at(2).value, QStringLiteral("0%"));
        QCOMPARE(pages.at(2).from, QColor(0xFF8A5C));
        QCOMPARE(pages.at(3).value, QStringLiteral("+$0.00"));
        QCOMPARE(pages.at(4).value, QStringLiteral("—"));
        // A net result of exactly zero takes the look of a gain; only a negative one changes the
        // emoji and the colour, as the loss below shows.
        QCOMPARE(pages.at(6).emoji, QStringLiteral("🤑"));
        QCOMPARE(pages.at(6).from, QColor(0x00E5A0));
        TradeRecap loss = zero;
        loss.totalPnl = -1234.5;
        const WrappedScreen::Page net = WrappedScreen::pages(loss, {}).at(6);
        // Amounts in the thousands are shortened to one decimal: -1234.5 is -1.2345 thousand and
        // reads -$1.2K.
        QCOMPARE(net.value, QStringLiteral("-$1.2K"));
        QCOMPARE(net.emoji, QStringLiteral("😅"));
        QCOMPARE(net.from, QColor(0xFF5C5C));
    }

    void wrappedPager()
    {
        auto *screen = new WrappedScreen(kFutures, QStringLiteral("your account"));
        QVERIFY(showPage(screen, {900, 700}));
        QTRY_VERIFY(screen->pager());
        QCOMPARE(screen->pager()->count(), 9);
        screen->pager()->go(2);
        QTRY_COMPARE(screen->pageIndex(), 2);
        QTest::qWait(400);
        shot(QStringLiteral("recap-page"), 800ms);
        // From page 2 one Right key leads to page 3, so the wait for page 2 above must be over
        // first.
        QTest::keyClick(screen->pager(), Qt::Key_Right);
        QTRY_COMPARE(screen->pageIndex(), 3);
    }

    void cardLines()
    {
        // A recap without trades still fills every line, and its net of zero counts as a gain.
        const TraderCardView::Lines empty = TraderCardView::linesOf(TradeRecap{});
        QCOMPARE(empty.net, QStringLiteral("+$0.00"));
        QVERIFY(empty.gain);
        QCOMPARE(empty.mostTraded, QStringLiteral("—"));
        QCOMPARE(empty.streak, QStringLiteral("0 wins"));
        QCOMPARE(empty.winsLosses, QStringLiteral("0 / 0"));
        TradeRecap r;
        r.totalPnl = -0.5;
        r.longestWinStreak = 1;
        r.mostTradedSymbol = QStringLiteral("ETHUSDT");
        r.mostTradedCount = 12;
        r.bestPnl = 250;
        r.bestSymbol = QStringLiteral("BTCUSDT");
        // Only the fields set above matter: a net of -0.5 reads -$0.50 and turns gain off, while
        // the best trade of 250 keeps its plus sign and is joined to its own symbol, not to the
        // most traded one.
        const TraderCardView::Lines lines = TraderCardView::linesOf(r);
        QCOMPARE(lines.net, QStringLiteral("-$0.50"));
        QVERIFY(!lines.gain);
        QCOMPARE(lines.streak, QStringLiteral("1 wins"));
        QCOMPARE(lines.mostTraded, QStringLiteral("ETHUSDT · 12×"));
        QCOMPARE(lines.best, QStringLiteral("+$250.00 · BTCUSDT"));
        // Every trade a loss: the best one is the smallest loss, with its pair.
        const TraderCardView::Lines losses = TraderCardView::linesOf(
            TradeRecap::from({trade(-120.5, 2, "BTCUSDT"), trade(-67.05, 1, "ETHUSDT")}));
        QCOMPARE(losses.best, QStringLiteral("-$67.05 · ETHUSDT"));
        // The recap page must agree with the card: when the only trade lost 67.05, the best trade
        // is that loss and not zero.
        QCOMPARE(WrappedScreen::pages(TradeRecap::from({trade(-67.05, 1, "ETHUSDT")}), QString()).at(3).value,
                 QStringLiteral("-$67.05"));
    }

    // The card is saved three times its size into Downloads as a new file.
    void traderCard()
    {
        auto *screen = new TraderCardScreen(kFutures, QStringLiteral("Talvix Trader"));
        QVERIFY(showPage(screen, {900, 900}));
        QTRY_VERIFY(!screen->isLoading());
        shot(QStringLiteral("trader-card"), 800ms);
        // Removing the folder makes the count of one file below certain, and also means that
        // saving has to create Downloads itself.
        QDir(_home.downloads()).removeRecursively();
        click(QStringLiteral("saveCardButton"));
        QTRY_COMPARE(toastText(), QStringLiteral("Saved to Downloads"));
        // Not polled: once the toast is up, the screen must already have left its saving state.
        QVERIFY(!screen->isSaving());
        const QStringList files =
            QDir(_home.downloads()).entryList({QStringLiteral("talvix-trader-card-*.png")});
        QCOMPARE(files.size(), 1);
        const QImage image(QDir(_home.downloads()).filePath(files.first()));
        // The width comes from a constant but the height from the card as laid out, so the picture
        // must cover the whole card however tall its content makes it.
        QCOMPARE(image.width(), TraderCardView::kWidth * 3);
        QCOMPARE(image.height(), screen->card()->height() * 3);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::RecapScreensTest);
#include "recap-screens-test.moc"
