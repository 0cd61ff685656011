#pragma once

#include <QJsonObject>

namespace talvix {

class JsonReader;

// The user's monthly investing goal (US dollars): reach `goalUsd` within a month from `startingBalanceUsd`,
// and the plan that follows from the two, by compounded growth or by plain contributions.
struct InvestmentGoal
{
    double goalUsd = 0;
    double startingBalanceUsd = 0;

    // Goal ÷ start when both are above 0, else 0; the monthly growth is this minus 1.
    double growthMultiple() const;
    // The growth factors per week (4.33 a month) and per day (30 a month) that compound to the multiple;
    // 0 without one. A factor, not a rate: 1.1736 is 17.36 % a week.
    double weeklyGrowthRate() const;
    double dailyGrowthRate() const;
    // What to add instead of growing: the shortfall over a month, a week and a day; 0 when there is none.
    double monthlyContributionUsd() const;
    double weeklyContributionUsd() const;
    double dailyContributionUsd() const;
    // At most 25 % growth a month (a goal at or below the start included).
    bool isReachable() const;

    bool operator==(const InvestmentGoal &) const = default;

    QJsonObject toJson() const;
    // The two amounts, 0 when missing; any other type throws JsonTypeError.
    static InvestmentGoal fromJson(const JsonReader &json);

    // x to the power 1/n; 0 when x is not above 0.
    static double nthRoot(double x, double n);

    static constexpr double kWeeksPerMonth = 4.33;
    static constexpr double kDaysPerMonth = 30;
};

} // namespace talvix
