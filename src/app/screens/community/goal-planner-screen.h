#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/community/goal-planner.service.h"
#include "state/load.h"
#include "state/submit.h"

#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace talvix {

class CurrentPlanCard;
class InputField;
class PageHeader;
class RetryNote;

// The monthly investing goal in two steps, the goal and then the starting balance, and the plan that
// follows: the monthly growth needed, the same compounded weekly and daily, and the plain contributions
// instead. The goal lives on the web service: loaded when the screen opens, saved when the balance is
// chosen, deleted from the plan; a save or delete that fails is reported, and the screen keeps showing
// what the service holds.
class GoalPlannerScreen : public QWidget
{
    Q_OBJECT
public:
    explicit GoalPlannerScreen(QWidget *parent = nullptr);

    enum class Step
    {
        goal,
        balance,
        plan,
    };
    Step step() const;
    const std::optional<InvestmentGoal> &currentPlan() const { return _current; }
    const std::optional<InvestmentGoal> &workingPlan() const { return _working; }

    QCoro::Task<> loadPlan();
    void pickGoal(double amount);
    void submitCustomGoal();
    void pickBalance(double amount);
    void submitCustomBalance();
    void startOver();
    void viewPlan();
    QCoro::Task<> deletePlan();

    // "$10K", "$12.5K", "$1500K"; below 1000 "$300" or "$33.33". No thousands separators.
    static QString money(double amount);
    // "900%", "70.2%", "7.98%", "-90.00%": fewer decimals the larger the percentage.
    static QString percent(double value);
    // The growth line of a plan card: "+", the percentage and " growth"; a negative one without "+".
    static QString growthLine(double value);
    // What a custom field's text stands for: digits with "," anywhere, above 0; none otherwise.
    static std::optional<double> amountFrom(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildStep(Step step);
    QWidget *_buildPlanView();
    void _refresh();
    void _showPlan(std::optional<InvestmentGoal> plan);
    // Sends `goal` unless a save is on its way; while one's outcome is unknown, looks for it first.
    QCoro::Task<> _pick(InvestmentGoal goal);
    QCoro::Task<> _save(InvestmentGoal goal);
    // Saves the plan picked while the save before was on its way, now that it has ended.
    void _saveNext();
    void _saved(const InvestmentGoal &goal, const Settled<InvestmentGoal> &settled);

    std::optional<InvestmentGoal> _current;
    std::optional<InvestmentGoal> _working;
    bool _stepTwo = false;
    std::optional<InvestmentGoal> _planShown; // what the plan view was built for
    Submit *_saving; // the user's: one save at a time, looked for in the goal when its reply is lost
    std::optional<InvestmentGoal> _unsaved; // the save the note tells of
    std::optional<InvestmentGoal> _next;    // picked while a save was on its way: saved once it has ended
    // Without a goal the service refuses the load: every failure reads as no plan.
    Load<InvestmentGoal> _plan{[] { return GoalPlannerService::load(); },
                               [this](const InvestmentGoal &plan) { _showPlan(plan); }};

    PageHeader *_header = nullptr;
    QStackedWidget *_pages = nullptr;
    QWidget *_planPage = nullptr;
    InputField *_goalField = nullptr;
    InputField *_balanceField = nullptr;
    CurrentPlanCard *_goalStepCard = nullptr;
    CurrentPlanCard *_balanceStepCard = nullptr;
    RetryNote *_saveNote = nullptr;
};

} // namespace talvix
