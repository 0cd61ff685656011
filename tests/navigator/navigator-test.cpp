#include <QLabel>
#include <QTest>

#include "support/await.h"
#include "widgets/navigator.h"

using namespace talvix;

namespace {
struct Outcome
{
    bool ended = false;
    std::optional<QVariant> result;
};

QCoro::Task<> track(QCoro::Task<std::optional<QVariant>> pushed, Outcome &outcome)
{
    outcome.result = co_await std::move(pushed);
    outcome.ended = true;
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
        Outcome outcome;
        track(navigator.push(new PageRoute(second)), outcome);

        QCOMPARE(Navigator::of(second), &navigator);
        QVERIFY(second->isVisible());
        QVERIFY(!first->isVisible()); // kept alive below, not shown

        navigator.pop(QVariant(42));
        QTRY_VERIFY(outcome.ended);
        QCOMPARE(outcome.result, std::optional<QVariant>(QVariant(42)));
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
        Outcome outcome;
        track(navigator.push(new DialogRoute(panel)), outcome);

        QVERIFY(page->isVisible());
        QVERIFY(panel->isVisible());
        // A click inside the panel does not dismiss; one on the barrier does, with no result.
        QTest::mouseClick(panel, Qt::LeftButton);
        QTest::qWait(10);
        QVERIFY(!outcome.ended);
        QTest::mouseClick(navigator.top(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(outcome.ended);
        QVERIFY(!outcome.result);
        QCOMPARE(navigator.routes().size(), 1);
    }

    void removedRoutesEndWithoutResult()
    {
        Navigator navigator;
        Outcome a, b;
        track(navigator.push(new PageRoute(new QLabel("a"))), a);
        track(navigator.push(new DialogRoute(new QLabel("b"), false)), b);

        Outcome replaced;
        track(navigator.pushAndRemoveAll(new PageRoute(new QLabel("c"))), replaced);

        QTRY_VERIFY(a.ended && b.ended);
        QVERIFY(!a.result && !b.result);
        QVERIFY(!replaced.ended);
        QCOMPARE(navigator.routes().size(), 1);

        track(navigator.pushReplacement(new PageRoute(new QLabel("d")), QVariant("gone")), a);
        QTRY_VERIFY(replaced.ended);
        QCOMPARE(replaced.result, std::optional<QVariant>(QVariant("gone")));
    }

    void awaitedRoutesEndWhenTheNavigatorGoes()
    {
        Outcome outcome;
        {
            Navigator navigator;
            track(navigator.push(new PageRoute(new QLabel("a"))), outcome);
        }
        QTRY_VERIFY(outcome.ended);
    }
};

QTEST_MAIN(NavigatorTest)
#include "navigator-test.moc"
