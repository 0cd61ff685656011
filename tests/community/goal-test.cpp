#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "goal-tests.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "screens/community/goal-banner.h"
#include "screens/community/goal-planner-screen.h"
#include "screens/shell/home-shell.h"
#include "services/community/goal-planner.service.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "trading-app.h"
#include "widgets/app-toast.h"
#include "widgets/form-focus.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/text-view.h"

#include <cmath>
#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
const QString kDismissedKey = QStringLiteral("goal_banner_dismissed");

// Clicks the shown button of that name under `root` (the planner's steps share preset names).
bool clickShown(QWidget *root, const QString &name)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>(name)) {
        if (button->isVisibleTo(root)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

} // namespace

class GoalTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    GoalPlannerScreen *_planner = nullptr;

    void setGoal(double goal, double start)
    {
        _service.data().goals.goals.insert(kDemoId, {goal, start, {}});
    }
    QList<standin::RecordedRequest> goalCalls(const QByteArray &method) const
    {
        return goalRequests(_service, method);
    }

    // The planner on a page of its own, once its goal has loaded.
    GoalPlannerScreen *openPlanner(QSize size = {900, 1100})
    {
        openWindow(size, SnackBars::shown);
        _planner = new GoalPlannerScreen;
        showPage(_planner, _window->size());
        if (!testing::waitFor([this] { return goalCalls("GET").size() == 1; }))
            return nullptr;
        QTest::qWait(0); // the reply's continuation
        return _planner;
    }
    QString text(const QString &name, QWidget *in = nullptr) const
    {
        for (TextView *view : (in ? in : _window.get())->findChildren<TextView *>(name)) {
            if (view->isVisibleTo(_window.get()))
                return view->text();
        }
        return {};
    }
    QString growth(const QString &card) const
    {
        return text(QStringLiteral("planGrowth"), _window->findChild<QWidget *>(card));
    }
    void click(const QString &name) { QVERIFY2(clickShown(_window.get(), name), qPrintable(name)); }
    bool currentCardShown() const
    {
        for (QWidget *card : _window->findChildren<QWidget *>(QStringLiteral("currentPlanCard"))) {
            if (card->isVisibleTo(_window.get()))
                return true;
        }
        return false;
    }
private slots:
    void initTestCase() { AppToast::lifetime = 60s; }

    void init()
    {
        _service.data().goals = standin::GoalData();
        _platform.preferences->values.clear();
        signInAfresh();
    }

    void cleanup()
    {
        _planner = nullptr;
        GoalPlannerService::timeout = 12s;
        QVERIFY(tearDown());
    }

    void texts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("money");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("growth");

        QTest::newRow("whole thousands") << 10000.0 << "$10K" << 9.0 << "+900% growth";
        QTest::newRow("half a thousand") << 12500.0 << "$12.5K" << 0.70199 << "+70.2% growth";
        QTest::newRow("rounded thousands") << 2078.52 << "$2.1K" << 0.07977 << "+7.98% growth";
        QTest::newRow("no millions") << 1500000.0 << "$1500K" << 0.25 << "+25.0% growth";
        QTest::newRow("whole dollars") << 300.0 << "$300" << 0.0 << "+0.00% growth";
        QTest::newRow("cents") << 33.333 << "$33.33" << -0.9 << "-90.00% growth";
        QTest::newRow("just below a thousand") << 999.5 << "$999.50" << -0.0739 << "-7.39% growth";
        QTest::newRow("a loss in thousands") << -1500.0 << "-$1.5K" << -0.5 << "-50.00% growth";
        QTest::newRow("a loss in cents") << -33.333 << "-$33.33" << 0.0 << "+0.00% growth";
        QTest::newRow("cannot be real") << 1e300 << "—" << 0.5 << "+50.0% growth";
    }

    // Amounts in thousands without separators; fewer decimals the larger the growth, and "+" only on a
    // growth of 0 or more.
    void texts()
    {
        QFETCH(double, amount);
        QFETCH(QString, money);
        QFETCH(double, rate);
        QFETCH(QString, growth);
        QCOMPARE(GoalPlannerScreen::money(amount), money);
        QCOMPARE(GoalPlannerScreen::growthLine(rate), growth);
    }

    void customAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("amount"); // 0: no amount

        QTest::newRow("with a comma") << "1,000" << 1000.0;
        QTest::newRow("leading commas") << ",,5" << 5.0;
        QTest::newRow("spaces round it") << " 250 " << 250.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("zeros") << "000" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("commas only") << ",," << 0.0;
        QTest::newRow("a point") << "12.5" << 0.0;
    }

    void customAmount()
    {
        QFETCH(QString, typed);
        QFETCH(double, amount);
        const std::optional<double> read = GoalPlannerScreen::amountFrom(typed);
        QCOMPARE(read.value_or(0), amount);
    }

    // A new plan in two steps: the goal, then the balance; the plan shows at once and is stored.
    void plansAGoal()
    {
        QVERIFY(openPlanner());
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::goal);
        QVERIFY(!currentCardShown());
        QCOMPARE(text("stepQuestion"), QString("What is your monthly goal?"));
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::Button, "$100K monthly goal"));
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::Heading, "What is your monthly goal?"));
        shot("goal-planner-step-one", 50ms);

        click("preset-$10K");
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::balance);
        QCOMPARE(text("stepQuestion"), QString("What is your starting balance?"));
        shot("goal-planner-step-two", 50ms);

        click("preset-$1K");
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::plan);
        QCOMPARE(text("planGoal"), QString("$10K"));
        QCOMPARE(text("planStart"), QString("from a starting balance of $1K"));
        QCOMPARE(text("planVerdict"), QString("Aggressive — requires high returns"));
        QCOMPARE(growth("monthlyPlan"), QString("+900% growth"));
        QCOMPARE(growth("weeklyPlan"), QString("+70.2% growth"));
        QCOMPARE(growth("dailyPlan"), QString("+7.98% growth"));
        QCOMPARE(text("contributionDaily"), QString("$300 / month-equivalent"));
        QCOMPARE(text("contributionWeekly"), QString("$2.1K / month-equivalent"));
        QCOMPARE(text("contributionMonthly"), QString("$9K / month-equivalent"));
        QTRY_COMPARE(_planner->currentPlan(), std::optional<InvestmentGoal>(InvestmentGoal{10000, 1000}));
        QCOMPARE(_service.data().goals.goals.value(kDemoId).startingBalanceUsd, 1000.0);
        shot("goal-planner-plan", 50ms);

        // "Edit" starts over, with the stored plan offered above the first step.
        click("editPlanButton");
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::goal);
        QVERIFY(currentCardShown());
        QCOMPARE(text("currentPlanAmounts"), QString("$10K/mo from $1K"));
    }

    // Each step is named by its step and question, each choice by what it stands for; chosen by keys, the
    // keyboard starts on the next step; the plan is named by its amounts and its figures are stops of Tab.
    void readsTheStepsAndThePlan()
    {
        QVERIFY(openPlanner());
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::LayeredPane,
                                      "Step 1 of 2, What is your monthly goal?"));
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::Button, "$10K monthly goal"));
        const auto choose = [this](const QString &name) {
            for (QAbstractButton *button : _window->findChildren<QAbstractButton *>(name)) {
                if (button->isVisibleTo(_window.get())) {
                    button->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(button, Qt::Key_Return);
                    return true;
                }
            }
            return false;
        };
        QVERIFY(choose("preset-$10K"));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("customBalanceFieldEdit"));
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::LayeredPane,
                                      "Step 2 of 2, What is your starting balance?"));
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::Button, "$1K starting balance"));
        QVERIFY(choose("preset-$1K"));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("editPlanButton"));
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::LayeredPane,
                                      "Your plan, $10K a month from $1K"));
        QStringList stops;
        for (QWidget *control : tabOrder(_planner)) {
            if (QAccessible::queryAccessibleInterface(control)->role() == QAccessible::ListItem)
                stops << control->accessibleName();
        }
        QCOMPARE(stops,
                 (QStringList{
                     "Monthly goal $10K, from a starting balance of $1K. Aggressive — requires high returns",
                     "Monthly plan: +900% growth. Grow $1K to $10K in one month",
                     "Weekly plan: +70.2% growth. Compounded growth every week for a month",
                     "Daily plan: +7.98% growth. Compounded growth every day for a month",
                     "Or add contributions instead: Daily $300 / month-equivalent, Weekly $2.1K / "
                     "month-equivalent, Monthly $9K / month-equivalent"}));
    }

    // The planner opens with the keyboard in the goal's field, Tab going on to "Next". Typed amounts take
    // digits and commas only; Enter goes on, an entry that is no amount does nothing.
    void customEntries()
    {
        QVERIFY(openPlanner());
        QLineEdit *goalEdit = _window->findChild<QLineEdit *>("customGoalFieldEdit");
        QTRY_COMPARE(QApplication::focusWidget(), goalEdit);
        QTest::keyClick(goalEdit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("goalNextButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), goalEdit);
        QTest::keyClicks(goalEdit, "0");
        QTest::keyClick(goalEdit, Qt::Key_Return);
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::goal);
        goalEdit->clear();
        QTest::keyClicks(goalEdit, "1a,5x00");
        QCOMPARE(goalEdit->text(), QString("1,500"));
        QTest::keyClick(goalEdit, Qt::Key_Return);
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::balance);

        QLineEdit *balanceEdit = _window->findChild<QLineEdit *>("customBalanceFieldEdit");
        QTRY_COMPARE(QApplication::focusWidget(), balanceEdit); // the second step takes the keyboard too
        QTest::keyClicks(balanceEdit, "2,000");
        click("balanceNextButton");
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::plan);
        QCOMPARE(_planner->workingPlan(), std::optional<InvestmentGoal>(InvestmentGoal{1500, 2000}));
        // Below the start: nothing to add, reachable, and a negative growth without "+".
        QCOMPARE(text("planVerdict"), QString("Reachable with consistent growth"));
        QCOMPARE(growth("monthlyPlan"), QString("-25.00% growth"));
        QCOMPARE(text("contributionMonthly"), QString("$0 / month-equivalent"));
        QTRY_VERIFY(_planner->currentPlan());
    }

    // A stored plan is offered on opening; "View plan" shows it without asking again, "Delete this plan"
    // removes it.
    void storedPlan()
    {
        setGoal(20000, 10000);
        QVERIFY(openPlanner());
        QTRY_VERIFY(currentCardShown());
        QCOMPARE(text("currentPlanAmounts"), QString("$20K/mo from $10K"));
        click("viewPlanButton");
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::plan);
        QCOMPARE(text("planGoal"), QString("$20K"));
        QCOMPARE(goalCalls("GET").size(), 1);

        click("deletePlanButton");
        QTRY_COMPARE(_planner->step(), GoalPlannerScreen::Step::goal);
        QVERIFY(!currentCardShown());
        QVERIFY(_service.data().goals.goals.isEmpty());
    }

    // A load that comes back after the plan was saved leaves the saved plan in place.
    void lateLoadKeepsTheSave()
    {
        setGoal(20000, 10000);
        QVERIFY(openPlanner());
        QTRY_VERIFY(_planner->currentPlan());
        Reply slow = Reply::json(QJsonObject{{"goalUsd", 20000}, {"startingBalanceUsd", 10000}});
        slow.delay = 300ms;
        _service.override("GET", kGoalPath, slow);
        QCoro::Task<> late = _planner->loadPlan();
        click("preset-$10K");
        click("preset-$1K");
        QTRY_COMPARE(_planner->currentPlan(), std::optional<InvestmentGoal>(InvestmentGoal{10000, 1000}));
        await(std::move(late));
        QCOMPARE(_planner->currentPlan(), std::optional<InvestmentGoal>(InvestmentGoal{10000, 1000}));
    }

    // In step two "View plan" takes the stored goal amount and stays on the balance.
    void viewPlanInStepTwo()
    {
        setGoal(20000, 10000);
        QVERIFY(openPlanner());
        QTRY_VERIFY(currentCardShown());
        click("preset-$100K");
        click("viewPlanButton");
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::balance);
        click("preset-$1K");
        QCOMPARE(_planner->workingPlan(), std::optional<InvestmentGoal>(InvestmentGoal{20000, 1000}));
        QTRY_COMPARE(_planner->currentPlan(), _planner->workingPlan());
    }

    // A save the service refuses is reported; the screen keeps what the service holds and goes back to the
    // balance with the goal still chosen.
    void saveFailure()
    {
        _service.override("POST", kGoalPath, Reply::message(400, "Down"));
        QVERIFY(openPlanner());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^❌ save goal failed: 400 "));
        click("preset-$10K");
        click("preset-$1K");
        QTRY_COMPARE(toastText(), QString("Could not save your plan. Please try again."));
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::balance);
        QVERIFY(!_planner->currentPlan());
        QVERIFY(!currentCardShown());
        QCOMPARE(_planner->workingPlan()->goalUsd, 10000.0);
    }

    void deleteFailure()
    {
        setGoal(20000, 10000);
        _service.override("DELETE", kGoalPath, Reply::message(500, "Down"));
        QVERIFY(openPlanner());
        QTRY_VERIFY(currentCardShown());
        click("viewPlanButton");
        click("deletePlanButton");
        QTRY_COMPARE(toastText(), QString("Could not delete your plan. Please try again."));
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::plan);
        QVERIFY(_planner->currentPlan());
    }

    // A balance picked while the save before it is on its way (its answer lost, so it is looked for) is saved
    // once that one has ended: the plan picked last is the one stored and shown.
    void balancePickedWhileSaving()
    {
        QVERIFY(openPlanner());
        _service.dropReplies("POST", kGoalPath);
        click("preset-$10K");
        click("preset-$1K");
        _planner->startOver();
        click("preset-$20K");
        click("preset-$10K");
        _service.clearOverrides();
        const InvestmentGoal last{20000, 10000};
        QTRY_COMPARE(_planner->currentPlan(), std::optional<InvestmentGoal>(last));
        QCOMPARE(goalCalls("POST").size(), 2);
        QCOMPARE(_service.data().goals.goals.value(kDemoId).goalUsd, 20000.0);
        QCOMPARE(_service.data().goals.goals.value(kDemoId).startingBalanceUsd, 10000.0);
        QCOMPARE(_planner->step(), GoalPlannerScreen::Step::plan);
    }

    // Closing the planner right after the balance still stores the plan.
    void saveOutlivesThePage()
    {
        QVERIFY(openPlanner());
        click("preset-$20K");
        click("preset-$10K");
        _navigator->pop();
        QTRY_VERIFY(_service.data().goals.goals.contains(kDemoId));
        QCOMPARE(_service.data().goals.goals.value(kDemoId).goalUsd, 20000.0);
    }

    void banner_data()
    {
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<bool>("hasGoal");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("loads");

        QTest::newRow("no goal") << false << false << true << true << 1;
        QTest::newRow("a goal") << false << true << true << false << 1;
        QTest::newRow("dismissed") << true << false << true << false << 0;
        QTest::newRow("signed out") << false << true << false << true << 0;
    }

    // The banner shows only while no goal can be loaded and it was never dismissed.
    void banner()
    {
        QFETCH(bool, dismissed);
        QFETCH(bool, hasGoal);
        QFETCH(bool, signedIn);
        QFETCH(bool, shown);
        QFETCH(int, loads);
        if (dismissed)
            Platform::preferences().setValue(kDismissedKey, true);
        if (hasGoal)
            setGoal(10000, 1000);
        if (!signedIn)
            QVERIFY(signOut());
        _service.clearRequests();
        openWindow({1100, 860}, SnackBars::shown);
        auto *banner = new GoalBanner;
        showPage(banner, _window->size());
        if (signedIn) {
            QVERIFY(!banner->isVisible()); // until the first decision
            QTRY_COMPARE(goalCalls("GET").size(), loads);
        }
        await(banner->decide());
        QCOMPARE(banner->isVisible(), shown);
        if (!signedIn)
            signIn();
    }

    // On the dashboard: "Set goal" opens the planner, and back from it with a goal the banner is gone;
    // "Dismiss" hides it for good.
    void bannerOnTheDashboard()
    {
        QVERIFY(openHome({1280, 860}));
        auto *banner = _app->findChild<GoalBanner *>();
        QVERIFY(banner);
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(_app->findChild<TextView *>("goalBannerTitle")->text(), QString("Set your investing goal"));
        QVERIFY(testing::reachesShown(_app.get(), QAccessible::Button, "Set goal"));
        QVERIFY(testing::reachesShown(_app.get(), QAccessible::Button, "Dismiss"));
        for (const bool dark : {true, false}) {
            await(ThemeController::setDark(dark));
            QTest::qWait(600); // the entrances and the cross-fade from the other look
            testing::saveShot(_app.get(), dark ? QStringLiteral("goal-banner-dark")
                                               : QStringLiteral("goal-banner-light"));
        }
        await(ThemeController::setDark(true));

        QTest::mouseClick(banner->findChild<QAbstractButton *>("setGoalButton"), Qt::LeftButton);
        QTRY_VERIFY(_app->findChild<GoalPlannerScreen *>());
        auto *planner = _app->findChild<GoalPlannerScreen *>();
        QVERIFY(clickShown(planner, "preset-$10K"));
        QVERIFY(clickShown(planner, "preset-$1K"));
        QTRY_VERIFY(planner->currentPlan());
        QTest::mouseClick(planner->findChild<QAbstractButton *>("backButton"), Qt::LeftButton);
        QTRY_VERIFY(!_app->findChild<GoalPlannerScreen *>());
        QTRY_VERIFY(!banner->isVisible());

        // Gone for good once dismissed, also when the goal goes.
        _service.data().goals = standin::GoalData();
        await(banner->decide());
        QVERIFY(banner->isVisible());
        QTest::mouseClick(banner->findChild<QAbstractButton *>("dismissGoalBanner"), Qt::LeftButton);
        QVERIFY(!banner->isVisible());
        QCOMPARE(Platform::preferences().getBool(kDismissedKey), std::optional<bool>(true));
        await(banner->decide());
        QVERIFY(!banner->isVisible());
    }
};

} // namespace talvix

TALVIX_TEST(talvix::GoalTest);

#include "goal-test.moc"
