// The user's one investing goal: read (404 while there is none), set or replace, and remove. Demo data is
// described with GoalData (goal-data.h).

#include <QJsonObject>

#include "routes.h"
#include "service-clock.h"
#include "stand-in.h"

namespace talvix::standin {

namespace {
// One path serves all three handlers, which differ only in the HTTP method.
const QString kGoal = QStringLiteral("/api/3001/user/me/goal");

QJsonObject goalJson(const DemoGoal &goal)
{
    return {{QStringLiteral("goalUsd"), goal.goalUsd},
            {QStringLiteral("startingBalanceUsd"), goal.startingBalanceUsd},
            {QStringLiteral("updatedAt"), goal.updatedAt.toString(Qt::ISODateWithMs)}};
}
} // namespace

void installGoalRoutes(StandIn &standIn)
{
    // The handlers below keep this reference, so the goal data must outlive them.
    GoalData &data = standIn.data().goals;
    standIn.authed("GET", kGoal, [&data](const RecordedRequest &, DemoAccount &account) {
        // constFind looks without inserting; operator[] would give the account a goal of 0 just
        // for asking.
        const auto goal = data.goals.constFind(account.id);
        if (goal == data.goals.cend())
            return Reply::message(404, QStringLiteral("No goal set."));
        return Reply::json(goalJson(*goal));
    });
    standIn.authed("POST", kGoal, [&data](const RecordedRequest &request, DemoAccount &account) {
        const QJsonObject body = request.body.toObject();
        const QJsonValue goalUsd = body.value(QStringLiteral("goalUsd"));
        const QJsonValue start = body.value(QStringLiteral("startingBalanceUsd"));
        // isDouble() turns away a missing value and a string such as "500". A goal of 0 is
        // refused, while a starting balance of 0 passes the next check.
        if (!goalUsd.isDouble() || goalUsd.toDouble() <= 0)
            return Reply::message(400, QStringLiteral("goalUsd must be a number above 0."));
        if (!start.isDouble() || start.toDouble() < 0)
            return Reply::message(400, QStringLiteral("startingBalanceUsd must be a number of 0 or more."));
        // Reached only after both checks, so a refused request leaves an earlier goal as it was.
        // operator[] adds an entry on the first set and finds the old one later; both answer 201.
        DemoGoal &goal = data.goals[account.id];
        goal = {goalUsd.toDouble(), start.toDouble(), ServiceClock::now()};
        return Reply::json(goalJson(goal), 201);
    });
    standIn.authed("DELETE", kGoal, [&data](const RecordedRequest &, DemoAccount &account) {
        // Removing an absent goal changes nothing, so a repeated DELETE also answers 200.
        data.goals.remove(account.id);
        return Reply::message(200, QStringLiteral("Goal removed."));
    });
}

} // namespace talvix::standin
