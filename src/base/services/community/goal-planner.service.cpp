/*
 * Turns the three goal operations into requests on one path of the account's API client. Loading
 * and saving both answer with a goal parsed by the same reader, while removal answers with success
 * or failure alone. Each request takes its deadline from `timeout` as it is built, so a changed
 * value affects later calls only.
 */
#include "goal-planner.service.h"

#include "services/api-client.h"

namespace talvix {

std::chrono::milliseconds GoalPlannerService::timeout{12000};

namespace {
const ApiPath kGoalPath{"user", "me", "goal"};

// A reply that lacks an amount is read as a goal with 0 there, not as a failure.
InvestmentGoal readGoal(const ApiReply &reply)
{
    return InvestmentGoal::fromJson(reply.payload());
}
} // namespace

QCoro::Task<ApiResult<InvestmentGoal>> GoalPlannerService::load()
{
    static const CallTexts texts{.what = QStringLiteral("load goal")};
    const ApiRequest request = ApiRequest::get(kGoalPath).deadline(timeout);
    return ApiClient::account().read(request, texts, readGoal);
}

Intent<InvestmentGoal> GoalPlannerService::save(InvestmentGoal goal)
{
    static const CallTexts texts{.what = QStringLiteral("save goal")};
    const ApiRequest request = ApiRequest::post(kGoalPath).body(goal.toJson()).deadline(timeout);
    return ApiClient::account().intent(request, texts, readGoal);
}

QCoro::Task<ApiResult<>> GoalPlannerService::clear()
{
    static const CallTexts texts{.what = QStringLiteral("clear goal")};
    const ApiRequest request = ApiRequest::remove(kGoalPath).deadline(timeout);
    return ApiClient::account().change(request, texts, Accepts::ok);
}

} // namespace talvix
