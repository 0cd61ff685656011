/*
 * Derives the pace a money goal asks for from two stored amounts, as compound growth or as flat
 * contributions, and carries those amounts to and from JSON; derived figures are recomputed on
 * each call.
 */
#include "goal-models.h"

#include "core/json-reader.h"

#include <cmath>

namespace talvix {

namespace {
const QString kGoalKey = QStringLiteral("goalUsd");
const QString kStartKey = QStringLiteral("startingBalanceUsd");
constexpr double kReachableGrowth = 0.25;
} // namespace

double InvestmentGoal::nthRoot(double x, double n)
{
    return x > 0 ? std::pow(x, 1 / n) : 0;
}

// 0 stands for no multiple, when either amount is not positive, and nthRoot passes it on as 0.
double InvestmentGoal::growthMultiple() const
{
    return goalUsd > 0 && startingBalanceUsd > 0 ? goalUsd / startingBalanceUsd : 0;
}

double InvestmentGoal::weeklyGrowthRate() const
{
    return nthRoot(growthMultiple(), kWeeksPerMonth);
}

double InvestmentGoal::dailyGrowthRate() const
{
    return nthRoot(growthMultiple(), kDaysPerMonth);
}

double InvestmentGoal::monthlyContributionUsd() const
{
    const double shortfall = goalUsd - startingBalanceUsd;
    // A goal already met needs 0, not a negative contribution.
    return shortfall > 0 ? shortfall : 0;
}

double InvestmentGoal::weeklyContributionUsd() const
{
    return monthlyContributionUsd() / kWeeksPerMonth;
}

double InvestmentGoal::dailyContributionUsd() const
{
    return monthlyContributionUsd() / kDaysPerMonth;
}

bool InvestmentGoal::isReachable() const
{
    // The limit is inclusive: 1000 to 1250 gives 1.25 - 1 = 0.25, which passes.
    return growthMultiple() - 1 <= kReachableGrowth;
}

QJsonObject InvestmentGoal::toJson() const
{
    return {{kGoalKey, goalUsd}, {kStartKey, startingBalanceUsd}};
}

InvestmentGoal InvestmentGoal::fromJson(const JsonReader &json)
{
    return {json.number(kGoalKey), json.number(kStartKey)};
}

} // namespace talvix
