#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "goal-tests.h"
#include "services/community/goal-planner.service.h"
#include "stand-in.h"

#include <cmath>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// A reply whose body is exactly `body`.
Reply rawReply(int status, const QByteArray &body)
{
    return Reply{.status = status, .body = body};
}
} // namespace

// The investing goal: the plan that follows from it, and the service that keeps it.
class GoalServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    QList<standin::RecordedRequest> goalCalls(const QByteArray &method) const
    {
        return goalRequests(_service, method);
    }

private slots:
    void init()
    {
        _service.data().goals = standin::GoalData();
        signInAfresh();
    }

    void cleanup()
    {
        // Restored ahead of the `QVERIFY`, which returns from the slot when it fails and would
        // leave the 50 ms of `serviceFailures` to later tests.
        GoalPlannerService::timeout = 12s;
        QVERIFY(signOut());
    }

    void plan_data()
    {
        QTest::addColumn<double>("goal");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("multiple");
        QTest::addColumn<double>("weekly");
        QTest::addColumn<double>("daily");
        QTest::addColumn<double>("perMonth");
        QTest::addColumn<double>("perWeek");
        QTest::addColumn<double>("perDay");
        QTest::addColumn<bool>("reachable");

        // The multiple is 10000 / 1000 = 10, spread by roots: 10^(1/4.33) = 1.7020 a week and
        // 10^(1/30) = 1.0798 a day. The gap of 9000 is divided by the same 4.33 and 30, giving
        // 2078.52 and 300.
        QTest::newRow("tenfold") << 10000.0 << 1000.0 << 10.0 << 1.7020 << 1.0798 << 9000.0 << 2078.52
                                 << 300.0 << false;
        // A multiple of exactly 1.25 still counts as reachable; the next row, 10001 / 8000 =
        // 1.250125, does not.
        QTest::newRow("a quarter, the edge")
            << 10000.0 << 8000.0 << 1.25 << 1.0529 << 1.0075 << 2000.0 << 461.89 << 66.67 << true;
        QTest::newRow("just above the edge")
            << 10001.0 << 8000.0 << 1.2501 << 1.0529 << 1.0075 << 2001.0 << 462.12 << 66.70 << false;
        // The gap would be -90000, but contributions stop at 0, while the growth factors drop
        // below 1.
        QTest::newRow("goal below the start")
            << 10000.0 << 100000.0 << 0.1 << 0.5876 << 0.9261 << 0.0 << 0.0 << 0.0 << true;
        // With a start of 0 the multiple is expected to be 0 instead of a division by zero, and
        // the goal counts as reachable; the whole 5000 is left to contribute.
        QTest::newRow("no start") << 5000.0 << 0.0 << 0.0 << 0.0 << 0.0 << 5000.0 << 1154.73 << 166.67
                                  << true;
        QTest::newRow("nothing") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << true;
    }

    // The plan that follows from a goal and its start.
    void plan()
    {
        QFETCH(double, goal);
        QFETCH(double, start);
        QFETCH(double, multiple);
        QFETCH(double, weekly);
        QFETCH(double, daily);
        QFETCH(double, perMonth);
        QFETCH(double, perWeek);
        QFETCH(double, perDay);
        QFETCH(bool, reachable);
        const InvestmentGoal plan{goal, start};
        // The table holds factors rounded to four decimals and amounts rounded to cents, so the
        // tolerances allow for that; `QCOMPARE` on doubles would be far too strict.
        QVERIFY(std::abs(plan.growthMultiple() - multiple) < 1e-4);
        QVERIFY(std::abs(plan.weeklyGrowthRate() - weekly) < 1e-4);
        QVERIFY(std::abs(plan.dailyGrowthRate() - daily) < 1e-4);
        QVERIFY(std::abs(plan.monthlyContributionUsd() - perMonth) < 0.01);
        QVERIFY(std::abs(plan.weeklyContributionUsd() - perWeek) < 0.01);
        QVERIFY(std::abs(plan.dailyContributionUsd() - perDay) < 0.01);
        QCOMPARE(plan.isReachable(), reachable);
    }

    void serviceReads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("goal");
        QTest::addColumn<double>("start");

        QTest::newRow("in data") << 200
                                 << QByteArray(R"({"data": {"goalUsd": 5000, "startingBalanceUsd": 1000}})")
                                 << true << 5000.0 << 1000.0;
        QTest::newRow("the whole body")
            << 200 << QByteArray(R"({"goalUsd": 5000, "startingBalanceUsd": 1000})") << true << 5000.0
            << 1000.0;
        // An explicit null is a successful load of an empty goal, 0 and 0, unlike the 404 below,
        // which yields no value.
        QTest::newRow("data null") << 200 << QByteArray(R"({"data": null, "message": "ok"})") << true << 0.0
                                   << 0.0;
        QTest::newRow("no goal") << 404 << QByteArray(R"({"message": "No goal set."})") << false << 0.0
                                 << 0.0;
        QTest::newRow("server error") << 500 << QByteArray("{}") << false << 0.0 << 0.0;
        // An amount sent as text is not converted: the whole reply is refused despite its status
        // of 200.
        QTest::newRow("a text amount")
            << 200 << QByteArray(R"({"data": {"goalUsd": "5000"}})") << false << 0.0 << 0.0;
        QTest::newRow("data a list") << 200 << QByteArray(R"({"data": []})") << false << 0.0 << 0.0;
        QTest::newRow("no JSON") << 200 << QByteArray("<html>") << false << 0.0 << 0.0;
    }

    void serviceReads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, found);
        QFETCH(double, goal);
        QFETCH(double, start);
        _service.override("GET", kGoalPath, rawReply(status, body));
        const std::optional<InvestmentGoal> loaded = await(GoalPlannerService::load()).toOptional();
        QCOMPARE(loaded.has_value(), found);
        if (found)
            QCOMPARE(*loaded, (InvestmentGoal{goal, start}));
        QCOMPARE(goalCalls("GET").first().header("authorization").startsWith("Bearer "), true);
    }

    // Saved with both amounts as numbers; a 201 counts, and what comes back is the goal the service holds.
    void serviceSaves()
    {
        const InvestmentGoal goal{10000, 1000};
        const std::optional<InvestmentGoal> stored = await(GoalPlannerService::save(goal)).toOptional();
        QCOMPARE(stored, std::optional<InvestmentGoal>(goal));
        const standin::RecordedRequest request = goalCalls("POST").first();
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.body.toObject(),
                 (QJsonObject{{"goalUsd", 10000.0}, {"startingBalanceUsd", 1000.0}}));
        QCOMPARE(_service.data().goals.goals.value(kDemoId).goalUsd, 10000.0);

        _service.override("POST", kGoalPath, Reply::message(400, "goalUsd must be a number above 0."));
        // An expected message that never arrives fails the test, so this also checks that the
        // refusal is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^❌ save goal failed: 400 "));
        QVERIFY(!await(GoalPlannerService::save(goal)));
    }

    void serviceClears_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cleared");
        // Only a 200 counts as cleared; even the other 2xx codes here are failures.
        QTest::newRow("200") << 200 << true;
        QTest::newRow("201") << 201 << false;
        QTest::newRow("204") << 204 << false;
        QTest::newRow("404") << 404 << false;
    }

    void serviceClears()
    {
        QFETCH(int, status);
        QFETCH(bool, cleared);
        _service.override("DELETE", kGoalPath, rawReply(status, status == 204 ? QByteArray() : "{}"));
        QCOMPARE(await(GoalPlannerService::clear()).ok(), cleared);
    }

    // Without a session nothing is sent; past the deadline a call gives up with its failure value.
    void serviceFailures()
    {
        QVERIFY(signOut());
        // Drops what was recorded so far, so the empty list checked below speaks for these three
        // calls alone.
        _service.clearRequests();
        QVERIFY(await(GoalPlannerService::load()).failedWith(ApiFailureKind::signedOut));
        const InvestmentGoal goal{10000, 1000};
        QVERIFY(await(GoalPlannerService::save(goal)).failedWith(ApiFailureKind::signedOut));
        QVERIFY(await(GoalPlannerService::clear()).failedWith(ApiFailureKind::signedOut));
        QVERIFY(_service.requestsTo(kGoalPath).isEmpty());

        signIn();
        // The reply is held back for 2 s, so the 50 ms deadline is what ends the call.
        GoalPlannerService::timeout = 50ms;
        _service.override("GET", kGoalPath, Reply{.body = R"({"goalUsd": 1})", .delay = 2s});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^❌ load goal error: "));
        QVERIFY(await(GoalPlannerService::load()).failedWith(ApiFailureKind::noReply));
    }
};

} // namespace talvix

// The `.moc` include after it is needed because the `Q_OBJECT` class is defined in this source
// file, not in a header.
TALVIX_TEST(talvix::GoalServiceTest);
#include "goal-service-test.moc"
