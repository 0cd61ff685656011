#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/community/goal-planner.service.h"
#include "state/load.h"

namespace talvix {

// An invitation on the dashboard to set an investing goal, shown while the user has none (a goal that
// cannot be loaded counts as none) unless they closed it for good on this machine. "Set goal" opens the
// goal planner; back from it, the banner decides again.
class GoalBanner : public QWidget
{
    Q_OBJECT
public:
    explicit GoalBanner(QWidget *parent = nullptr);

    QCoro::Task<> decide();
    QCoro::Task<> open();
    void dismiss();

private:
    Load<InvestmentGoal> _goal{[] { return GoalPlannerService::load(); },
                               [this](const InvestmentGoal &) { setVisible(false); }};
};

} // namespace talvix
