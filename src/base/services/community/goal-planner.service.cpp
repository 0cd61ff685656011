#include "goal-planner.service.h"

#include <QDebug>

#include "services/api-client.h"

namespace talvix {

std::chrono::milliseconds GoalPlannerService::timeout{12000};

namespace {
const ApiPath kGoalPath{"user", "me", "goal"};
} // namespace

QCoro::Task<std::optional<InvestmentGoal>> GoalPlannerService::load()
{
    try {
        const ApiRequest request = ApiRequest::get(kGoalPath).deadline(timeout);
        const ApiReply reply = co_await ApiClient::account().send(request);
        if (reply.status != 200)
            co_return std::nullopt; // no goal, refused, or signed out
        const InvestmentGoal goal = InvestmentGoal::fromJson(reply.payload());
        co_return goal;
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("load goal"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<InvestmentGoal>> GoalPlannerService::save(InvestmentGoal goal)
{
    try {
        const ApiRequest request = ApiRequest::post(kGoalPath).body(goal.toJson()).deadline(timeout);
        const ApiReply reply = co_await ApiClient::account().send(request);
        if (reply.signedOut)
            co_return std::nullopt;
        if (!reply.ok()) {
            qWarning().noquote() << "❌ save goal failed:" << reply.status;
            co_return std::nullopt;
        }
        const InvestmentGoal stored = InvestmentGoal::fromJson(reply.payload());
        co_return stored;
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("save goal"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> GoalPlannerService::clear()
{
    try {
        const ApiRequest request = ApiRequest::remove(kGoalPath).deadline(timeout);
        const ApiReply reply = co_await ApiClient::account().send(request);
        co_return reply.status == 200;
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("clear goal"), e);
    }
    co_return false;
}

} // namespace talvix
