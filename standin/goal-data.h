#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace talvix::standin {

// One account's monthly investing goal, in US dollars.
struct DemoGoal
{
    double goalUsd = 0;
    double startingBalanceUsd = 0;
    QDateTime updatedAt;
};

// The goals by account id; an account starts without one.
struct GoalData
{
    QHash<QString, DemoGoal> goals;
};

} // namespace talvix::standin
