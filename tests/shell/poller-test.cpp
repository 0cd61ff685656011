/*
 * Checks when a Poller runs the load it was given and when it holds back. A counting coroutine
 * stands in for the load, and the tests compare its counters before and after letting the event
 * loop run. Three things can gate a poller: a hidden owner widget, a signed-out session and the
 * biometric lock. The last two are process-wide state, so they are reset around each test. Tests
 * that wait for ticks use a short interval; those that must see no tick use ten seconds.
 */
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <QCoro/QCoroSignal>

#include "fixtures/fakes.h"
#include "fixtures/test-run.h"
#include "state/biometric-lock.h"
#include "state/poller.h"
#include "state/session.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

namespace {
// QTest::qWait() takes plain milliseconds, so the waits are built from count(): 3 * 40 gives 120
// ms, long enough for three ticks to show up if they were still coming.
constexpr auto kInterval = 40ms;

// A load that counts its runs and, while `hold` is set, waits until released.
class CountingLoad : public QObject
{
    Q_OBJECT
public:
    int started = 0;
    int finished = 0;
    // Read only when a run begins. Clearing it does not free a run already waiting; that takes
    // release().
    bool hold = false;

    // The start is counted before the possible suspension and the end after it, so started minus
    // finished is the number of runs still open.
    QCoro::Task<> run()
    {
        ++started;
        if (hold)
            co_await qCoro(this, &CountingLoad::released);
        ++finished;
    }
    // Resumes every run waiting at that moment, since they all await the same signal. A run that
    // begins waiting later needs another call.
    void release() { emit released(); }

signals:
    void released();
};
} // namespace

class PollerTest : public QObject
{
    Q_OBJECT

private slots:
    // Signed in and unlocked leaves both process-wide gates open, so a test closes just the one it
    // is about.
    void init()
    {
        _platform = std::make_unique<testing::FakePlatform>();
        Session::instance().setSignedIn(true);
        BiometricLock::setLocked(false);
        _load = std::make_unique<CountingLoad>();
    }

    void cleanup()
    {
        Session::instance().setSignedIn(false);
        BiometricLock::setLocked(false);
    }

    void loadsEveryInterval()
    {
        Poller poller(kInterval, [this] { return _load->run(); });
        poller.start();
        QCOMPARE(_load->started, 0); // the owner makes the first load itself
        QTRY_VERIFY(_load->started >= 3);
        poller.stop();
        const int runs = _load->started;
        QTest::qWait(3 * kInterval.count());
        QCOMPARE(_load->started, runs);
    }

    // A service that owns its poller (the menu bar's) has no visibility to gate it.
    void serviceOwnerDoesNotGate()
    {
        // A plain QObject has no shown or hidden state. It also owns the poller, which is
        // destroyed with it at the end of the test.
        QObject service;
        auto *poller = new Poller(
            kInterval, [this] { return _load->run(); }, &service);
        poller->start();
        QVERIFY(poller->isRunning());
        QTRY_VERIFY(_load->started >= 2);
        QCOMPARE(poller->parent(), &service);
    }

    // Each gate stops the ticks; lifting it after a due tick loads once at once.
    void pausesWhileGated_data()
    {
        QTest::addColumn<int>("gate");
        QTest::newRow("owner hidden") << 0;
        QTest::newRow("signed out") << 1;
        QTest::newRow("locked") << 2;
    }

    void pausesWhileGated()
    {
        QFETCH(int, gate);
        QWidget owner;
        owner.show();
        auto *poller = new Poller(
            kInterval, [this] { return _load->run(); }, &owner);
        poller->start();
        QVERIFY(poller->isRunning());

        // Moves the gate picked by the data row and leaves the other two open, so a pause can only
        // come from that one.
        const auto close = [&](bool closed) {
            if (gate == 0)
                owner.setVisible(!closed);
            else if (gate == 1)
                Session::instance().setSignedIn(!closed);
            else
                BiometricLock::setLocked(closed);
        };
        close(true);
        QVERIFY(!poller->isRunning());
        // 160 ms covers four intervals, yet the count after reopening is 1: ticks missed behind a
        // gate collapse into a single load.
        QTest::qWait(4 * kInterval.count());
        QCOMPARE(_load->started, 0);

        close(false);
        QVERIFY(poller->isRunning());
        QCOMPARE(_load->started, 1); // the catch-up, at once
        QTRY_VERIFY(_load->started >= 2);
    }

