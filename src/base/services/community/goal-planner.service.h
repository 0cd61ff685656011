#pragma once

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/intent.h"
#include "services/community/goal-models.h"

#include <chrono>

namespace talvix {

// The client of the user's one investing goal on the web service. Holds no state; nothing is kept on this
// machine. Each call gives an ApiResult and throws nothing.
class GoalPlannerService
{
public:
    // The goal; a user without one is refused with 404.
    static QCoro::Task<ApiResult<InvestmentGoal>> load();
    // Stores the goal and gives what the service stored; an intent, which a Submit sends.
    static Intent<InvestmentGoal> save(InvestmentGoal goal);
    // Removes the goal; the service takes it with 200 only.
    static QCoro::Task<ApiResult<>> clear();

    // The deadline of every call: 12 s (tests shorten it).
    static std::chrono::milliseconds timeout;
};

} // namespace talvix
