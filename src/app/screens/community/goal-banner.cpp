/*
 * Draws a banner that invites the user to set a goal and decides by itself whether it is seen. It
 * starts hidden; decide() leaves it so once it has been dismissed, and otherwise runs a load whose
 * success hides the banner and whose failure shows it. open() pushes the goal planner and decides
 * again when the planner closes, so a goal set there takes the banner away. dismiss() writes the
 * setting that decide() reads first.
 */
#include "goal-banner.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/community/goal-planner-screen.h"
#include "services/community/goal-planner.service.h"
#include "state/settings.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/painted-button.h"
#include "widgets/text-view.h"
#include "widgets/themed-shadow.h"

namespace talvix {

namespace {
const QColor kDeepIndigo(0xFF1E1B4B);

// The banner's card: a horizontal indigo gradient, the same in both looks.
class BannerCard : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Built at each paint from the current width, so the gradient spans the card at whatever
        // size the layout gives it.
        QLinearGradient fill(0, 0, width(), 0);
        fill.setColorAt(0, QColor(0xFF2D2A5E));
        fill.setColorAt(1, kDeepIndigo);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        drawRoundedRectInBands(p, QRectF(rect()), 16);
    }
};

// The target mark on a translucent square.
class TargetTile : public QWidget
{
public:
    TargetTile() { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBorderedBox(p, rect(), QColor(255, 255, 255, 30), Qt::transparent, 12);
        // Margins of 11 pixels leave a 22 pixel icon in the middle of the tile: 44 - 2 x 11 = 22.
        Icon::paint(p, QRectF(rect()).adjusted(11, 11, -11, -11), QStringLiteral("track_changes"), Qt::white);
    }
};

// "Set goal": white, with the indigo of the card as its ink.
class WhiteButton : public PaintedButton
{
public:
    explicit WhiteButton(const QString &label)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover); // repaints as the pointer comes and goes
        setFocusPolicy(Qt::StrongFocus);
        // Measured once, with 18 pixels added on each side: a label 52 pixels wide gives a button
        // of 88. A later setText() would not change the size.
        const int width = QFontMetrics(font()).horizontalAdvance(label);
        setFixedSize(width + 36, 38);
    }

    // Hides QWidget::font(), so that the constructor measures with the same font paintEvent()
    // draws with.
    static QFont font() { return TextView::font(13, QFont::Bold); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBorderedBox(p, rect(), hasFocus() || underMouse() ? QColor(0xFFEDEBFF) : QColor(Qt::white),
                         Qt::transparent, 10);
        p.setFont(font());
        p.setPen(kDeepIndigo);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};
} // namespace

GoalBanner::GoalBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("goalBanner"));
    auto *outer = new QVBoxLayout(this);
    // The gap of 20 below the card belongs to the banner, so a layout closes it up when the banner
    // is hidden.
    outer->setContentsMargins(0, 0, 0, 20);
    auto *card = new BannerCard;
    card->setObjectName(QStringLiteral("goalBannerCard"));
    new ThemedShadow(card, 0.35, 0.18, {0, 8}, 24);
    outer->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 16, 12, 16);
    row->setSpacing(14);
    row->addWidget(new TargetTile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new TextView(QStringLiteral("Set your investing goal"), TextView::font(15, QFont::Bold),
                               [](const AppColors &) { return QColor(Qt::white); });
    title->setObjectName(QStringLiteral("goalBannerTitle"));
    setAccessibleRole(title, QAccessible::Heading);
    texts->addWidget(title);
    texts->addWidget(new TextView(
        QStringLiteral("Get a daily, weekly & monthly plan to reach it."), TextView::font(13),
        [](const AppColors &) { return QColor(255, 255, 255, 190); }, 2));
    row->addLayout(texts, 1);
    auto *setGoal = new WhiteButton(QStringLiteral("Set goal"));
    setGoal->setObjectName(QStringLiteral("setGoalButton"));
    connect(setGoal, &QAbstractButton::clicked, this, [this] { detach(open()); });
    row->addWidget(setGoal);
    auto *dismiss = new IconButton(QStringLiteral("close"), 18, QStringLiteral("Dismiss"));
    dismiss->setObjectName(QStringLiteral("dismissGoalBanner"));
    dismiss->setColourRole([](const AppColors &) { return QColor(255, 255, 255, 170); });
    connect(dismiss, &QAbstractButton::clicked, this, &GoalBanner::dismiss);
    row->addWidget(dismiss, 0, Qt::AlignTop);

    // A user without a goal arrives here too: the service refuses that load with a 404, which is a
    // failure like any other.
    _goal.onFailure([this](const ApiFailure &) { setVisible(true); });
    // Hidden until the load has answered, so the banner does not flash up for a user who has a
    // goal. The failure handler has to be in place before decide() starts the load.
    setVisible(false);
    detach(decide());
}

QCoro::Task<> GoalBanner::decide()
{
    // Tested before the load, so a dismissed banner starts none.
    if (Settings::goalBannerDismissed.value()) {
        setVisible(false);
        co_return;
    }
    co_await _goal.run();
}

QCoro::Task<> GoalBanner::open()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // The banner itself may be gone by the time the planner closes, and then there is nothing left
    // to decide.
    QPointer self(this);
    auto *route = new PageRoute(new GoalPlannerScreen);
    co_await navigator->push(route);
    if (self)
        co_await decide();
}

void GoalBanner::dismiss()
{
    setVisible(false);
    Settings::goalBannerDismissed.set(true);
}

} // namespace talvix