    // Work outside the window (banners, the tray's total) goes on under the lock; the sign-out still stops
    // it.
    void runsWhileLockedWhenAsked()
    {
        QObject service;
        auto *poller = new Poller(
            kInterval, [this] { return _load->run(); }, &service);
        poller->setRunsWhileLocked(true);
        poller->start();
        BiometricLock::setLocked(true);
        QVERIFY(poller->isRunning());
        QTRY_VERIFY(_load->started >= 2);
        Session::instance().setSignedIn(false);
        QVERIFY(!poller->isRunning());
    }

    void noCatchUpBeforeATickIsDue()
    {
        QWidget owner;
        owner.show();
        // Hiding and showing takes far less than ten seconds, so no tick falls due in between and
        // reopening owes no load.
        auto *poller = new Poller(
            10s, [this] { return _load->run(); }, &owner);
        poller->start();
        owner.hide();
        owner.show();
        QVERIFY(poller->isRunning());
        QCOMPARE(_load->started, 0);
    }

    // What was loaded before a sign-in was nobody's: the sign-in makes a load due, once the lock lets it run.
    void signingInLoadsAtOnce()
    {
        Poller poller(10s, [this] { return _load->run(); });
        poller.start();
        // The lock goes on first, so the sign-in cannot load straight away. The owed load is kept
        // until the unlock, and with a ten-second interval it cannot be an ordinary tick.
        BiometricLock::setLocked(true);
        Session::instance().setSignedIn(false);
        Session::instance().setSignedIn(true);
        QCOMPARE(_load->started, 0);
        BiometricLock::setLocked(false);
        QCOMPARE(_load->started, 1);
    }

    void startsPausedUnderAHiddenOwner()
    {
        QWidget owner; // never shown
        auto *poller = new Poller(
            kInterval, [this] { return _load->run(); }, &owner);
        poller->start();
        QVERIFY(!poller->isRunning());
        QTest::qWait(3 * kInterval.count());
        QCOMPARE(_load->started, 0);
    }

    void neverTwoLoadsAtOnce()
    {
        _load->hold = true;
        Poller poller(kInterval, [this] { return _load->run(); });
        poller.start();
        QTRY_COMPARE(_load->started, 1);
        QTest::qWait(4 * kInterval.count());
        QCOMPARE(_load->started, 1);
        // An explicit request is held to the same rule as a tick: while the first run is open, it
        // starts nothing.
        poller.pollNow();
        QCOMPARE(_load->started, 1);

        // Cleared before the release, so the runs that follow go straight through and the two
        // counters can meet.
        _load->hold = false;
        _load->release();
        QTRY_VERIFY(_load->started >= 2);
        QCOMPARE(_load->finished, _load->started);
    }

    // A load that never ends holds the poller only until its deadline: the ticks after it load again.
    void aLoadPastItsDeadlineIsGivenUp()
    {
        _load->hold = true;
        Poller poller(kInterval, [this] { return _load->run(); });
        // 120 ms, three intervals. The second start can only follow the deadline, because the
        // first run is still waiting and finished stays at 0.
        poller.setLoadDeadline(3 * kInterval);
        poller.start();
        QTRY_COMPARE(_load->started, 1);
        QTRY_VERIFY(_load->started >= 2);
        QCOMPARE(_load->finished, 0);

        _load->hold = false;
        _load->release();
        QTRY_VERIFY(_load->finished >= 1);
        QTRY_VERIFY(!poller.isLoading());
        const int runs = _load->started;
        QTRY_VERIFY(_load->started > runs); // polling goes on
    }

    void pollNowRestartsTheRhythm()
    {
        Poller poller(10s, [this] { return _load->run(); });
        poller.start();
        // Attached before the request, so the signal is counted even if the load ends inside
        // pollNow().
        QSignalSpy loaded(&poller, &Poller::loaded);
        poller.pollNow();
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(_load->started, 1);
    }

    void aFailingLoadKeepsPolling()
    {
        int runs = 0;
        Poller poller(kInterval, [&runs]() -> QCoro::Task<> {
            ++runs;
            throw std::runtime_error("no reply");
            // Never reached, but it makes the lambda a coroutine: the exception is then kept in
            // the returned task instead of leaving the call itself.
            co_return;
        });
        poller.start();
        QTRY_VERIFY(runs >= 2);
        QVERIFY(!poller.isLoading());
    }

private:
    std::unique_ptr<testing::FakePlatform> _platform;
    // The pollers' lambdas reach it through this, so it must outlive them. Each poller goes with
    // its test function, before init() puts a new load here.
    std::unique_ptr<CountingLoad> _load;
};

} // namespace talvix

TALVIX_TEST(talvix::PollerTest);
#include "poller-test.moc"
