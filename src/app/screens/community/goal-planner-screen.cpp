/*
 * Asks for a monthly goal, then for a starting balance, and shows the resulting plan with its
 * growth and contributions. _working is the plan being built and _stepTwo marks the balance step;
 * step() derives the page from these two and _refresh() brings the widgets in line, so methods
 * change the state first and refresh last. _current is the plan the service is taken to hold, set
 * by a load, a save or a delete. Saves go through _saving, which also remembers one whose outcome
 * is unknown, while _next holds a plan picked during a save.
 */
#include "goal-planner-screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/community/trader-views.h"
#include "services/community/goal-planner.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/bordered-box.h"
#include "widgets/card.h"
#include "widgets/clear-layout.h"
#include "widgets/form-focus.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/page-header.h"
#include "widgets/painted-button.h"
#include "widgets/pill.h"
#include "widgets/retry-note.h"
#include "widgets/scroll-column.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace talvix {

namespace {
constexpr int kMaxWidth = 620;
// Longer entries are no amount anybody plans with, and would not stay finite.
constexpr int kMaxDigits = 18;

const QString kSaveFailedText = QStringLiteral("Could not save your plan. Please try again.");
const QString kDeleteFailedText = QStringLiteral("Could not delete your plan. Please try again.");
// The user's one goal, as a look keys it.
const QString kGoalRecord = QStringLiteral("goal");

// Has the same length as kBalancePresets because _buildStep() chooses between the two in one
// conditional expression, which needs both to be of one type.
constexpr std::array<double, 3> kGoalPresets{10000, 20000, 100000};

// What a save sent, as kept while its outcome is unknown.
QJsonObject sentGoal(const InvestmentGoal &goal)
{
    // The constructor reads these two keys back to resume a save, and pickBalance() and
    // _saveNext() compare the whole object to tell whether a new pick is the pending one.
    return {{QStringLiteral("goalUsd"), goal.goalUsd},
            {QStringLiteral("startingBalanceUsd"), goal.startingBalanceUsd}};
}

// The goal the service holds now when it is the one sent; a user without one has none.
QCoro::Task<Looked<InvestmentGoal>> lookForGoal(InvestmentGoal sent)
{
    QCoro::Task<ApiResult<InvestmentGoal>> loading = GoalPlannerService::load();
    const ApiResult<InvestmentGoal> stored = co_await std::move(loading);
    // A 404 refusal is an answer, namely that no goal is stored. Any other failure leaves the
    // question open and is returned as the failure of the look.
    if (!stored && !(stored.failedWith(ApiFailureKind::refused) && stored.failure().status == 404))
        co_return stored.failure();
    Look<InvestmentGoal> look;
    look.keys.insert(kGoalRecord); // none stored is the goal's state too
    // qFuzzyCompare() compares relative to the size of the numbers and is of no use against zero.
    // The balances are therefore compared with 1 added to both: a stored 0 against a sent 0
    // becomes 1 against 1.
    if (stored && qFuzzyCompare(stored->goalUsd, sent.goalUsd) &&
        qFuzzyCompare(1 + stored->startingBalanceUsd, 1 + sent.startingBalanceUsd))
        look.matching.append({kGoalRecord, *stored});
    co_return look;
}

// A save sets the user's one goal: it went through once the goal holds what it sent.
Reconcile<InvestmentGoal> goalReconcile(const InvestmentGoal &goal)
{
    Reconcile<InvestmentGoal> reconcile;
    reconcile.what = QStringLiteral("plan");
    // The goal is copied into the closure, since the look may run after the caller's reference is
    // gone.
    reconcile.look = [goal] { return lookForGoal(goal); };
    reconcile.effect = Effect::state;
    reconcile.record = kGoalRecord;
    reconcile.sent = sentGoal(goal);
    return reconcile;
}

constexpr std::array<double, 3> kBalancePresets{1000, 10000, 100000};

QFont captionFont()
{
    QFont font = TextView::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

// A preset amount: a rising-trend tile, the amount and a chevron; a click picks it.
class PresetCard : public PaintedButton
{
public:
    // `meaning` says what the amount is for ("monthly goal").
    PresetCard(const QString &amount, const QString &meaning)
    {
        setText(amount);
        setAccessibleName(amount + QLatin1Char(' ') + meaning);
        // The name ends in the formatted amount, so the presets of a step can be told apart.
        setObjectName(QStringLiteral("preset-") + amount);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover); // repaints as the pointer comes and goes
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        // Keyboard focus lights the card just as the pointer does.
        const bool lit = underMouse() || hasFocus();
        QPainter p(this);
        paintBorderedBox(
            p, rect(), lit ? AppColors::blend(colors.surface(), AppColors::accent(), 0.06) : colors.surface(),
            lit ? AppColors::withOpacity(AppColors::accent(), 0.5) : colors.text(0.06), 14);
        // In the 64 pixel card the tile starts at (64 - 36) / 2 = 14 from the top. The amount
        // begins at 68, 16 pixels after the tile's right edge at 52, and ends 8 pixels before the
        // chevron.
        const QRectF tile(16, (height() - 36) / 2.0, 36, 36);
        paintBorderedBox(p, tile, AppColors::withOpacity(AppColors::accent(), 0.14), Qt::transparent, 10);
        Icon::paint(p, tile.adjusted(8, 8, -8, -8), QStringLiteral("trending_up"), AppColors::accent());
        p.setFont(TextView::font(18, QFont::Bold));
        p.setPen(colors.text());
        p.drawText(QRectF(rect()).adjusted(68, 0, -48, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        Icon::paint(p, QRectF(width() - 40, (height() - 22) / 2.0, 22, 22), QStringLiteral("chevron_right"),
                    colors.text(0.35));
    }
};

// A field that takes only digits and ","; anything else typed or pasted is dropped.
InputField *amountField(const QString &objectName, const QString &hint)
{
    auto *field = new InputField(hint, {}, hint);
    field->setObjectName(objectName);
    QLineEdit *edit = field->edit();
    edit->setObjectName(objectName + QStringLiteral("Edit"));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Leaves room for the digits and their thousands separators: 18 + 18 / 3 = 24 characters. An
    // entry typed without commas can thus run to 24 digits.
    edit->setMaxLength(kMaxDigits + kMaxDigits / 3);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &typed) {
        static const QRegularExpression refused(QStringLiteral("[^0-9,]"));
        // setText() below raises textChanged again; that second call finds nothing to refuse and
        // ends here, so the handler does not go round for ever.
        if (!typed.contains(refused))
            return;
        QString kept = typed;
        // The cursor moves back by the number of dropped characters to its left. After pasting
        // "1a2" it stands at 3 with one refused character before it, so it goes to 2, the end of
        // "12". setText() alone would leave it at the end even after an edit in the middle.
        const int cursor = edit->cursorPosition() - int(typed.left(edit->cursorPosition()).count(refused));
        kept.remove(refused);
        edit->setText(kept);
        edit->setCursorPosition(cursor);
    });
    return field;
}

// The icon and small title of a card, over its body.
QHBoxLayout *cardTitle(const QString &icon, const QString &title)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *mark = new IconView(icon, 18);
    mark->setColor(AppColors::accent());
    row->addWidget(mark);
    row->addWidget(text(title, TextView::font(13, QFont::DemiBold), 0.7), 1);
    return row;
}
} // namespace

