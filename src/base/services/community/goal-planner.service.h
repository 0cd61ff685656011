#pragma once

#include <QCoro/QCoroTask>

#include "services/community/goal-models.h"

#include <chrono>
#include <optional>

namespace talvix {

// The client of the user's one investing goal on the web service. Holds no state; nothing is kept on this
// machine. Every call catches its own failures: none or false is all a caller ever sees of one.
class GoalPlannerService
{
public:
    // The goal; none when there is none (404), when signed out, or on any failure.
    static QCoro::Task<std::optional<InvestmentGoal>> load();
    // Stores the goal and gives what the service stored; none when it was not stored.
    static QCoro::Task<std::optional<InvestmentGoal>> save(InvestmentGoal goal);
    // Removes the goal; true only when the service answers 200.
    static QCoro::Task<bool> clear();

    // The deadline of every call: 12 s (tests shorten it).
    static std::chrono::milliseconds timeout;
};

} // namespace talvix
