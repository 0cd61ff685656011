/*
 * Drives a Navigator through push, pop, replacement and removal, and checks both which widgets
 * show and how the awaiter of each tracked route resumes. A test hands the task from a push to
 * track, which awaits it in a detached coroutine and writes into a shared Outcome. The test body
 * then retries its check on that Outcome, so a resumption that comes after the navigator call has
 * returned is still seen.
 */
#include <QLabel>
#include <QTest>

#include "support/await.h"
#include "widgets/navigator.h"

using namespace talvix;

namespace {
struct Outcome
{
    // Tells a route that is still open from one that ended without a result, since result is empty
    // in both cases.
    bool ended = false;
    std::optional<QVariant> result;
};

// Shared, since a route the navigator ends on its way out resumes its awaiter after the test returns.
using Tracked = std::shared_ptr<Outcome>;

Tracked track(QCoro::Task<std::optional<QVariant>> pushed)
{
    auto outcome = std::make_shared<Outcome>();
    // The task and the outcome are parameters, not captures: parameters live in the coroutine's
    // own frame, while the temporary lambda is gone once this statement ends.
    [](QCoro::Task<std::optional<QVariant>> route, Tracked into) -> QCoro::Task<> {
        into->result = co_await std::move(route);
        // Set last, so a test that sees ended can read the final result.
        into->ended = true;
    }(std::move(pushed), outcome);
    return outcome;
}
} // namespace

class NavigatorTest : public QObject
{
    Q_OBJECT

private slots:
    void popGivesThePushedRouteItsResult()
    {
        Navigator navigator;
        navigator.resize(800, 600);
        navigator.show();
        auto *first = new QLabel("first");
        navigator.push(new PageRoute(first));
        auto *second = new QLabel("second");
        const Tracked outcome = track(navigator.push(new PageRoute(second)));

        QCOMPARE(Navigator::of(second), &navigator);
        QVERIFY(second->isVisible());
        QVERIFY(!first->isVisible()); // kept alive below, not shown

        navigator.pop(QVariant(42));
        QTRY_VERIFY(outcome->ended);
        QCOMPARE(outcome->result, std::optional<QVariant>(QVariant(42)));
        QVERIFY(first->isVisible());
    }

    void dialogKeepsThePageVisibleAndTheBarrierDismisses()
    {
        Navigator navigator;
        navigator.resize(800, 600);
        navigator.show();
        auto *page = new QLabel("page");
        navigator.push(new PageRoute(page));
        auto *panel = new QLabel("panel");
        panel->setMinimumSize(200, 100);
        const Tracked outcome = track(navigator.push(new DialogRoute(panel)));

        QVERIFY(page->isVisible());
        QVERIFY(panel->isVisible());
        // A click inside the panel does not dismiss; one on the barrier does, with no result.
        QTest::mouseClick(panel, Qt::LeftButton);
        // Gives a wrong dismissal time to reach the awaiter; checked at once, ended could still be
        // false.
        QTest::qWait(10);
        QVERIFY(!outcome->ended);
        // A point near the corner of the 800 by 600 window, which has to lie outside the panel.
        QTest::mouseClick(navigator.top(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(outcome->ended);
        QVERIFY(!outcome->result);
        QCOMPARE(navigator.routes().size(), 1);
    }

    void removedRoutesEndWithoutResult()
    {
        Navigator navigator;
        const Tracked a = track(navigator.push(new PageRoute(new QLabel("a"))));
        const Tracked b = track(navigator.push(new DialogRoute(new QLabel("b"), false)));

        const Tracked replaced = track(navigator.pushAndRemoveAll(new PageRoute(new QLabel("c"))));

        QTRY_VERIFY(a->ended && b->ended);
        QVERIFY(!a->result && !b->result);
        QVERIFY(!replaced->ended);
        QCOMPARE(navigator.routes().size(), 1);

        // The value goes to the route being replaced, not to the new one.
        track(navigator.pushReplacement(new PageRoute(new QLabel("d")), QVariant("gone")));
        QTRY_VERIFY(replaced->ended);
        QCOMPARE(replaced->result, std::optional<QVariant>(QVariant("gone")));
    }

    void awaitedRoutesEndWhenTheNavigatorGoes()
    {
        Tracked outcome;
        {
            Navigator navigator;
            outcome = track(navigator.push(new PageRoute(new QLabel("a"))));
        }
        QTRY_VERIFY(outcome->ended);
    }
};

QTEST_MAIN(NavigatorTest)
#include "navigator-test.moc"