// "Your current plan", its goal and starting balance, and "View plan". Hidden without a plan.
class CurrentPlanCard : public Card
{
public:
    CurrentPlanCard(QObject *receiver, std::function<void()> view)
        : _amounts(text({}, TextView::font(15, QFont::Bold), 1))
    {
        setObjectName(QStringLiteral("currentPlanCard"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(18, 14, 12, 14);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(text(QStringLiteral("Your current plan"), TextView::font(12), 0.5));
        _amounts->setObjectName(QStringLiteral("currentPlanAmounts"));
        texts->addWidget(_amounts);
        row->addLayout(texts, 1);
        auto *button = new TextButton(QStringLiteral("View plan"), {}, TextButton::Style::plain);
        button->setObjectName(QStringLiteral("viewPlanButton"));
        // The receiver is the context of the connection, so the callback is no longer called once
        // that object is gone.
        QObject::connect(button, &QAbstractButton::clicked, receiver, std::move(view));
        row->addWidget(button);
        hide();
    }

    void setPlan(const std::optional<InvestmentGoal> &plan)
    {
        setVisible(plan.has_value());
        if (plan)
            _amounts->setText(GoalPlannerScreen::money(plan->goalUsd) + QStringLiteral("/mo from ") +
                              GoalPlannerScreen::money(plan->startingBalanceUsd));
    }

private:
    TextView *_amounts;
};

// The Submit is looked up by its key and is not the screen's own, so a save sent from an earlier
// screen can still be pending in it.
GoalPlannerScreen::GoalPlannerScreen(QWidget *parent)
    : QWidget(parent), _saving(&Submit::of(QStringLiteral("goal")))
{
    setObjectName(QStringLiteral("goalPlannerScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = pageHeaderWithBack(QStringLiteral("Goal planner"), kMaxWidth);
    _header->setObjectName(QStringLiteral("goalPlannerTopBar"));
    _header->subtitle()->setText(QStringLiteral("Build your investing plan step by step"));
    layout->addWidget(_header);

    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->setObjectName(QStringLiteral("goalPlannerScroll"));
    scroll->centred()->setBottomGap(32);
    scroll->column()->setContentsMargins(0, 4, 0, 0);
    // The pages have to be added in the order of the values of Step, because _refresh() uses the
    // step as the page's index.
    _pages = new QStackedWidget;
    _pages->addWidget(_buildStep(Step::goal));
    _pages->addWidget(_buildStep(Step::balance));
    // Stays empty until _refresh() fills it, since the figures need a plan in _working.
    _planPage = new QWidget;
    auto *planLayout = new QVBoxLayout(_planPage);
    planLayout->setContentsMargins(0, 0, 0, 0);
    _pages->addWidget(_planPage);
    scroll->column()->addWidget(_pages);
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);

    // A failed load counts as no plan: the cards of the current plan are hidden, and both steps
    // can be used as usual.
    _plan.onFailure([this](const ApiFailure &) { _showPlan(std::nullopt); });
    // A plan only sets what the service holds: sending it again, while it is not known whether it went
    // through, doubles nothing.
    _saving->setAsker(this, [](Submit::Question) -> QCoro::Task<bool> { co_return true; });
    // From the event loop: the save that ended is still telling how.
    connect(_saving, &Submit::stateChanged, this, &GoalPlannerScreen::_saveNext, Qt::QueuedConnection);
    const QJsonObject pending = _saving->pendingSent();
    if (!pending.isEmpty()) {
        // A save whose outcome a screen gone before could not tell is the user's: looked for again here.
        const InvestmentGoal goal{pending.value(QLatin1String("goalUsd")).toDouble(),
                                  pending.value(QLatin1String("startingBalanceUsd")).toDouble()};
        // Set before the first _refresh(), so that the screen opens on the pending plan and not on
        // the first question.
        _working = goal;
        // The outcome goes to _saved() just as for a save sent from this screen, so a failure
        // leads back to the balance step in the same way.
        _saving->resume<InvestmentGoal>(
            this, [this, goal](const Settled<InvestmentGoal> &settled) { _saved(goal, settled); });
    }
    _refresh();
    // Comes last because a load can be answered at once, and showing its answer needs the pages
    // and the handlers above.
    _plan.start();
}

GoalPlannerScreen::Step GoalPlannerScreen::step() const
{
    // A goal alone is not a plan yet. pickGoal() sets _working together with _stepTwo, which gives
    // the balance step; once the balance is picked, _stepTwo is cleared and the same _working
    // gives the plan.
    if (_working && !_stepTwo)
        return Step::plan;
    return _stepTwo ? Step::balance : Step::goal;
}

QWidget *GoalPlannerScreen::_buildStep(Step step)
{
    const bool goal = step == Step::goal;
    auto *page = new QWidget;
    page->setObjectName(goal ? QStringLiteral("goalStep") : QStringLiteral("balanceStep"));
    // The step and its question are said as the keyboard comes to the step.
    setPageName(page, goal ? QStringLiteral("Step 1 of 2, What is your monthly goal?")
                           : QStringLiteral("Step 2 of 2, What is your starting balance?"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Each step gets a card of its own, since a widget can stand in only one layout. _refresh()
    // hands the same plan to both.
    auto *current = new CurrentPlanCard(this, [this] { viewPlan(); });
    (goal ? _goalStepCard : _balanceStepCard) = current;
    column->addWidget(current);
    column->addSpacing(8);

    TextView *label =
        text(goal ? QStringLiteral("STEP 1 OF 2") : QStringLiteral("STEP 2 OF 2"), captionFont(), 1);
    label->setColourRole([](const AppColors &) { return AppColors::accent(); });
    column->addWidget(label);
    TextView *question = text(goal ? QStringLiteral("What is your monthly goal?")
                                   : QStringLiteral("What is your starting balance?"),
                              TextView::font(22, QFont::Bold), 1, 2);
    question->setObjectName(QStringLiteral("stepQuestion"));
    setAccessibleRole(question, QAccessible::Heading);
    column->addWidget(question);
    // Only the balance step has the note, as _saved() goes back to that step when a save did not
    // go through.
    if (!goal) {
        // Why the last save is not known to be stored stays here until the user acts on it.
        _saveNote = new RetryNote;
        _saveNote->setObjectName(QStringLiteral("goalSaveNote"));
        // Sends the plan the note is about, whatever has been typed since. _pick() takes it by
        // value, so _saved() can reset _unsaved while the save is still finishing.
        connect(_saveNote, &RetryNote::retry, this, [this] {
            if (_unsaved)
                detach(_pick(*_unsaved));
        });
        column->addWidget(_saveNote);
    }
    column->addSpacing(4);

    for (const double amount : goal ? kGoalPresets : kBalancePresets) {
        auto *preset = new PresetCard(money(amount), goal ? QStringLiteral("monthly goal")
                                                          : QStringLiteral("starting balance"));
        // `goal` and `amount` are copied, as both are locals that are gone by the time of the
        // click.
        connect(preset, &QAbstractButton::clicked, this, [this, goal, amount] {
            if (goal)
                pickGoal(amount);
            else
                pickBalance(amount);
        });
        column->addWidget(preset);
    }

    auto *custom = new QHBoxLayout;
    custom->setSpacing(10);
    InputField *field =
        goal ? amountField(QStringLiteral("customGoalField"), QStringLiteral("Custom amount"))
             : amountField(QStringLiteral("customBalanceField"), QStringLiteral("Custom balance"));
    (goal ? _goalField : _balanceField) = field;
    focusWhenShown(field->edit());
    custom->addWidget(field, 1);
    auto *next = new TextButton(QStringLiteral("Next"), {}, TextButton::Style::filled);
    next->setObjectName(goal ? QStringLiteral("goalNextButton") : QStringLiteral("balanceNextButton"));
    next->setFixedHeight(52);
    // The button and the field's own signal share this closure, so both ways of going on pass the
    // same check of the amount.
    const auto submit = [this, goal] {
        if (goal)
            submitCustomGoal();
        else
            submitCustomBalance();
    };
    connect(next, &QAbstractButton::clicked, this, submit);
    connect(field, &InputField::submitted, this, submit);
    custom->addWidget(next);
    column->addSpacing(4);
    column->addLayout(custom);
    return page;
}

QWidget *GoalPlannerScreen::_buildPlanView()
{
    // _working has to hold a plan here. _refresh() sees to that: it builds this view only for
    // Step::plan, which step() gives only when _working is set.
    const InvestmentGoal plan = *_working;
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("planView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *heading = new QHBoxLayout;
    TextView *title = text(QStringLiteral("Your plan"), TextView::font(22, QFont::Bold), 1);
    setAccessibleRole(title, QAccessible::Heading);
    heading->addWidget(title, 1);
    auto *edit = new TextButton(QStringLiteral("Edit"), QStringLiteral("edit"), TextButton::Style::plain);
    edit->setObjectName(QStringLiteral("editPlanButton"));
    connect(edit, &QAbstractButton::clicked, this, [this] { startOver(); });
    heading->addWidget(edit);
    column->addLayout(heading);

    // The figures are read one after the other, each a stop of Tab.
    auto *figures = new QWidget;
    figures->setObjectName(QStringLiteral("planFigures"));
    setAccessibleRole(figures, QAccessible::List);
    figures->setAccessibleName(QStringLiteral("Plan figures"));
    auto *figureColumn = new QVBoxLayout(figures);
    figureColumn->setContentsMargins(0, 0, 0, 0);
    figureColumn->setSpacing(14);
    column->addWidget(figures);

    auto *summary = new Card;
    summary->setObjectName(QStringLiteral("planSummary"));
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(20, 18, 20, 20);
    summaryColumn->setSpacing(6);
    TextView *caption = text(QStringLiteral("MONTHLY GOAL"), captionFont(), 0.5);
    summaryColumn->addWidget(caption);
    TextView *goal = text(money(plan.goalUsd), TextView::font(34, QFont::Bold), 1);
    goal->setObjectName(QStringLiteral("planGoal"));
    summaryColumn->addWidget(goal);
    TextView *from = text(QStringLiteral("from a starting balance of ") + money(plan.startingBalanceUsd),
                          TextView::font(13), 0.6);
    from->setObjectName(QStringLiteral("planStart"));
    summaryColumn->addWidget(from);
    summaryColumn->addSpacing(6);
    const bool reachable = plan.isReachable();
    const QString verdict = reachable ? QStringLiteral("Reachable with consistent growth")
                                      : QStringLiteral("Aggressive — requires high returns");
    summaryColumn->addWidget(new Pill(verdict, reachable ? AppColors::gain() : AppColors::loss(), 12,
                                      QStringLiteral("planVerdict")),
                             0, Qt::AlignLeft);
    // Put together from the texts of the labels, so that what is read out matches what is seen.
    setReadingStop(summary,
                   QStringLiteral("Monthly goal %1, %2. %3").arg(goal->text(), from->text(), verdict));
    figureColumn->addWidget(summary);

    struct PlanCard
    {
        QString icon;
        QString title;
        double growth;
        QString sentence;
        QString name;
    };
    // The plan gives its rates as multiples, so 1 is taken off to leave the growth: a multiple of
    // 1.5 becomes 0.5, which growthLine() writes as "+50.0% growth".
    const PlanCard cards[] = {
        {QStringLiteral("calendar_month"), QStringLiteral("Monthly plan"), plan.growthMultiple() - 1,
         QStringLiteral("Grow %1 to %2 in one month")
             .arg(money(plan.startingBalanceUsd), money(plan.goalUsd)),
         QStringLiteral("monthlyPlan")},
        {QStringLiteral("date_range"), QStringLiteral("Weekly plan"), plan.weeklyGrowthRate() - 1,
         QStringLiteral("Compounded growth every week for a month"), QStringLiteral("weeklyPlan")},
        {QStringLiteral("today"), QStringLiteral("Daily plan"), plan.dailyGrowthRate() - 1,
         QStringLiteral("Compounded growth every day for a month"), QStringLiteral("dailyPlan")},
    };
    for (const PlanCard &each : cards) {
        auto *card = new Card;
        card->setObjectName(each.name);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(18, 16, 18, 16);
        cardColumn->setSpacing(6);
        cardColumn->addLayout(cardTitle(each.icon, each.title));
        TextView *growth = text(growthLine(each.growth), TextView::font(22, QFont::Bold), 1);
        growth->setObjectName(QStringLiteral("planGrowth"));
        cardColumn->addWidget(growth);
        cardColumn->addWidget(text(each.sentence, TextView::font(13), 0.5, 2));
        setReadingStop(card, each.title + QStringLiteral(": ") + growth->text() + QStringLiteral(". ") +
                                 each.sentence);
        figureColumn->addWidget(card);
    }

    auto *contributions = new Card;
    contributions->setObjectName(QStringLiteral("planContributions"));
    auto *contributionColumn = new QVBoxLayout(contributions);
    contributionColumn->setContentsMargins(18, 16, 18, 16);
    contributionColumn->setSpacing(10);
    contributionColumn->addLayout(
        cardTitle(QStringLiteral("savings"), QStringLiteral("Or add contributions instead")));
    const std::array<std::pair<QString, double>, 3> amounts{{
        {QStringLiteral("Daily"), plan.dailyContributionUsd()},
        {QStringLiteral("Weekly"), plan.weeklyContributionUsd()},
        {QStringLiteral("Monthly"), plan.monthlyContributionUsd()},
    }};
    // Collects the rows as they are built, so the card can be read out as one sentence after the
    // loop.
    QStringList said;
    for (const auto &[label, amount] : amounts) {
        auto *row = new QHBoxLayout;
        row->addWidget(text(label, TextView::font(14), 0.7), 1);
        TextView *value = text(money(amount) + QStringLiteral(" / month-equivalent"),
                               TextView::font(14, QFont::DemiBold), 1);
        value->setObjectName(QStringLiteral("contribution") + label);
        row->addWidget(value);
        contributionColumn->addLayout(row);
        said << label + QLatin1Char(' ') + value->text();
    }
    setReadingStop(contributions,
                   QStringLiteral("Or add contributions instead: ") + said.join(QStringLiteral(", ")));
    figureColumn->addWidget(contributions);

    auto *remove = new TextButton(QStringLiteral("Delete this plan"), QStringLiteral("delete_outline"),
                                  TextButton::Style::plain);
    remove->setObjectName(QStringLiteral("deletePlanButton"));
    remove->setColour(AppColors::loss());
    connect(remove, &QAbstractButton::clicked, this, [this] { detach(deletePlan()); });
    column->addWidget(remove, 0, Qt::AlignHCenter);
    return view;
}

void GoalPlannerScreen::_refresh()
{
    _goalStepCard->setPlan(_current);
    _balanceStepCard->setPlan(_current);
    const Step shown = step();
    // The plan is drawn again only when _working differs from what was drawn last. A refresh for
    // another reason, such as the end of a load, therefore leaves the widgets and the keyboard's
    // place among them alone.
    const bool rebuild = shown == Step::plan && _planShown != _working;
    // The keyboard on the step that goes waits on the stack, of which screen readers say nothing, and then
    // starts on the step that comes: they say the step's name as the keyboard comes into it.
    const QWidget *focused = QApplication::focusWidget();
    // True when the focused widget is about to be hidden or replaced. Focus outside the pages, in
    // the header for instance, is left where it is.
    const bool turning = focused && _pages->isAncestorOf(focused) &&
                         (rebuild || _pages->currentIndex() != static_cast<int>(shown));
    if (turning)
        _pages->setFocus(Qt::OtherFocusReason);
    if (rebuild) {
        _planShown = _working;
        QLayout *layout = _planPage->layout();
        // Without this the new view would be added below the old one.
        clearLayout(layout);
        layout->addWidget(_buildPlanView());
        // The name contains the amounts, so it has to be set again with each rebuild.
        setPageName(_planPage, QStringLiteral("Your plan, %1 a month from %2")
                                   .arg(money(_working->goalUsd), money(_working->startingBalanceUsd)));
    }
    _pages->setCurrentIndex(static_cast<int>(shown));
    if (!turning)
        return;
    // The plan has no field to type in, so the keyboard starts at the top of its page; in a step
    // it goes straight to the field for a custom amount.
    if (shown == Step::plan)
        focusPageStart(_planPage);
    else
        (shown == Step::goal ? _goalField : _balanceField)->edit()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> GoalPlannerScreen::loadPlan()
{
    // Not a coroutine itself: it returns the load's own task for the caller to wait on.
    return _plan.run();
}

void GoalPlannerScreen::_showPlan(std::optional<InvestmentGoal> plan)
{
    // Changes only what the service is taken to hold. A load that ends late thus updates the cards
    // and leaves the plan being built as it is.
    _current = std::move(plan);
    _refresh();
}

void GoalPlannerScreen::pickGoal(double amount)
{
    // The balance of 0 stands for "not chosen yet", and _stepTwo keeps this half plan from being
    // shown as a plan. Picking 20000 gives {20000, 0} and the balance step; nothing is sent before
    // a balance is picked.
    _working = InvestmentGoal{amount, 0};
    _stepTwo = true;
    _refresh();
}

void GoalPlannerScreen::submitCustomGoal()
{
    // An empty or zero entry gives no amount, and the step then stays as it is.
    if (const std::optional<double> amount = amountFrom(_goalField->text()))
        pickGoal(*amount);
}

void GoalPlannerScreen::pickBalance(double amount)
{
    // A balance is saved only together with a goal, so without one there is nothing to send.
    if (!_working)
        return;
    const InvestmentGoal goal{_working->goalUsd, amount};
    if (_saving->isBusy()) {
        // One save at a time: this plan, the one picked last, follows the one on its way.
        _next = goal;
        // Shown at once although it is not sent yet; _saveNext() takes _next up after the save on
        // its way has ended. A further pick before then overwrites _next, so the plans in between
        // are not sent.
        _working = goal;
        _stepTwo = false;
        _refresh();
        return;
    }
    // Another plan takes the place of one whose outcome is unknown: what the first was to set no longer
    // matters.
    if (_saving->isUnsettled() && _saving->pendingSent() != sentGoal(goal))
        _saving->forgetUnsettled();
    detach(_pick(goal));
}

void GoalPlannerScreen::_saveNext()
{
    // Runs at each change of _saving's state, so it has to do nothing unless a plan is waiting and
    // no save is under way.
    if (!_next || _saving->isBusy())
        return;
    // _next is emptied before the save is sent, because that save changes the state again and this
    // method would otherwise send the same plan over and over.
    const InvestmentGoal goal = *std::exchange(_next, std::nullopt);
    if (_saving->isUnsettled() && _saving->pendingSent() != sentGoal(goal))
        _saving->forgetUnsettled();
    // If the outcome is still open at this point, the pending save sent this very plan, so it is
    // not sent a second time from here.
    if (!_saving->isUnsettled())
        detach(_save(goal));
}

QCoro::Task<> GoalPlannerScreen::_pick(InvestmentGoal goal)
{
    QPointer self(this);
    // Asked before anything changes on screen: when the attempt is not granted, or the screen was
    // closed during the wait, the step stays as it was.
    const SubmitAttempt go = co_await _saving->takes();
    if (!self || !go)
        co_return;
    // The plan is shown before its save has ended; _saved() goes back to the balance if it does
    // not go through.
    _working = goal;
    _stepTwo = false;
    _refresh();
    co_await _save(goal);
}

void GoalPlannerScreen::submitCustomBalance()
{
    if (!_working)
        return;
    if (const std::optional<double> amount = amountFrom(_balanceField->text()))
        pickBalance(*amount);
}

QCoro::Task<> GoalPlannerScreen::_save(InvestmentGoal goal)
{
    const Reconcile<InvestmentGoal> reconcile = goalReconcile(goal);
    // The goal is copied into the closure so that _saved() can compare what this save sent with
    // what _working holds by then.
    const auto saved = [this, goal](const Settled<InvestmentGoal> &settled) { _saved(goal, settled); };
    // Closing the screen meanwhile does not stop the request: the plan is saved all the same.
    QCoro::Task<> saving = _saving->send(GoalPlannerService::save(goal), reconcile, this, saved);
    co_await std::move(saving);
}

void GoalPlannerScreen::_saved(const InvestmentGoal &goal, const Settled<InvestmentGoal> &settled)
{
    if (settled.isDone()) {
        _plan.drop(); // a load under way would tell less than the save did
        // Takes the value the save settled on. _working is left alone, since the user may be
        // looking at another plan by now.
        _current = *settled.value;
        _unsaved.reset();
        _saveNote->setText({});
        _refresh();
        // An ordinary success is silent, as the plan is on screen already. One whose reply was
        // lost is worth a message.
        if (settled.replyLost)
            AppToast::success(settled.text);
        return;
    }
    // A refusal is said for a moment; a save whose answer was lost and is not known to be stored says so
    // until the user acts on it.
    if (settled.how == Settled<InvestmentGoal>::How::refused) {
        AppToast::error(kSaveFailedText);
    } else {
        // Kept for the note's button, which hands it to _pick().
        _unsaved = goal;
        // While the outcome is unknown the button offers to check again; otherwise it offers to
        // retry.
        _saveNote->setAction(_saving->isUnsettled() ? kCheckAgainText : QStringLiteral("Retry"));
        _saveNote->setText(settled.text);
    }
    // Not stored, or not known to be: back to the balance, with the goal still chosen, unless the user has
    // moved on.
    if (step() == Step::plan && _working == goal) {
        // The same state pickGoal() leaves behind: the goal is kept and the balance is open again.
        _working = InvestmentGoal{goal.goalUsd, 0};
        _stepTwo = true;
    }
    _refresh();
}

void GoalPlannerScreen::startOver()
{
    // Clears only the user's entries. The stored plan in _current stays, so the first step still
    // offers it in its card, and a save under way goes on.
    _working.reset();
    _stepTwo = false;
    _goalField->edit()->clear();
    _balanceField->edit()->clear();
    _refresh();
}

void GoalPlannerScreen::viewPlan()
{
    _working = _current;
    _refresh();
}

QCoro::Task<> GoalPlannerScreen::deletePlan()
{
    QPointer self(this);
    // The plan stays on screen until the service has confirmed, so a failure needs nothing to be
    // put back.
    const ApiResult<> removed = co_await GoalPlannerService::clear();
    if (!self)
        co_return;
    if (!removed) {
        AppToast::error(kDeleteFailedText);
        co_return;
    }
    // A load still under way could otherwise bring back the plan that was just deleted.
    _plan.drop();
    _current.reset();
    _working.reset();
    _refresh();
}

QString GoalPlannerScreen::money(double amount)
{
    // What isRealFigure() turns down is drawn as a dash, so no arithmetic is done on it.
    if (!isRealFigure(amount))
        return QStringLiteral("—");
    const double size = std::abs(amount);
    QString text;
    // Amounts from 1000 up are written in thousands, with one decimal unless they come out whole:
    // 20000 gives 20K and 12345 gives 12.3K. Below that, 250 stays 250 and 99.5 becomes 99.50.
    if (size >= 1000) {
        const double k = size / 1000;
        text =
            (k == std::floor(k) ? QString::number(k, 'f', 0) : QString::number(k, 'f', 1)) + QLatin1Char('K');
    } else {
        text = size == std::floor(size) ? QString::number(size, 'f', 0) : QString::number(size, 'f', 2);
    }
    // The text was made from the absolute value, so the sign is put back here: -20000 is handed on
    // as -20K.
    return withDollarSign(amount < 0 ? QLatin1Char('-') + text : text);
}

QString GoalPlannerScreen::percent(double value)
{
    const double p = value * 100;
    // The larger the figure, the fewer its decimals: 0.0512 gives 5.12%, 0.256 gives 25.6% and 1.5
    // gives 150%.
    if (p >= 100)
        return QString::number(std::round(p), 'f', 0) + QLatin1Char('%');
    return QString::number(p, 'f', p >= 10 ? 1 : 2) + QLatin1Char('%');
}

QString GoalPlannerScreen::growthLine(double value)
{
    // A negative value brings its minus from percent(), so only the plus has to be added. Zero
    // counts as growth: "+0.00% growth".
    return (value >= 0 ? QStringLiteral("+") : QString()) + percent(value) + QStringLiteral(" growth");
}

std::optional<double> GoalPlannerScreen::amountFrom(const QString &text)
{
    QString digits = text.trimmed();
    // Commas are dropped wherever they stand, so "10,000" and "1,00,00" both give 10000.
    digits.remove(QLatin1Char(','));
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    if (!number.match(digits).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double amount = digits.toDouble(&ok);
    // Zero is turned down as well; in _working a balance of 0 means that none has been chosen.
    if (!ok || !std::isfinite(amount) || amount <= 0)
        return std::nullopt;
    return amount;
}

void GoalPlannerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The header is fitted to this widget, so it has to be fitted again at each change of size.
    _header->fitWindow(this);
}

} // namespace talvix
